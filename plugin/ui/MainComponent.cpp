/*
 * Builds the main window, connects its controls to the processor, the hosted plug-in and the
 * mutation engine, and takes it all apart again. On opening, state flows one way or the other: a
 * processor that already holds state fills the window, otherwise the window's starting intensity
 * goes to the processor. After that, changes of intensity, locks and colour are passed on as they
 * happen. Locks travel as hosted parameter indices, so they can be carried over when the parameter
 * list is rebuilt.
 */
#include "ui/MainComponent.h"

#include "edition/Edition.h"
#include "engine/KorvaneProcessor.h"
#include "engine/PluginHost.h"
#include "ui/PlatformWindowFunctions.h"
#include "widgets/MonoLookAndFeel.h"

MainComponent::MainComponent (KorvaneProcessor& owner)
    : processor (owner)
    , pluginHost (&owner.pluginHost)
    , mutationEngine (&owner.mutationEngine)
    , pluginDatabase (owner.pluginHost.formatManager)
    , loadButton (Edition::current().loadButtonText)
{
    // Read before this constructor overwrites the engine's intensity.
    const bool takesOverState = processorHoldsState();

    setLookAndFeel (&look);
    // The tooltip window sits on the desktop without a parent, so it cannot inherit the look and
    // is given it directly.
    tooltipWindow.setLookAndFeel (&look);

    // These callbacks capture this window while the processor outlives it, so the destructor has
    // to clear each of them.
    processor.onStateRestored = [this] { refreshFromProcessorState(); };
    processor.onHostedPluginReplacing = [this] { removePluginEditor(); };
    processor.onHostedStateLeftOut = [this] { reportHostedStateLeftOut(); };
    processor.onHostedParametersDecided = [this] (const MutationEngine::MovableParameters& movable)
    { followHostedParameters (movable); };
    editorScaler.onSettled = [this] (juce::Point<int> ownSize) { editorSettled (ownSize); };

    setOpaque (true);
    wireControls();
    tooltipWindow.setAlwaysOnTop (true);

    // Clicks pass through the wordmarks to whatever lies beneath.
    logoBanner.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logoBanner);

    designWidth = 960;
    designHeight = 540;
    // Changing the size runs resized() at once, which is why the controls are wired and added
    // before this.
    setSize (designWidth, designHeight);

    applyDefaultTheme();

    pluginDatabase.load();
    pluginDatabase.loadDisabled();

    tellUnreadableLibraryFiles();

    // A window opened on a processor that already holds a plug-in or a restored state shows
    // that state instead of replacing it: the user's intensity, locks and colour survive
    // closing and reopening the window, and a save does not depend on whether it is open.
    if (takesOverState)
        refreshFromProcessorState();
    else
        processor.setIntensity ((float) intensityDragger.value / 100.0f);

    // From here on the processor holds what the window shows, whether it is open or not.
    processor.setColour ((juce::int32) look.customColour.getARGB());
    // The next window reads this flag in processorHoldsState() and then shows the processor's
    // values instead of pushing its own starting intensity. Setting it earlier would claim values
    // that have not been handed over yet.
    processor.holdsWindowState = true;
}

// Whatever can call back into this window or draw with its look is detached here, while all
// members still exist.
MainComponent::~MainComponent()
{
    if (prefsMouseWatcher != nullptr)
    {
        // The desktop keeps only a raw pointer to the listener, so it is removed there before the
        // watcher is deleted.
        juce::Desktop::getInstance().removeGlobalMouseListener (prefsMouseWatcher.get());
        prefsMouseWatcher.reset();
    }

    // The safe pointer turns null when the dialog has already been deleted, which rules out a
    // second deletion.
    if (prefsDialog != nullptr)
        delete prefsDialog.getComponent();

    closePresetBrowser();

    processor.onStateRestored = nullptr;
    processor.onHostedPluginReplacing = nullptr;
    processor.onHostedStateLeftOut = nullptr;
    processor.onHostedParametersDecided = nullptr;

    // The look is a member and dies with this object; JUCE expects no component to be using a look
    // when it is destroyed.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // Without a parent the top-level component is this one, and there is no outer window to leave.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->removeKeyListener (this);

    // Once the window is gone nothing here would notice a key going up, so the notes of keys still
    // down are ended now.
    releaseAllKeyboardNotes();
    removePluginEditor();
}

