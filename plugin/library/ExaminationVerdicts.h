#pragma once

#include "library/PluginBinaryFile.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <set>

/** What the library remembers of the examinations of plug-in files, and the one rule by which a
    verdict still holds: it belongs to the binary that earned it, and holds while the binary there
    now is that very file (PluginBinaryFile::Fingerprint), however soon after and whatever else
    was written meanwhile. The load check, the scan and their records all go by what is here.

    Two files keep verdicts beside the library, written whole under the library's lock and always
    merged with what they hold at that moment: the scan record "scanned_binaries.txt" (passes: a
    scanner child opened the binary and created its classes) and the crash list
    "scanner_crashed.txt" (failures: the child crashed or hung). One line per bundle, "\r\n", in
    ascending path order: the path, then fields after a TAB each.
    - Scan record: the binary's size in bytes, its modification time in milliseconds since 1970,
      and its device, inode and change time in nanoseconds joined by ":". Earlier versions wrote
      the first two only: such a line is kept but vouches for nothing.
    - Crash list: the bundle's own modification time in milliseconds, then the failed binary as
      the record writes one, or "-" when the bundle had none. Earlier versions wrote the bundle's
      time only, and read a line of this version by it. Such a line holds while the bundle's time
      is the same and its binary has not changed since the list was written, as they had it.
    The path is written so that it reads back as that one path: a backslash, a TAB and the line
    breaks as "\\", "\t", "\n" and "\r", and a blank that begins or ends it as "\s". A line whose
    path holds any other escape, or that does not parse, is left out: it names no bundle.
*/
class ExaminationVerdicts
{
public:
    enum class Kind
    {
        passes,   // the scan record
        failures, // the crash list
    };

    /** One bundle's verdict, as a line holds it. */
    struct Entry
    {
        /** Failures only: the bundle's own modification time (0 for what names nothing on disk). */
        juce::int64 bundleModifiedMs = 0;

        /** The binary that earned the verdict; none for a failure of a bundle without one. An
            earlier version's pass holds its size and modification time only. */
        std::optional<PluginBinaryFile::Fingerprint> binary;

        /** False for a line of an earlier version, which names no binary for sure. */
        bool identified = false;

        bool operator== (const Entry& other) const noexcept;
        bool operator!= (const Entry& other) const noexcept { return !operator== (other); }
    };

    /** Bundle path or identifier -> verdict. */
    using Entries = std::map<juce::String, Entry>;

    enum class Comparison
    {
        unknown,   // nothing that vouches for a binary, or nothing to compare now
        unchanged, // the binary is the one that earned the verdict
        changed,   // the binary differs from the one that earned it
    };

    /** The binary a loader would open for the bundle now; none for an identifier, or when it is
        no regular file. */
    static std::optional<PluginBinaryFile::Fingerprint> binaryNow (const juce::String& bundlePath);

    /** The pass of a binary a child opened with success. */
    static Entry pass (const PluginBinaryFile::Fingerprint& binary);

    /** The failure of the file or identifier whose binary was `binary` when it was examined. */
    static Entry failure (const juce::String& fileOrIdentifier,
                          const std::optional<PluginBinaryFile::Fingerprint>& binary);

    /** Whether a recorded pass stands for the bundle's binary now. */
    static Comparison comparePass (const juce::String& bundlePath, const Entry& entry);

    /** Whether a recorded failure still stands for the file as it is now. crashList: the file
        the entry was read from, which an earlier version's entry is compared with. */
    static bool failureStands (const juce::String& fileOrIdentifier, const Entry& entry, const juce::File& crashList);

    /** The entry of a file or identifier under whichever spelling names the same bundle
        (CanonicalPath); end() when there is none. */
    static Entries::const_iterator find (const Entries& entries, const juce::String& fileOrIdentifier);

    /** Takes out the entries of these files or identifiers, under every spelling of each. */
    static void eraseAll (Entries& entries, const std::set<juce::String>& filesOrIdentifiers);

    /** The entries of a file's lines; lines that do not parse are left out. */
    static Entries parse (Kind kind, const juce::StringArray& lines);

    /** The file's text for these entries. */
    static juce::MemoryBlock text (Kind kind, const Entries& entries);

    /** Takes out the failures of paths and identifiers that name nothing on disk: they can stand
        for nothing, and are not written. */
    static void dropWhatNamesNothing (Entries& failures);

    /** Applies to `now` the changes that `changed` made to `base`: what it added, replaced or
        took out. Every other entry of `now` stays as it is. */
    static void applyChanges (const Entries& base, const Entries& changed, Entries& now);

    /** A scan's verdicts merged into a file's entries as they are now. examined: the files its
        children examined, whose entries found replaces. base: the file's entries when the scan
        began; clearsTheRest: entries still as they were then, of files the scan did not
        examine, go too. An entry someone else wrote meanwhile stays. */
    static void mergeScan (const std::set<juce::String>& examined, const Entries& found, const Entries& base,
                           bool clearsTheRest, Entries& now);

    /** The path as a line holds it, and back; nothing when the field is no path this writes. */
    static juce::String escapePath (const juce::String& path);
    static std::optional<juce::String> unescapePath (const juce::String& field);
};
