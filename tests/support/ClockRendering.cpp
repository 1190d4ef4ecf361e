/*
 * Plays the same sine through the hosted clock effect and through a new instance given the state,
 * then compares the two outputs as exact floats. The effect's count of processed samples is
 * checked first, because rendering raises it. Both runs share one render loop, so they get
 * identical blocks.
 */
#include "support/ClockRendering.h"

#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ClockRendering
{
namespace
{
constexpr int kBlocks = 6;

/** A sine at a frequency that fits no block size, at half scale. */
void fillInput (juce::AudioBuffer<float>& block, int blockIndex)
{
    for (int i = 0; i < kBlockSize; ++i)
    {
        // The phase runs on across blocks: sample 0 of block 1 is index 256, at 2.56 radians.
        const auto sample = (float) (0.5 * std::sin (0.01 * (double) (blockIndex * kBlockSize + i)));

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, i, sample);
    }
}

/** The samples of the blocks, block by block, channel by channel. */
std::vector<float> render (juce::AudioProcessor& processor)
{
    // Ends up with 6 * 2 * 256 = 3072 samples for two channels. Index 700 is therefore block 1,
    // channel 0, sample 188.
    std::vector<float> samples;
    juce::AudioBuffer<float> block (2, kBlockSize);

    for (int b = 0; b < kBlocks; ++b)
    {
        fillInput (block, b);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            samples.insert (samples.end(), block.getReadPointer (channel), block.getReadPointer (channel) + kBlockSize);
    }

    return samples;
}

std::vector<float> renderFresh (const juce::PluginDescription& description, const juce::MemoryBlock& state)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instance = formats.createPluginInstance (description, kSampleRate, kBlockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    // The state goes in before prepareToPlay and before any block, so the first sample rendered
    // already depends on it.
    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    instance->prepareToPlay (kSampleRate, kBlockSize);
    auto samples = render (*instance);
    instance->releaseResources();
    return samples;
}

// Gives -1 for equal vectors. When one is only the start of the other, the shorter length counts
// as the difference: sizes 2 and 3 give 2.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto common = juce::jmin (a.size(), b.size());

    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return (int) i;

    return a.size() == b.size() ? -1 : (int) common;
}
} // namespace

void expectPlaysAsGivenTheStateDirectly (KorvaneProcessor& processor, const juce::MemoryBlock& state)
{
    auto* hosted = processor.pluginHost.instance.get();
    ASSERT_NE (nullptr, hosted);

    const auto report = TestPlugins::hostCallReport (*hosted);
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (0, report->samples) << "samples processed before the host's first block";

    const auto played = render (processor);
    const auto expected = renderFresh (processor.getLoadedDescription(), state);
    // renderFresh returns nothing when the instance could not be created.
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (-1, firstDifference (expected, played)) << "the first sample that differs";
}
} // namespace ClockRendering
