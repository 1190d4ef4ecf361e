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
    /** What tells one binary from another: which file it is (device and inode), its size, and
        when its content and its inode last changed. A binary rewritten in place, replaced by
        another file, or reached through a link that now leads elsewhere differs in one of them;
        the change time cannot be set back by anyone. */
    struct Fingerprint
    {
        juce::int64 size = 0;
        juce::int64 modifiedMs = 0;
        juce::uint64 device = 0;
        juce::uint64 inode = 0;
        juce::int64 changedNs = 0;

        bool operator== (const Fingerprint& other) const noexcept
        {
            return size == other.size && modifiedMs == other.modifiedMs && device == other.device &&
                   inode == other.inode && changedNs == other.changedNs;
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

    /** The binary's fingerprint (through links); nothing when it is not a regular file. */
    static std::optional<Fingerprint> fingerprintOf (const juce::File& binary);
};
