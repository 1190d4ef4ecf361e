#pragma once

#include "library/PluginBinaryFile.h"
#include "text/FileBytes.h"

#include <juce_core/juce_core.h>

#include <map>

/** The binaries of the plug-in bundles that a scan's child opened, and whose plug-in classes it
    created, with success, kept in "scanned_binaries.txt" beside the library's other files: the
    bundles whose code may be loaded into this process without being examined again, as long as
    their binary is still that very file.

    One line per bundle, in ascending path order: the bundle's canonical path (CanonicalPath), a
    TAB, the binary's size in bytes, a TAB, its modification time in milliseconds since 1970, a
    TAB, then its device, inode and change time in nanoseconds since 1970 joined by ":", "\r\n".
    Earlier versions wrote the first three fields only, also for bundles whose types the child
    read from a module information file without opening the binary: such a line is read and
    kept, but vouches for nothing. A bundle without a line is simply not known here.

    record is called from a scan's workers; everything else from one thread at a time.
*/
class ScannedBinaries
{
public:
    enum class Comparison
    {
        unknown,   // no record of the bundle that vouches for a binary, or nothing to compare now
        unchanged, // the binary is the one the scan's child opened
        changed,   // the binary differs from the one the scan's child opened
    };

    explicit ScannedBinaries (juce::File fileToUse);

    /** Records that a child opened the bundle's binary, which had this fingerprint before the
        child started and after it ended. Thread-safe. */
    void record (const juce::String& bundlePath, const PluginBinaryFile::Fingerprint& binary);

    void clear();
    void load();
    /** False, with the reason in `error`, when the file was not written. */
    bool save (juce::String& error) const;

    /** The bundle's binary now against the one recorded for the bundle, by canonical path. */
    Comparison compare (const juce::String& bundlePath) const;

    const juce::File file;

private:
    struct Entry
    {
        PluginBinaryFile::Fingerprint binary;
        bool identified = false; // false for a line of an earlier version, without device and inode
    };

    FileBytes::Status readLines (juce::StringArray& lines) const;

    mutable juce::CriticalSection lock;
    std::map<juce::String, Entry> entries; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ScannedBinaries)
};
