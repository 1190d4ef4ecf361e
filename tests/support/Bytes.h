#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** A block's bytes for comparing and printing in assertions. juce::MemoryBlock's own
    comparison hands the null data of an empty block to memcmp, which is undefined. */
inline std::string bytesIn (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}