// Either condition is enough: a plug-in may be hosted before any window has opened, and an earlier
// window leaves the flag set even with no plug-in hosted.
bool MainComponent::processorHoldsState() const
{
    return processor.holdsWindowState || pluginHost->instance != nullptr;
}

void MainComponent::wireControls()
{
    const auto& edition = Edition::current();

    loadButton.onClick = [this] { loadPluginClicked(); };
    loadButton.setTooltip ("Open the plugin browser to load a VST3 or AU instrument or effect");
    addAndMakeVisible (loadButton);

    randomPluginDice.tooltip = edition.randomPluginTooltip;
    randomPluginDice.onRollEnd = [this, &edition]
    {
        if (edition.hostsInstruments)
            loadRandomInstrumentPlugin();
        else
            loadRandomFxPlugin();
    };
    addAndMakeVisible (randomPluginDice);

    mutateDice.tooltip = "Randomly mutate plugin parameters - intensity controls how far values shift";
    // Acts at the start of the roll, so the mutation follows the click at once; the dice that load
    // a plug-in or a preset wait for the end of theirs.
    mutateDice.onRollStart = [this] { mutateClicked(); };
    mutateDice.use3D = true;
    mutateDice.repaint();
    // Nothing is hosted yet as far as the controls know, so this die and the undo, redo, save and
    // overwrite buttons start disabled.
    mutateDice.setEnabled (false);
    addAndMakeVisible (mutateDice);

    undoButton.onClick = [this] { undoClicked(); };
    undoButton.setTooltip ("Undo last mutation - restore previous parameter values");
    undoButton.setEnabled (false);
    addAndMakeVisible (undoButton);

    redoButton.onClick = [this] { redoClicked(); };
    redoButton.setTooltip ("Redo last undone mutation");
    redoButton.setEnabled (false);
    addAndMakeVisible (redoButton);

    parameterList.onRefresh = [this] { refreshParameterList(); };
    parameterList.onLocksChanged = [this] { publishLocks(); };

    presetsButton.onClick = [this] { openPresetBrowser(); };
    presetsButton.setTooltip ("Browse, load, and manage saved Korvane presets");
    addAndMakeVisible (presetsButton);

    // Loading waits for the roll to end, so this length is also the delay between click and load.
    favDice.rollLengthMs = 190;
    favDice.tooltip = "Load a random preset from your favorites";
    favDice.onRollEnd = [this] { loadRandomFavoritePreset(); };
    addAndMakeVisible (favDice);

    allDice.rollLengthMs = 190;
    allDice.tooltip = "Load a random preset from all presets";
    allDice.onRollEnd = [this] { loadRandomAllPreset(); };
    addAndMakeVisible (allDice);

    saveNewButton.onClick = [this] { openSavePresetDialog(); };
    saveNewButton.setTooltip ("Save as new preset");
    saveNewButton.setEnabled (false);
    addAndMakeVisible (saveNewButton);

    overwriteButton.onClick = [this] { overwritePresetClicked(); };
    overwriteButton.setTooltip ("Overwrite current preset");
    overwriteButton.setEnabled (false);
    addAndMakeVisible (overwriteButton);

    settingsButton.onClick = [this] { showAudioSettings(); };
    settingsButton.setTooltip ("Preferences");
    addAndMakeVisible (settingsButton);

    // The dragger counts in percent and the processor takes a fraction: 35 is passed on as 0.35.
    intensityDragger.onChange = [this] { processor.setIntensity ((float) intensityDragger.value / 100.0f); };
    intensityDragger.setTooltip ("Drag up/down to set mutation intensity - Shift for fine control");
    addAndMakeVisible (intensityDragger);

    statusLabel.setText ("NO PLUGIN LOADED", juce::dontSendNotification);
    statusLabel.setFont (juce::Font (juce::FontOptions ("Inter", "Bold", 11.0f)));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (statusLabel);

    parameterList.onRandomizeGroup = [this] (const juce::StringArray& keywords) { randomizeGroup (keywords); };
    addAndMakeVisible (parameterList);
}

