#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KorvaneProcessor;

/** The window the host shows for the plug-in. */
class KorvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvaneEditor (KorvaneProcessor& owner);
    ~KorvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    KorvaneProcessor& processor;
    int designWidth = 960;
    int designHeight = 540;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneEditor)
};
