/*
 * Carries the window's state into presets and back: plug-in, its state, intensity, locks, grouping
 * and colour. Saving gathers a Preset in getCurrentState and writes it through saveCurrentStateAs,
 * for a new name and for an overwrite alike. The browser and the random picks all hand their
 * preset to onPresetLoaded, which loads the plug-in and rebuilds the window around it.
 * refreshFromProcessorState does a similar rebuild from what the processor already hosts.
 * Callbacks that can outlive the window hold a SafePointer and check it first.
 */
#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"
#include "engine/PluginHost.h"
#include "library/LibraryMatch.h"
#include "presets/PresetBrowser.h"
#include "presets/SavePresetDialog.h"
#include "ui/PlatformWindowFunctions.h"
#include "widgets/MonoLookAndFeel.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
/** Message boxes here always get a callback: without one JUCE runs a blocking modal loop. The
    owner gives the box its look. */
void showWarning (juce::Component& owner, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, &owner,
                                            juce::ModalCallbackFunction::create ([] (int) {}));
}

/** The name without a trailing " (NN%)", so that saving again does not pile up suffixes. */
juce::String withoutIntensitySuffix (const juce::String& name)
{
    // For "Pad (50%)" open is 3, inner is "50%" and the result is "Pad". One suffix goes per call,
    // so "Pad (50%) (20%)" becomes "Pad (50%)".
    const auto open = name.lastIndexOf (" (");

    // Covers a name without " (", where open is -1, and one that starts with it, which would be
    // left empty.
    if (open <= 0 || !name.endsWith (")"))
        return name;

    const auto inner = name.substring (open + 2, name.length() - 1);

    // Other bracketed endings stay, as in "Lead (live)". An empty number passes containsOnly, so "
    // (%)" is cut as well.
    if (!inner.endsWith ("%") || !inner.dropLastCharacters (1).containsOnly ("0123456789"))
        return name;

    return name.substring (0, open);
}

/** Rounds to the nearest integer, a half going to the even neighbour. */
int roundHalfToEven (double value)
{
    // Traced: 62.5 gives lower 62, which is even, so 62; 63.5 gives lower 63, which is odd, so 64;
    // 62.7 has a fraction above a half and gives 63.
    const auto lower = std::floor (value);
    const auto fraction = value - lower;
    auto rounded = fraction > 0.5 ? lower + 1.0 : lower;

    if (fraction == 0.5)
        rounded = std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;

    return (int) rounded;
}
} // namespace

// Leaves the name empty and puts the plug-in's name in as category; saveCurrentStateAs overwrites
// both before the preset is written.
PresetManager::Preset MainComponent::getCurrentState()
{
    PresetManager::Preset preset;
    preset.category = pluginName;
    preset.pluginPath = pluginPath;
    // Stored as a fraction, so a dial at 75 becomes 0.75; onPresetLoaded multiplies by 100 again.
    preset.intensity = (float) intensityDragger.value / 100.0f;

    const auto locked = parameterList.getLockedIndices();
    preset.lockedParams.assign (locked.begin(), locked.end());

    // The state as the plug-in holds it once every value shown has reached it.
    const auto state = processor.readHostedState();

    preset.synthStateBase64 = PresetManager::encodeState (state);

    preset.windowWidth = getWidth();
    preset.windowHeight = getHeight();
    preset.customColor = (int) look.customColour.getARGB();

    // Groups are stored only for a custom grouping. On loading, an empty list makes onPresetLoaded
    // clear the custom grouping.
    if (!parameterList.customGrouping.empty())
        preset.parameterGroups = parameterList.getCurrentGrouping();

    return preset;
}

