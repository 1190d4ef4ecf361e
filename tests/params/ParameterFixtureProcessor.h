#pragma once

#include "FixedTextParameter.h"

#include <initializer_list>

/** An in-process plug-in whose parameters are given by the test, in order. */
class ParameterFixtureProcessor : public juce::AudioProcessor
{
public:
    ParameterFixtureProcessor() = default;

    explicit ParameterFixtureProcessor (std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            add (n);
    }

    FixedTextParameter& add (const juce::String& name, const juce::String& valueText = {},
                             const juce::String& label = {}, bool boolean = false)
    {
        auto parameter = std::make_unique<FixedTextParameter> (name, valueText, label, boolean);
        auto& added = *parameter;
        addParameter (parameter.release());
        return added;
    }

    const juce::String getName() const override { return "ParameterFixture"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
