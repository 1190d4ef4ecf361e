#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A hosted-plug-in parameter that reports a given name, value text and label, so a test can
    decide exactly what the parameter list reads from it. */
class FixedTextParameter : public juce::AudioProcessorParameter
{
public:
    FixedTextParameter (juce::String parameterName, juce::String valueText = {}, juce::String unitLabel = {},
                        bool boolean = false)
        : name (std::move (parameterName))
        , text (std::move (valueText))
        , label (std::move (unitLabel))
        , boolean (boolean)
    {
    }

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return label; }
    juce::String getText (float, int) const override { return text; }
    float getValueForText (const juce::String&) const override { return value; }
    bool isBoolean() const override { return boolean; }

private:
    const juce::String name, text, label;
    const bool boolean;
    float value = 0.5f;
};