// The order matters: the plug-in is loaded first because the state, the parameter list and the
// editor all belong to its instance. The path, name and preset fields are assigned only after that
// load has succeeded.
void MainComponent::onPresetLoaded (const PresetManager::Preset& preset)
{
    // Look the plug-in up before anything changes: a preset whose plug-in is unknown leaves the
    // window as it was. A restore finds its plug-in the same way.
    const auto found = LibraryMatch::findByPath (pluginDatabase.knownList.getTypes(), preset.pluginPath);

    if (!found.has_value())
    {
        showWarning (*this, "Preset Load Failed",
                     "Plugin not found in scanned database:\n" + preset.pluginPath +
                         "\n\nScan this plugin from the plugin browser first, then reload the preset.");
        return;
    }

    const auto description = *found;

    juce::String errorText;

    if (!processor.loadHostedPlugin (description, errorText))
    {
        showWarning (*this, "Plugin Load Failed", errorText);
        updateUndoRedoButtons();
        updateDesignSize();
        return;
    }

    pluginPath = preset.pluginPath;
    // Here the name comes from the plug-in's file, whereas refreshFromProcessorState asks the
    // instance for its name.
    pluginName = juce::File (description.fileOrIdentifier).getFileNameWithoutExtension();
    presetName = preset.name;
    presetCategory = preset.category;

    auto* instance = pluginHost->instance.get();
    // Asked of the running instance rather than the scanned entry. openSavePresetDialog offers
    // this manufacturer as the developer to save under.
    juce::PluginDescription actual;
    instance->fillInPluginDescription (actual);
    pluginManufacturer = actual.manufacturerName;

    // The dial works in percent: 0.25 shows as 25, and a stored 1.5 stops at 100. It moves without
    // a notification, so the processor is told separately below.
    intensityDragger.setValue (juce::jlimit (0.0, 100.0, (double) preset.intensity * 100.0),
                               juce::dontSendNotification);
    processor.setIntensity (preset.intensity);

    // State text that is not Base64 leaves the plug-in in its default state; the rest of the
    // preset still applies.
    if (juce::MemoryBlock state;
        preset.synthStateBase64.isNotEmpty() && PresetManager::decodeState (preset.synthStateBase64, state))
        processor.applyHostedState (state);

    {
        // Built after the state has been applied, so the list starts from the preset's values. The
        // grouping is settled before the build, and the locks are set after it, on the list that
        // now belongs to this plug-in. The pause ends with this block, before the editor is
        // created.
        PluginHost::PausedSection section (*pluginHost);

        if (!preset.parameterGroups.empty())
            parameterList.applyCustomGrouping (preset.parameterGroups);
        else
            parameterList.clearCustomGrouping();

        parameterList.buildFromPlugin (instance, mutationEngine->decideMovable (instance));
        parameterList.setLockedIndices (preset.lockedParams);
    }

    showPluginEditor();

    // A preset without a name counts as a plain plug-in load; the overwrite button then stays
    // disabled, as there is nothing to overwrite.
    if (preset.name.isNotEmpty())
        statusLabel.setText ("Preset: " + preset.name + "  [" + pluginName + "]", juce::dontSendNotification);
    else
        statusLabel.setText ("Loaded: " + pluginName, juce::dontSendNotification);

    enablePluginControls (true);
    overwriteButton.setEnabled (preset.name.isNotEmpty());
    updateUndoRedoButtons();

    // Zero means that the preset brings no colour, and the window keeps its own.
    if (preset.customColor != 0)
    {
        applyWindowColour ((juce::uint32) preset.customColor);
        repaint();
    }
}

// Leaves the repaint to the caller; both callers here do one afterwards.
void MainComponent::applyWindowColour (juce::uint32 argb)
{
    look.customColour = juce::Colour (argb);
    look.applyScheme();
    processor.setColour ((juce::int32) argb);

    // Setting the look and feel again makes every child take up the new scheme.
    setLookAndFeel (nullptr);
    setLookAndFeel (&look);
}

void MainComponent::openPresetBrowser()
{
    // Only one browser and one click monitor are tracked, so an earlier pair has to go before the
    // fields are reused.
    closePresetBrowser();

    const juce::Component::SafePointer<MainComponent> safeThis (this);

    auto browser = std::make_unique<PresetBrowser> (presetManager);
    browser->onPresetChosen = [safeThis] (const PresetManager::Preset& chosen)
    {
        if (safeThis == nullptr)
            return;

        // The browser goes with its call-out; keep what it chose.
        const auto preset = chosen;
        safeThis->closePresetBrowser();
        safeThis->onPresetLoaded (preset);
    };
    browser->onPresetUnreadable = [safeThis] (const juce::String& reason)
    {
        if (safeThis != nullptr)
            safeThis->reportUnreadablePreset (reason);
    };
    browser->setSize (500, 400);

    // The call-out takes over the browser and deletes itself once dismissed. It is a desktop
    // window without a parent, so it does not inherit the look and must be given it.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (browser), presetsButton.getScreenBounds(), nullptr);
    box.setLookAndFeel (&look);
    presetCallout = &box;

    // The monitor needs the native window, so it can only be installed once the call-out has a
    // peer.
    if (auto* peer = box.getPeer())
        outsideClickMonitor = installOutsideClickMonitor (peer->getNativeHandle(),
                                                          [safeThis]
                                                          {
                                                              if (safeThis != nullptr)
                                                                  safeThis->closePresetBrowser();
                                                          });
}

