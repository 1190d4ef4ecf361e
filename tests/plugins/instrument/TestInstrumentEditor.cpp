#include "TestInstrumentEditor.h"

TestInstrumentEditor::TestInstrumentEditor (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    title.setText ("Korvane Test Instrument", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    setSize (400, 300);
}

void TestInstrumentEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkslategrey);
}

void TestInstrumentEditor::resized()
{
    title.setBounds (getLocalBounds());
}
