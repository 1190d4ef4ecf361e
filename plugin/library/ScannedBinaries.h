#pragma once

#include "library/PluginBinaryFile.h"
#include "text/FileBytes.h"

#include <juce_core/juce_core.h>

#include <map>

/** The binaries of the plug-in bundles a scan examined with success, each with its size and
    modification time then, kept in "scanned_binaries.txt" beside the library's other files: a
    binary that differs from what was recorded has changed since the scan vouched for it.

    One line per bundle, in ascending path order: the bundle's path, a TAB, the binary's size in
    bytes, a TAB, its modification time in milliseconds since 1970, "\r\n". Earlier versions
    wrote no such file; a bundle without a line is simply not known here.

    record is called from a scan's workers; everything else from one thread at a time.
*/
class ScannedBinaries
{
public:
    enum class Comparison
    {
        unknown,   // no record of the bundle, or nothing to compare now
        unchanged, // the binary is the one the scan examined
        changed,   // the binary differs from the one the scan examined
    };

    explicit ScannedBinaries (juce::File fileToUse);

    /** Records the bundle's binary as it is now. Thread-safe. */
    void record (const juce::String& bundlePath);

    void clear();
    void load();
    /** False, with the reason in `error`, when the file was not written. */
    bool save (juce::String& error) const;

    Comparison compare (const juce::String& bundlePath) const;

    const juce::File file;

private:
    FileBytes::Status readLines (juce::StringArray& lines) const;

    mutable juce::CriticalSection lock;
    std::map<juce::String, PluginBinaryFile::Fingerprint> entries; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ScannedBinaries)
};
