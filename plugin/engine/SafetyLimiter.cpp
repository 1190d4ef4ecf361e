#include "engine/SafetyLimiter.h"

void SafetyLimiter::prepare (double sampleRate, int blockSize, int numChannels)
{
    preparedChannels = juce::jmax (1, numChannels);
    limiter.prepare ({sampleRate, (juce::uint32) juce::jmax (1, blockSize), (juce::uint32) preparedChannels});
    limiter.setThreshold (thresholdDb);
    limiter.setRelease (50.0f);
}

void SafetyLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0 || preparedChannels == 0)
        return;

    juce::dsp::AudioBlock<float> block (channels, (size_t) juce::jmin (numChannels, preparedChannels),
                                        (size_t) numSamples);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void SafetyLimiter::reset()
{
    limiter.reset();
}
