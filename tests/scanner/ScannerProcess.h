#pragma once

#include <juce_core/juce_core.h>

/** One run of the built KorvaneScanner as a child process, started with juce::ChildProcess
    and standard output captured, the way the library's scan starts it. */
struct ScannerRun
{
    /** The child was started. */
    bool started = false;

    /** The child ended by itself within the wait; false means it was killed. */
    bool endedByItself = false;

    /** The exit code as juce::ChildProcess reports it. */
    juce::uint32 exitCode = 0;

    /** Every byte the child wrote to its standard output. */
    juce::MemoryBlock output;

    juce::String outputText() const { return output.toString(); }

    bool outputIsEmpty() const { return output.isEmpty(); }
};

/** Runs the scanner with these arguments (the program's path is put in front). A child still
    running after maxWaitMs is killed, so that a hanging plug-in cannot hang the tests. */
ScannerRun runScanner (const juce::StringArray& arguments, int maxWaitMs = 60000);

/** How a process ended, as the operating system reports it to its parent. */
struct ProcessEnd
{
    bool started = false;
    bool exited = false;
    int exitStatus = -1;
    bool killedBySignal = false;
    int signal = 0;
    juce::MemoryBlock output;
};

/** Runs the scanner and waits for it without juce::ChildProcess, whose exit code cannot tell a
    signal from a clean exit. The caller must know that the child will end by itself. */
ProcessEnd runScannerAndWait (const juce::StringArray& arguments);
