#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The file of a plug-in bundle that the system's loader maps into a process, looked at before
    anything loads it.

    The loader trusts that file: a FIFO in its place blocks it for ever, and a library cut short
    (an interrupted install) makes it map segments the file does not hold, which kills the
    process with SIGBUS when they are touched. What can be seen without loading it is seen here,
    without waiting and within a bounded read. Needs only JUCE's core, so that the scanner
    program can ask the same questions before it loads a plug-in.
*/
class PluginBinaryFile
{
public:
    /** What a scan records of a binary to tell later whether it has changed since. */
    struct Fingerprint
    {
        juce::int64 size = 0;
        juce::int64 modifiedMs = 0;

        bool operator== (const Fingerprint& other) const noexcept
        {
            return size == other.size && modifiedMs == other.modifiedMs;
        }

        bool operator!= (const Fingerprint& other) const noexcept { return !operator== (other); }
    };

    /** The binary JUCE's VST3 format loads for a bundle: on Linux the shared library in
        Contents/<machine>-linux named after the bundle, on macOS the executable in
        Contents/MacOS named after it. */
    static juce::File binaryOf (const juce::File& bundle);

    /** Why the binary must not be loaded into a process, or empty when nothing that can be seen
        without loading it speaks against it. Refused: anything but a regular file (reached
        through links), a file that cannot be opened, and on ELF systems a file that is not a
        shared library of this machine or whose program headers or segments lie beyond its end.
        A binary that does not exist is left to the loader, which fails on it by itself. Never
        blocks on what the file is. */
    static juce::String refusalReason (const juce::File& binary);

    /** Size and modification time of the binary; nothing when it is not a regular file. */
    static std::optional<Fingerprint> fingerprintOf (const juce::File& binary);
};
