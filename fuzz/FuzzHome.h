#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** The world a fuzz target runs in: a temporary home that stands in for the user's (so that
    no input touches real files), and JUCE started on the fuzzing thread, which thereby is the
    message thread. */
namespace FuzzHome
{
/** Called once, first, by LLVMFuzzerInitialize, which this file defines for every target. */
void start();

/** The temporary home folder. */
juce::File folder();

/** Replaces the file's content with exactly these bytes, creating its folder. */
void writeInput (const juce::File& file, const uint8_t* data, size_t size);

/** Stops the run as a finding when a reader broke a promise that no sanitizer can see. */
[[noreturn]] void fail (const char* what);
} // namespace FuzzHome
