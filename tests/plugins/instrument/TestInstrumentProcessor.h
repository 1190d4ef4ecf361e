#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The JUCE-built test instrument: a steady sine on both outputs whatever it is played, a long
    list of parameters with names a person would recognise, and a state that tells a test how
    often it was run and which notes reached it. */
class TestInstrumentProcessor final : public juce::AudioProcessor
{
public:
    TestInstrumentProcessor();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    double phase = 0.0;
    double phaseIncrement = 0.0;
    juce::String note;
    std::atomic<int> processBlockCalls{0};
    std::atomic<int> noteOnsReceived{0};

    // The first note-ons and note-offs since the last prepare, in the order they arrived, each
    // packed as on (bit 24), channel (16), note (8) and velocity (0): the audio thread only stores.
    std::array<std::atomic<juce::uint32>, 256> notesReceived{};
    std::atomic<int> notesLogged{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestInstrumentProcessor)
};
