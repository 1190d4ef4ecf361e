/*
 * Drives a KorvaneProcessor with generated blocks and checks its buses, its dry path and its
 * output with a hosted effect. Each test builds its own processor and, where audio runs, calls
 * prepareToPlay before the first processBlock with the same block size. processBlock writes its
 * result over the buffer it is given, so the tests that compare with the input keep a copy of it.
 * Most sample checks are exact, so even a rounding difference on the dry path fails.
 */
#include "BusLayouts.h"
#include "engine/KorvaneProcessor.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    // The counts are asserted, not just expected, because the lines below dereference bus 0 of
    // each direction.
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

    // Matching sides are not enough: quadraphonic in and out agree and are still refused. An
    // effect also needs its input, so both a missing and a disabled input bus must be turned down.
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

/** A block of a sine of the given peak, a frequency of its own on each channel, continuing
    from the blocks before it. */
juce::AudioBuffer<float> sineBlock (int channels, int blockSize, int block, float peak)
{
    // The phase counts samples from block 0: with 512 samples a block, block 1 starts at sample
    // 512, where block 0 left off, so there is no jump at the boundary. Channel 0 advances 0.031
    // radians a sample and channel 1 0.062, so swapped or copied channels show up in a comparison.
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, peak * std::sin (0.031f * (float) (ch + 1) * (float) (block * blockSize + i)));

    return buffer;
}

void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                        const char* what)
{
    // The expected buffer sets the range, so the actual one must be at least as large. A failed
    // ASSERT_EQ leaves only this helper; the calling test goes on with its next block.
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                << what << " channel " << ch << " sample " << i;
}

TEST (EffectProcessor, PassesASineUnalteredWithoutAHostedPlugin)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // -6 dBFS, the first block after the prepare included.
    for (int block = 0; block < 40; ++block)
    {
        const auto input = sineBlock (2, 512, block, 0.5f);
        auto buffer = input;
        processor.processBlock (buffer, midi);
        expectSameSamples (buffer, input, "dry input");
    }
}

TEST (EffectProcessor, LimitsALoudDryInputToTheCeiling)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    // -0.5 dB as a linear gain, about 0.944.
    const auto ceiling = std::pow (10.0, -0.5 / 20.0);

    for (int block = 0; block < 10; ++block)
    {
        // A peak of 4.0 is about 12 dB over full scale. Each block spans more than two cycles on
        // either channel, so each one reaches the peak.
        auto buffer = sineBlock (2, 512, block, 4.0f);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LE (buffer.getMagnitude (ch, 0, 512), ceiling) << "block " << block;
            // The lower bound, about 0.85, keeps silence or far too much reduction from passing as
            // limiting.
            EXPECT_GT (buffer.getMagnitude (ch, 0, 512), 0.9 * ceiling) << "block " << block;
        }
    }
}

TEST (EffectProcessor, PassesDryInputWhileTheAudioPathIsPaused)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    fill (buffer, 0.1f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 255), 0.05f) << "halved by the hosted effect";

    // A pausing section, as a host's save or a load does; the audio thread keeps going.
    PluginHost::PausedSection section (processor.pluginHost);
    // The buffer holds the halved output by now, so it is filled again; 0.1 then tells a dry pass
    // from both 0.05 and silence.
    fill (buffer, 0.1f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 255), 0.1f) << "dry while paused";
}

TEST (EffectProcessor, SilencesADryInputHoldingNonFiniteSamples)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;

    auto bad = sineBlock (2, 256, 0, 0.5f);
    bad.setSample (1, 100, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock (bad, midi);
    // The bad sample is on channel 1, yet channel 0 must be silent too: the block is dropped
    // across channels.
    EXPECT_EQ (bad.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_EQ (bad.getSample (1, 100), 0.0f);

    // A NaN kept in any state carried between blocks would spoil this clean one.
    const auto input = sineBlock (2, 256, 1, 0.5f);
    auto next = input;
    processor.processBlock (next, midi);
    expectSameSamples (next, input, "the block after");
}

TEST (EffectProcessor, MonoEffectHearsBothChannelsAndIsHeardOnBoth)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestMono", 1), error)) << error;
    // The expected values below hold only for this effect, so its name is checked first.
    ASSERT_EQ (processor.pluginHost.instance->getName(), "Korvane Test Mono Effect");

    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        const auto input = sineBlock (2, 256, block, 0.5f);
        auto buffer = input;
        processor.processBlock (buffer, midi);

        // The effect halves the mean of the two channels; both channels carry its output.
        for (int i = 0; i < 256; ++i)
        {
            // Inputs of 0.4 and 0.2 have a mean of 0.3 and give 0.15 on both channels.
            const auto expected = 0.5f * ((input.getSample (0, i) + input.getSample (1, i)) * 0.5f);
            ASSERT_FLOAT_EQ (buffer.getSample (0, i), expected) << "block " << block << " sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << "block " << block << " sample " << i;
        }
    }
}
} // namespace