// Both fields are cleared, so a repeated call, like the one that opens openPresetBrowser, finds no
// call-out to dismiss twice.
void MainComponent::closePresetBrowser()
{
    removeOutsideClickMonitor (outsideClickMonitor);
    outsideClickMonitor = nullptr;

    if (presetCallout != nullptr)
        presetCallout->dismiss();

    presetCallout = nullptr;
}

void MainComponent::loadRandomFavoritePreset()
{
    // Another window or program may have changed the favourites since they were read.
    presetManager.loadFavorites();
    const auto favorites = presetManager.getAllFavorites();

    // Has to precede the draw: nextInt needs a range of at least one.
    if (favorites.isEmpty())
    {
        statusLabel.setText ("No favorites saved yet", juce::dontSendNotification);
        return;
    }

    const auto& chosen = favorites.getReference (juce::Random().nextInt (favorites.size()));
    PresetManager::Preset preset;
    juce::String reason;

    if (presetManager.loadPreset (chosen.category, chosen.name, preset, reason))
        onPresetLoaded (preset);
    else
        reportUnreadablePreset (reason);
}

void MainComponent::loadRandomAllPreset()
{
    // Flattened into pairs of developer and name: with 9 presets from one developer and 1 from
    // another, each preset has a chance of one in ten.
    std::vector<std::pair<juce::String, juce::String>> all;

    for (const auto& developer : presetManager.getCategories())
        for (const auto& name : presetManager.getPresetsInCategory (developer))
            all.emplace_back (developer, name);

    if (all.empty())
    {
        statusLabel.setText ("No presets saved yet", juce::dontSendNotification);
        return;
    }

    // Drawn over all presets at once, so a developer with many presets is not under-weighted.
    const auto& chosen = all[(size_t) juce::Random().nextInt ((int) all.size())];
    PresetManager::Preset preset;
    juce::String reason;

    if (presetManager.loadPreset (chosen.first, chosen.second, preset, reason))
        onPresetLoaded (preset);
    else
        reportUnreadablePreset (reason);
}

void MainComponent::openSavePresetDialog()
{
    // An empty name stands for no plug-in; refreshFromProcessorState clears it when none is
    // hosted.
    if (pluginName.isEmpty())
        return;

    // The suggestion prefers the current preset's name to the plug-in's. With "Pad (50%)" loaded
    // and the dial at 62.5, the old suffix is cut and the dialog offers "Pad (62%)".
    const auto developer = pluginManufacturer.isNotEmpty() ? pluginManufacturer : pluginName;
    const auto base = withoutIntensitySuffix (presetName.isNotEmpty() ? presetName : pluginName);
    const auto name = base + " (" + juce::String (roundHalfToEven (intensityDragger.value)) + "%)";

    const juce::Component::SafePointer<MainComponent> safeThis (this);
    auto dialog = std::make_unique<SavePresetDialog> (presetManager, developer, name);
    dialog->onSave = [safeThis] (const juce::String& chosenDeveloper, const juce::String& chosenName)
    {
        // The current preset changes only after a successful save, so a failed one leaves the
        // overwrite target as it was.
        if (safeThis == nullptr || !safeThis->saveCurrentStateAs (chosenDeveloper, chosenName))
            return;

        safeThis->presetName = chosenName;
        safeThis->presetCategory = chosenDeveloper;
        safeThis->overwriteButton.setEnabled (true);
    };

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (dialog), saveNewButton.getScreenBounds(), nullptr);
    box.setLookAndFeel (&look);
}

