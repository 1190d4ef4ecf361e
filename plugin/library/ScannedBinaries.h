#pragma once

#include "library/ExaminationVerdicts.h"
#include "text/FileBytes.h"

#include <juce_core/juce_core.h>

/** The binaries of the plug-in bundles that a scanner child opened, and whose plug-in classes it
    created, with success, kept in "scanned_binaries.txt" beside the library's other files: the
    bundles whose code may be loaded into this process without being examined again, as long as
    their binary is still that very file. The lines, and what counts as that very file, are
    ExaminationVerdicts'; bundles are recorded by their canonical path (CanonicalPath). A bundle
    without a line is simply not known here.

    The file is written under the library's lock (FileUpdateLock on the library file given), as
    what it holds then with this record's changes since it was last read or written applied:
    what another program recorded meanwhile stays.

    record is called from any thread; everything else from one thread at a time.
*/
class ScannedBinaries
{
public:
    using Comparison = ExaminationVerdicts::Comparison;
    using Entries = ExaminationVerdicts::Entries;

    /** fileToUse: the record; libraryFile: the file whose lock guards the library's files. */
    ScannedBinaries (juce::File fileToUse, juce::File libraryFile);

    /** Records that a child opened the bundle's binary, which had this fingerprint before the
        child started and after it ended. Thread-safe. */
    void record (const juce::String& bundlePath, const PluginBinaryFile::Fingerprint& binary);

    void clear();
    void load();

    /** Applies what was recorded or cleared here since the file was last read or written to
        what it holds now, under the library's lock. False, with the reason in `error`, when the
        file was not written. */
    bool save (juce::String& error);

    /** The bundle's binary now against the one recorded for the bundle, by canonical path. */
    Comparison compare (const juce::String& bundlePath) const;

    /** The entries as they are here. */
    Entries entriesNow() const;

    /** What the file holds now; an unreadable file gives none. For a holder of the library's lock. */
    FileBytes::Status readFile (Entries& entries) const;

    /** Writes the file whole; one that stands there unreadable is kept aside first, or, when it
        cannot be, not written over. For a holder of the library's lock. */
    bool writeFile (const Entries& entries, juce::String& error) const;

    /** Takes these entries as what the file holds. */
    void reset (const Entries& entries);

    const juce::File file;
    const juce::File lockedWith;

private:
    mutable juce::CriticalSection lock;
    Entries entries; // guarded by lock
    Entries onDisk;  // what the file held when it was last read or written here; guarded by lock

    JUCE_DECLARE_NON_COPYABLE (ScannedBinaries)
};
