#include "BusLayouts.h"
#include "engine/KorvaneProcessor.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

void fill (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, value);
}

TEST (EffectProcessor, HasAStereoInputAndOutput)
{
    KorvaneProcessor processor;

    EXPECT_EQ (processor.getName(), "Korvane FX");
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.acceptsMidi());
}

TEST (EffectProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    const std::pair<Layout, bool> cases[] = {
        {makeLayout ({stereo}, {stereo}), true},
        {makeLayout ({mono}, {mono}), true},
        {makeLayout ({mono}, {stereo}), false},
        {makeLayout ({stereo}, {mono}), false},
        {makeLayout ({}, {stereo}), false},
        {makeLayout ({disabled}, {stereo}), false},
        {makeLayout ({juce::AudioChannelSet::quadraphonic()}, {juce::AudioChannelSet::quadraphonic()}), false},
    };

    KorvaneProcessor processor;

    for (const auto& [layout, supported] : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), supported)
            << layout.getMainInputChannelSet().getDescription() << " -> "
            << layout.getMainOutputChannelSet().getDescription();
}

TEST (EffectProcessor, PassesDryInputThroughTheLimiterWithoutAHostedPlugin)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The same limiter on its own shows what the dry input becomes: the processor adds nothing.
    SafetyLimiter reference;
    reference.prepare (48000.0, 512, 2);

    juce::MidiBuffer midi;
    float loudest = 0.0f;

    for (float level : {0.25f, 0.25f, 4.0f, 4.0f, 4.0f, 4.0f})
    {
        juce::AudioBuffer<float> buffer (2, 512), expected (2, 512);
        fill (buffer, level);
        fill (expected, level);

        processor.processBlock (buffer, midi);
        reference.process (expected.getArrayOfWritePointers(), 2, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i));

        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 512));
    }

    EXPECT_GT (loudest, 0.5f);
    EXPECT_LE (loudest, 1.0f) << "the limiter's ceiling";
}

TEST (EffectProcessor, PassesDryInputWhileTheAudioPathIsPaused)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // What a block of the given input must become: the given hosted output, then the limiter.
    SafetyLimiter reference;
    reference.prepare (48000.0, 256, 2);
    const auto expectBlock = [&] (float input, float hostedOutput, const char* what)
    {
        juce::AudioBuffer<float> expected (2, 256);
        fill (buffer, input);
        fill (expected, hostedOutput);
        processor.processBlock (buffer, midi);
        reference.process (expected.getArrayOfWritePointers(), 2, 256);
        EXPECT_NEAR (buffer.getSample (0, 255), expected.getSample (0, 255), 1.0e-5f) << what;
    };

    expectBlock (0.1f, 0.05f, "halved by the hosted effect");

    // A pausing section, as a host's save or a load does; the audio thread keeps going.
    processor.pluginHost.pauseAudio();
    expectBlock (0.1f, 0.1f, "dry while paused");
    processor.pluginHost.resumeAudio();
}
} // namespace
