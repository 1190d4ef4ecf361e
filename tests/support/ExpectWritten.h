#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Runs a writer that returns whether it wrote, with its reason in a text when it did not, and
    adds a test failure with that reason when it did not. */
template <typename Writer>
void expectWritten (Writer&& write)
{
    juce::String error;
    EXPECT_TRUE (write (error)) << error;
}
