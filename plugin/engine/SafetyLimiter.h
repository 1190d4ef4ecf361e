#pragma once

#include <juce_dsp/juce_dsp.h>

/** The brick-wall limiter that every block passes through last, hosted plug-in or not. */
class SafetyLimiter
{
public:
    void prepare (double sampleRate, int blockSize, int numChannels);
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    void reset();

    juce::dsp::Limiter<float> limiter;
    float thresholdDb = -0.5f;

private:
    // The limiter keeps per-channel state for as many channels as it was prepared for.
    int preparedChannels = 0;
};
