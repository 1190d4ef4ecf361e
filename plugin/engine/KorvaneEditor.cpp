#include "engine/KorvaneEditor.h"

#include "engine/KorvaneProcessor.h"

KorvaneEditor::KorvaneEditor (KorvaneProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processor (owner)
{
    setResizable (true, true);
    setSize (designWidth, designHeight);
}

KorvaneEditor::~KorvaneEditor() = default;

void KorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}

void KorvaneEditor::resized() {}
