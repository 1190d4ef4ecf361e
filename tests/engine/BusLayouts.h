#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A bus layout as a host offers it: the channel sets of its input and output buses. */
inline juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<juce::AudioChannelSet> inputs,
                                                     std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.addArray (inputs);
    layout.outputBuses.addArray (outputs);
    return layout;
}
