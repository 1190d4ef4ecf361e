#include "TestInstrumentEditor.h"

#include <cstdlib>

namespace
{
/** The editor's size: 400 by 300, or "<width>x<height>" from KORVANE_TEST_EDITOR_SIZE, so a
    test can host an editor of a size real plug-ins have (0 by 0 included). */
juce::Point<int> sizeFromEnvironment()
{
    const char* text = std::getenv ("KORVANE_TEST_EDITOR_SIZE");

    if (text == nullptr)
        return {400, 300};

    const juce::String size (text);
    return {juce::jmax (0, size.upToFirstOccurrenceOf ("x", false, false).getIntValue()),
            juce::jmax (0, size.fromFirstOccurrenceOf ("x", false, false).getIntValue())};
}
} // namespace

TestInstrumentEditor::TestInstrumentEditor (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    title.setText ("Korvane Test Instrument", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    const auto size = sizeFromEnvironment();
    setSize (size.x, size.y);
}

void TestInstrumentEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkslategrey);
}

void TestInstrumentEditor::resized()
{
    title.setBounds (getLocalBounds());
}
