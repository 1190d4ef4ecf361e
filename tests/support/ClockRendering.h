#pragma once

#include "engine/KorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The same blocks rendered through the clock effect (KorvaneTestClock), whose output depends on
    every sample it has processed: hosted by Korvane, and as a fresh instance hosted directly by
    JUCE and given a state. Any block run through the effect unheard shifts all that follows. */
namespace ClockRendering
{
inline constexpr double kSampleRate = 48000.0;
inline constexpr int kBlockSize = 256;

/** Expects the clock effect hosted by the processor, which the host has prepared at kSampleRate
    and kBlockSize, to have processed no sample yet and then to play a few blocks sample for
    sample as a fresh instance of it given the state directly (as JUCE's VST3 host hands one
    out). */
void expectPlaysAsGivenTheStateDirectly (KorvaneProcessor& processor, const juce::MemoryBlock& state);
} // namespace ClockRendering
