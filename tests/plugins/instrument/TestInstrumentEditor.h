#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A small editor of the instrument's own, so a host has a real window to embed. */
class TestInstrumentEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TestInstrumentEditor (juce::AudioProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestInstrumentEditor)
};