// Reports a failure to the user itself, so callers need only the result to decide whether to go
// on.
bool MainComponent::saveCurrentStateAs (const juce::String& category, const juce::String& name)
{
    auto preset = getCurrentState();
    preset.name = name;
    preset.category = category;

    if (juce::String errorText; !presetManager.savePreset (preset, errorText))
    {
        showWarning (*this, "Save Failed", errorText);
        return false;
    }

    statusLabel.setText ("Saved: " + name + "  [" + category + "]", juce::dontSendNotification);
    return true;
}

void MainComponent::reportHostedStateLeftOut()
{
    // The shift binds last: nine sixteenths of maxBlobBytes is turned into whole megabytes,
    // rounded down. A limit of 64 MiB would read as 36 MB.
    showWarning (*this, "State Too Large",
                 "The hosted plugin's state is too large to be saved with the project (at most " +
                     juce::String ((juce::int64) (PluginState::maxBlobBytes * 9 / 16 >> 20)) +
                     " MB). The project keeps the plugin, its locks and the window; the plugin will "
                     "open in its default state.");
}

void MainComponent::reportUnreadablePreset (const juce::String& reason)
{
    showWarning (*this, "Preset Load Failed", "This preset cannot be loaded. " + reason);
}

void MainComponent::overwritePresetClicked()
{
    // Without a preset name and category there is no target, and without an instance no state to
    // write.
    if (pluginHost->instance == nullptr || presetName.isEmpty() || presetCategory.isEmpty())
        return;

    // The answer acts on the preset named in the question, even if another is current by then.
    const auto name = presetName;
    const auto category = presetCategory;
    const juce::Component::SafePointer<MainComponent> safeThis (this);

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Overwrite Preset")
                                      .withMessage ("Overwrite \"" + name + "\"?")
                                      .withButton ("Overwrite")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safeThis, name, category] (int result)
                                  {
                                      // Result 1 is the Overwrite button. The target was fixed
                                      // when the question was asked, but the state is gathered
                                      // now, so changes made while the box was open are saved too.
                                      if (result == 1 && safeThis != nullptr)
                                          safeThis->saveCurrentStateAs (category, name);
                                  });
}

// Loads no plug-in: the processor already hosts one or has failed to, and the window is made to
// match.
void MainComponent::refreshFromProcessorState()
{
    intensityDragger.setValue (juce::jlimit (0.0, 100.0, (double) processor.getIntensity() * 100.0),
                               juce::dontSendNotification);

    // Zero means that no colour has been recorded, so the current look stays.
    if (const auto colour = processor.getColour(); colour != 0)
        applyWindowColour ((juce::uint32) colour);

    if (auto* instance = pluginHost->instance.get())
    {
        pluginName = instance->getName();

        juce::PluginDescription description;
        instance->fillInPluginDescription (description);
        pluginPath = description.fileOrIdentifier;
        pluginManufacturer = description.manufacturerName;

        // Copied before the rebuild, so that building the list cannot alter the locks put back
        // after it.
        const auto locked = processor.getLockedParams();

        {
            PluginHost::PausedSection section (*pluginHost);
            parameterList.buildFromPlugin (instance, mutationEngine->decideMovable (instance));
        }

        parameterList.setLockedIndices ({locked.begin(), locked.end()});

        showPluginEditor();

        statusLabel.setText ("Loaded: " + pluginName, juce::dontSendNotification);
        enablePluginControls (true);
    }
    else
    {
        // A restore that could not load its plug-in has taken the one shown away: nothing of
        // it may stay on screen, and the reason takes its place.
        pluginName = {};
        pluginPath = {};
        pluginManufacturer = {};
        parameterList.buildFromPlugin (nullptr);
        // This sets the recorded editor size to zero, so updateDesignSize has to follow it: the
        // design size then falls back to 960 by 540.
        removePluginEditor();
        updateDesignSize();

        const auto& error = processor.getRestoreLoadError();
        statusLabel.setText (error.isNotEmpty() ? error : juce::String ("NO PLUGIN LOADED"),
                             juce::dontSendNotification);
        enablePluginControls (false);
    }

    updateUndoRedoButtons();
    repaint();
}
