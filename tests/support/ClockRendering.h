#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The same blocks rendered through the clock effect (KorvaneTestClock), whose output depends on
    every sample it has processed: through whatever hosts it, and through a fresh instance hosted
    directly by JUCE and given a state. Any block run through the effect unheard shifts all that
    follows. */
namespace ClockRendering
{
inline constexpr double kSampleRate = 48000.0;
inline constexpr int kBlockSize = 256;

/** Renders a few blocks of a fixed stereo input through a processor already prepared at
    kSampleRate and kBlockSize; returns the samples, block by block, channel by channel. */
std::vector<float> render (juce::AudioProcessor& processor);

/** Creates the plug-in afresh, gives it the state (as JUCE's VST3 host hands one out), prepares it
    and renders the same blocks; empty when it cannot be created. */
std::vector<float> renderFresh (const juce::PluginDescription& description, const juce::MemoryBlock& state);

/** The index of the first sample at which two renders differ, or -1 when they are equal. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b);
} // namespace ClockRendering
