#pragma once

#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

/** The two ways a write fails that the user meets: a disk that fills up part-way through, and a
    folder that cannot be written to. Each holds while what `make` returns lives. */
struct WriteFailure
{
    const char* name;
    int errorNumber; // what the system then says

    std::function<std::shared_ptr<void> (const juce::File& folder)> make;
};

inline void PrintTo (const WriteFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

inline const WriteFailure kWriteFailures[] = {
    // Sixteen bytes free: every file of the library is longer.
    {"DiskFull", EFBIG, [] (const juce::File&) { return std::make_shared<FullDisk> (16); }},
    {"ReadOnlyFolder", EACCES,
     [] (const juce::File& folder)
     {
         auto readOnly = std::make_shared<ReadOnlyFolder> (folder);
         EXPECT_TRUE (readOnly->holds());
         return readOnly;
     }},
};
