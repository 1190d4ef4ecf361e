#pragma once

#include "library/ScannerChildProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Examines one plug-in file or identifier in a child process running the scanner program,
    so that a plug-in that crashes or hangs while it is loaded cannot take this process down.

    Every call reports exactly one result code through onResult:
    "OK"           the child printed a "PLUGINS" document (the descriptions it held)
    "EMPTY"        the child printed nothing (crashed, hung, or was killed); onCrashed first
    "BAD_OUTPUT"   the output was not XML, had another root element, or passed the size cap
    "START_FAILED" the child could not be started, or its program not run, in three attempts
    "NO_HELPER"    the scanner program was not found
    "CANCELLED"    the scan was cancelled while the child ran, so it was killed unexamined

    Several scan workers call findPluginTypesFor at once; a call changes no member, and no
    child outlives the call that started it. A call lasts at most about the time limit, also
    when a helper process of the plug-in keeps the child's output pipe open. Called on a JUCE
    thread, that thread's exit request cancels the scan like cancel does.
*/
class SubprocessScanner : public juce::KnownPluginList::CustomScanner
{
public:
    /** program: the scanner program to run; when empty, it is looked for beside this
        plug-in (findScannerProgram). timeoutMs: how long a child may run before it is killed. */
    explicit SubprocessScanner (juce::File program = {}, int timeoutMs = 30000);

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;

    /** Kills the children running now and every child a later call would start. */
    void cancel();

    /** The scanner program for a plug-in whose executable is the given file: the one in the
        bundle's Contents/Resources folder, else the one beside the executable; a
        non-existent file when neither exists. */
    static juce::File findScannerProgram (const juce::File& executable);

    /** Why the scanner program cannot examine anything, for the user: it is missing (naming
        where it was looked for), cannot be started, or gives no answer for an item that loads no
        plug-in at all. Empty when it answers; then a failed item is the plug-in's fault. Runs
        one child, bounded by the time limit. */
    juce::String programProblem();

    /** Reads a scanner child's output: true when it is a "PLUGINS" document, whose children
        that describe a plug-in type are appended to results; false, appending nothing, for
        any other output (empty, not UTF-8, not XML, or another root). */
    static bool readDocument (const juce::MemoryBlock& output, juce::OwnedArray<juce::PluginDescription>& results);

    std::function<void (const juce::String& fileOrIdentifier)> onCrashed;
    std::function<void (const juce::String& fileOrIdentifier, const char* resultCode,
                        const juce::OwnedArray<juce::PluginDescription>& found)>
        onResult;

private:
    enum class Run
    {
        answered,    // the child printed a "PLUGINS" document
        silent,      // it printed nothing
        badOutput,   // it printed something else
        startFailed, // it could not be started
        cancelled,   // it was killed for a cancel before it had answered
    };

    juce::File locateProgram() const;
    /** Where the scanner program is looked for, in the words of a message. */
    juce::String placesLookedIn() const;
    Run runChild (const juce::File& scanner, const juce::String& formatName, const juce::String& fileOrIdentifier,
                  juce::OwnedArray<juce::PluginDescription>& results);
    ScannerChildProcess::ReadEnd readOutput (ScannerChildProcess& child, juce::MemoryBlock& output, double deadline);
    void report (const juce::String& fileOrIdentifier, const char* resultCode,
                 const juce::OwnedArray<juce::PluginDescription>& found) const;
    void reportFailure (const juce::String& fileOrIdentifier, const char* resultCode) const;

    const juce::File program;
    const int timeoutMs;
    std::atomic<bool> cancelled{false};

    JUCE_DECLARE_NON_COPYABLE (SubprocessScanner)
};
