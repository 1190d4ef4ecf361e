#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"
#include "library/ui/PluginBrowserContent.h"
#include "ui/PlatformWindowFunctions.h"

namespace
{
void showWarning (juce::Component& owner, const juce::String& title, const juce::String& message)
{
    // With no callback JUCE would run the box in a modal loop of its own, inside the load;
    // an empty one keeps it asynchronous. The owner gives the box its look.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, &owner,
                                            juce::ModalCallbackFunction::create ([] (int) {}));
}
} // namespace

void MainComponent::reloadPluginSwitches()
{
    // Another window or program may have switched plug-ins on or off since they were read.
    pluginDatabase.reloadKeyLists();
    tellUnreadableLibraryFiles();

    if (browserWindow != nullptr)
        browserWindow->content->refresh();
}

void MainComponent::tellUnreadableLibraryFiles()
{
    // Told once: the files were moved aside, so the next reading finds none of them.
    if (const auto message = pluginDatabase.takeUnreadableFilesMessage(); message.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Plugin Library Unreadable",
                                                message, {}, this, juce::ModalCallbackFunction::create ([] (int) {}));
}

void MainComponent::loadPluginClicked()
{
    reloadPluginSwitches();

    if (browserWindow == nullptr)
    {
        browserWindow = std::make_unique<PluginBrowserWindow> (pluginDatabase,
                                                               [this] (const juce::PluginDescription& description)
                                                               {
                                                                   // A copy: the browser's own rows may be rebuilt
                                                                   // while the load runs.
                                                                   const auto chosen = description;
                                                                   loadPluginFromDescription (chosen);
                                                               });

        // A window of its own: it draws in this instance's look only when given it.
        browserWindow->setLookAndFeel (&look);
    }

    // runScan asks for consent first and does nothing while a scan is running. A library that
    // could not be read is not an empty one: the user decides whether to scan.
    if (pluginDatabase.isEmpty() && !pluginDatabase.knownPluginsUnreadable)
        browserWindow->content->runScan();

    browserWindow->setAlwaysOnTop (true);
    browserWindow->setVisible (true);
    browserWindow->toFront (true);
}

void MainComponent::loadPluginFromDescription (const juce::PluginDescription& description)
{
    if (loadingInProgress)
    {
        showWarning (*this, "Loading in Progress", "Only one plugin can be loaded at a time. Please wait.");
        return;
    }

    loadingInProgress = true;

    juce::String errorText;
    const bool loaded = processor.loadHostedPlugin (description, errorText);

    if (loaded)
    {
        pluginPath = description.fileOrIdentifier;
        pluginName = description.name;
        pluginManufacturer = description.manufacturerName;
        presetName = {};
        presetCategory = {};

        statusLabel.setText ("Loaded: " + pluginName, juce::dontSendNotification);

        {
            PluginHost::PausedSection section (*pluginHost);
            parameterList.buildFromPlugin (pluginHost->instance.get(),
                                           mutationEngine->decideMovable (pluginHost->instance.get()));
            parameterList.applyDefaultLocks();
        }

        showPluginEditor();

        enablePluginControls (true);
        overwriteButton.setEnabled (false);
        updateUndoRedoButtons();
    }
    else
    {
        statusLabel.setText ("Error: " + errorText, juce::dontSendNotification);
        showWarning (*this, "Plugin Load Failed", errorText);
        updateUndoRedoButtons();
        updateDesignSize();
    }

    loadingInProgress = false;
}

void MainComponent::enablePluginControls (bool pluginHosted)
{
    mutateDice.setEnabled (pluginHosted);
    saveNewButton.setEnabled (pluginHosted);
    parameterList.refreshButton.setEnabled (pluginHosted);
}

void MainComponent::showPluginEditor()
{
    removePluginEditor();

    hostedEditor.reset (pluginHost->createEditorForPlugin());

    if (hostedEditor == nullptr)
        return;

    // Its own size, read before it joins the window: a native editor sizes itself through the
    // window's transforms as it is added, before it has been told the scale they make.
    const int ownWidth = hostedEditor->getWidth();
    const int ownHeight = hostedEditor->getHeight();
    // Every editor a hosted instance makes itself shows a native view; only the generic one
    // is drawn by JUCE.
    editorScaler.setEditor (hostedEditor.get(),
                            dynamic_cast<juce::GenericAudioProcessorEditor*> (hostedEditor.get()) == nullptr);

    {
        const juce::ScopedValueSetter<bool> adding (addingEditor, true);
        addAndMakeVisible (*hostedEditor);
    }

    // A native editor settles its size out of sight first; the window takes its design size
    // once, from the size it settles at (editorSettled).
    if (editorScaler.isSettling())
    {
        resized();
        return;
    }

    editorWidth = ownWidth;
    editorHeight = ownHeight;
    updateDesignSize();

    // Also when the design size stayed the same: the new editor has to be placed and scaled.
    resized();
}

void MainComponent::editorSettled (juce::Point<int> ownSize)
{
    if (hostedEditor == nullptr)
        return;

    editorWidth = ownSize.x;
    editorHeight = ownSize.y;
    updateDesignSize();
    resized();
}

void MainComponent::removePluginEditor()
{
    editorScaler.setEditor (nullptr, false);

    if (hostedEditor != nullptr)
    {
        replacedEditorSize = {editorWidth, editorHeight};
        removeChildComponent (hostedEditor.get());

        // Native editors release their views when the pool drains, before their instance may go.
        runDrainingAutoreleasePool ([this] { hostedEditor.reset(); });
    }

    editorWidth = 0;
    editorHeight = 0;
}

void MainComponent::loadRandomInstrumentPlugin()
{
    loadRandomMatching ([] (const juce::PluginDescription& d) { return d.isInstrument; },
                        "No instrument plugins found in library", "No instrument plugins found in library");
}

void MainComponent::loadRandomFxPlugin()
{
    loadRandomMatching ([] (const juce::PluginDescription& d) { return !d.isInstrument; },
                        "No FX plugins found in library", "No FX plugins found in library");
}

void MainComponent::loadRandomPlugin()
{
    loadRandomMatching ([] (const juce::PluginDescription&) { return true; },
                        "No plugins scanned yet - use Load to scan", "All plugins are disabled");
}

void MainComponent::loadRandomMatching (const std::function<bool (const juce::PluginDescription&)>& isWanted,
                                        const juce::String& textWhenNoneScanned, const juce::String& textWhenNoneLeft)
{
    reloadPluginSwitches();
    const auto types = pluginDatabase.knownList.getTypes();
    std::vector<juce::PluginDescription> candidates;

    for (const auto& type : types)
        if (isWanted (type) && !pluginDatabase.isDisabled (type))
            candidates.push_back (type);

    if (candidates.empty())
    {
        statusLabel.setText (types.isEmpty() ? textWhenNoneScanned : textWhenNoneLeft, juce::dontSendNotification);
        return;
    }

    juce::Random random;
    loadPluginFromDescription (candidates[(size_t) random.nextInt ((int) candidates.size())]);
}
