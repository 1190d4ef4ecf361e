#include "engine/KorvaneProcessor.h"

// The wrappers of every plug-in format build the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvaneProcessor();
}
