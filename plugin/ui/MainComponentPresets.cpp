#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"
#include "ui/MonoLookAndFeel.h"
#include "ui/PlatformWindowFunctions.h"

void MainComponent::openPresetBrowser() {}

void MainComponent::closePresetBrowser()
{
    removeOutsideClickMonitor (outsideClickMonitor);
    outsideClickMonitor = nullptr;

    if (presetCallout != nullptr)
        presetCallout->dismiss();

    presetCallout = nullptr;
}

void MainComponent::loadRandomFavoritePreset() {}

void MainComponent::loadRandomAllPreset() {}

void MainComponent::openSavePresetDialog() {}

void MainComponent::overwritePresetClicked() {}

void MainComponent::commitPersistentState()
{
    mutationEngine->intensity = juce::jlimit (0.0f, 1.0f, (float) intensityDragger.value / 100.0f);

    // Without a hosted plug-in the list is empty; the engine's locks then belong to a plug-in
    // this window never showed (a restore whose plug-in is missing) and must be kept.
    if (pluginHost->instance != nullptr)
        mutationEngine->lockedParams = parameterList.getLockedIndices();

    processor.uiColour = (juce::int32) getMonoLF().customColour.getARGB();
    processor.uiWidth = getWidth();
    processor.uiHeight = getHeight();
    processor.holdsWindowState = true;
}

void MainComponent::refreshFromProcessorState()
{
    intensityDragger.setValue (juce::jlimit (0.0, 100.0, (double) mutationEngine->intensity * 100.0),
                               juce::dontSendNotification);

    if (processor.uiColour != 0)
    {
        auto& lf = getMonoLF();
        lf.customColour = juce::Colour ((juce::uint32) processor.uiColour);
        lf.applyScheme();
        setLookAndFeel (nullptr);
        setLookAndFeel (&lf);
    }

    if (auto* instance = pluginHost->instance.get())
    {
        pluginName = instance->getName();

        juce::PluginDescription description;
        instance->fillInPluginDescription (description);
        pluginPath = description.fileOrIdentifier;
        pluginManufacturer = description.manufacturerName;

        pluginHost->pauseAudio();
        parameterList.buildFromPlugin (instance);
        pluginHost->resumeAudio();

        const auto& locked = mutationEngine->lockedParams;
        parameterList.setLockedIndices ({locked.begin(), locked.end()});

        showPluginEditor();

        statusLabel.setText ("Loaded: " + pluginName, juce::dontSendNotification);
        mutateDice.setEnabled (true);
        saveNewButton.setEnabled (true);
        parameterList.refreshButton.setEnabled (true);
    }

    updateUndoRedoButtons();
    repaint();
}
