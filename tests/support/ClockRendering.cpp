#include "support/ClockRendering.h"

#include <gtest/gtest.h>

#include <cmath>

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
        const auto sample = (float) (0.5 * std::sin (0.01 * (double) (blockIndex * kBlockSize + i)));

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, i, sample);
    }
}
} // namespace

std::vector<float> render (juce::AudioProcessor& processor)
{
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

    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    instance->prepareToPlay (kSampleRate, kBlockSize);
    auto samples = render (*instance);
    instance->releaseResources();
    return samples;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto common = juce::jmin (a.size(), b.size());

    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return (int) i;

    return a.size() == b.size() ? -1 : (int) common;
}
} // namespace ClockRendering
