#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"

MainComponent::MainComponent (KorvaneProcessor& owner)
    : processor (owner)
{
    processor.activeMainComponent = this;
    processor.onStateRestored = [this] { refreshFromProcessorState(); };

    setSize (960, 540);
}

MainComponent::~MainComponent()
{
    processor.onStateRestored = nullptr;
    processor.activeMainComponent = nullptr;

    removePluginEditor();
}

void MainComponent::commitPersistentState()
{
    processor.mutationEngine.intensity = juce::jlimit (0.0f, 1.0f, (float) intensityPercent / 100.0f);
    processor.mutationEngine.lockedParams = getLockedIndices();
    processor.uiColour = (juce::int32) customColour;
    processor.uiWidth = getWidth();
    processor.uiHeight = getHeight();
}

void MainComponent::refreshFromProcessorState()
{
    intensityPercent = juce::jlimit (0.0, 100.0, (double) processor.mutationEngine.intensity * 100.0);

    if (processor.uiColour != 0)
        customColour = (juce::uint32) processor.uiColour;

    if (processor.pluginHost.instance != nullptr)
    {
        setLockedIndices ({processor.mutationEngine.lockedParams.begin(), processor.mutationEngine.lockedParams.end()});
        showPluginEditor();
    }

    repaint();
}

void MainComponent::showPluginEditor()
{
    removePluginEditor();

    hostedEditor.reset (processor.pluginHost.createEditorForPlugin());

    if (hostedEditor == nullptr)
        return;

    addAndMakeVisible (*hostedEditor);
    editorWidth = hostedEditor->getWidth();
    editorHeight = hostedEditor->getHeight();
    resized();
}

void MainComponent::removePluginEditor()
{
    if (hostedEditor != nullptr)
    {
        removeChildComponent (hostedEditor.get());
        hostedEditor.reset();
    }

    editorWidth = 0;
    editorHeight = 0;
}

void MainComponent::setIntensityPercent (double percent)
{
    intensityPercent = percent;
}

double MainComponent::getIntensityPercent() const
{
    return intensityPercent;
}

void MainComponent::setLockedIndices (const std::vector<int>& indices)
{
    lockedIndices = {indices.begin(), indices.end()};
}

std::set<int> MainComponent::getLockedIndices() const
{
    return lockedIndices;
}

void MainComponent::setCustomColour (juce::uint32 argb)
{
    customColour = argb;
}

juce::uint32 MainComponent::getCustomColour() const
{
    return customColour;
}

juce::AudioProcessorEditor* MainComponent::getHostedEditor() const
{
    return hostedEditor.get();
}

void MainComponent::resized()
{
    if (hostedEditor != nullptr)
        hostedEditor->setTopLeftPosition (0, 0);
}