void MainComponent::applyDefaultTheme()
{
    look.customColour = juce::Colour (0xff2a1742);
    look.applyScheme();

    // JUCE ignores a look that is already set, and the constructor has set this one. Clearing it
    // first makes the second call count as a change, so the children are told of the new colours.
    setLookAndFeel (nullptr);
    setLookAndFeel (&look);
}

// The reference is valid only as long as this component, so a window that draws with it must be
// closed first, as the destructor does with the preferences dialog and the preset browser.
MonoLookAndFeel& MainComponent::getWindowLook()
{
    return look;
}

void MainComponent::refreshParameterList()
{
    if (pluginHost->instance == nullptr)
        return;

    // Has the engine decide anew what may move, whereas followHostedParameters() is handed a
    // decision already made.
    rebuildParameterListKeepingLocks (mutationEngine->decideMovable (pluginHost->instance.get()));
    statusLabel.setText ("Parameters refreshed", juce::dontSendNotification);
}

void MainComponent::followHostedParameters (const MutationEngine::MovableParameters& movable)
{
    auto* instance = pluginHost->instance.get();

    // A plug-in that announces changes without any (a new program's values) keeps the list as
    // the user left it: its search, folding and selection.
    if (instance == nullptr || parameterList.listsExactly (*instance, movable))
        return;

    rebuildParameterListKeepingLocks (movable);
}

void MainComponent::rebuildParameterListKeepingLocks (const MutationEngine::MovableParameters& movable)
{
    // A hosted parameter keeps its index for the instance's life, whatever the plug-in renames,
    // hides or removes: a lock by index stays on its parameter. One that is no longer listed
    // cannot move, and its lock goes with its row.
    const auto locked = parameterList.getLockedIndices();

    {
        // The braces keep the pause as short as the rebuild that reads the instance; it is over
        // before the locks are put back.
        PluginHost::PausedSection section (*pluginHost);
        parameterList.buildFromPlugin (pluginHost->instance.get(), movable);
    }

    // With 3 and 7 locked before and 7 no longer listed, only 3 finds its row again.
    parameterList.setLockedIndices ({locked.begin(), locked.end()});
}

void MainComponent::randomizeGroup (const juce::StringArray& keywords)
{
    if (pluginHost->instance == nullptr)
        return;

    // Brings the processor's locks level with the list before the engine moves anything.
    publishLocks();
    const auto moved = mutationEngine->mutateFiltered (pluginHost->instance.get(), keywords);
    processor.hostedParametersChanged();
    statusLabel.setText ("Randomized " + juce::String (moved) + " parameters", juce::dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::publishLocks()
{
    // Without a hosted plug-in the list is empty; the processor's locks then belong to a
    // plug-in this window never showed (a restore whose plug-in is missing) and are kept.
    if (pluginHost->instance != nullptr)
        processor.setLockedParams (parameterList.getLockedIndices());
}

void MainComponent::setIntensityPercent (double percent)
{
    // The synchronous notification makes onChange run before this returns, so the processor has
    // the new intensity by then.
    intensityDragger.setValue (percent, juce::sendNotificationSync);
}

double MainComponent::getIntensityPercent() const
{
    return intensityDragger.value;
}

void MainComponent::setLockedIndices (const std::vector<int>& indices)
{
    parameterList.setLockedIndices (indices);
}

std::set<int> MainComponent::getLockedIndices() const
{
    return parameterList.getLockedIndices();
}

void MainComponent::setCustomColour (juce::uint32 argb)
{
    look.customColour = juce::Colour (argb);
    // The scheme is applied after the colour is stored, because it works from the stored value.
    look.applyScheme();
    // The cast keeps all 32 bits: the default 0xff2a1742 is stored as -14018750 and gives the same
    // colour when cast back.
    processor.setColour ((juce::int32) argb);
    repaint();
}

juce::uint32 MainComponent::getCustomColour() const
{
    return look.customColour.getARGB();
}

// Null while no editor is shown. The window keeps ownership, so the pointer must not be held
// across removePluginEditor(), which deletes the editor.
juce::AudioProcessorEditor* MainComponent::getHostedEditor() const
{
    return hostedEditor.get();
}
