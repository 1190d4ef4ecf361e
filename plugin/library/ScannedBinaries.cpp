/*
 * Keeps passed examinations in memory as two maps, the current entries and the file's last known
 * contents, whose difference is what is still to be written. load sets both from the file, while
 * record and clear change only the first. save takes the library's lock, reads the file again,
 * applies the difference to what it finds, writes the result and makes both maps equal. compare
 * answers from memory without reading the record file again.
 */
#include "library/ScannedBinaries.h"

#include "library/CanonicalPath.h"
#include "library/LibraryLimits.h"
#include "text/FileUpdateLock.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/Utf8Text.h"

ScannedBinaries::ScannedBinaries (juce::File fileToUse, juce::File libraryFile)
    : file (std::move (fileToUse))
    , lockedWith (std::move (libraryFile))
{
}

void ScannedBinaries::record (const juce::String& bundlePath, const PluginBinaryFile::Fingerprint& binary)
{
    if (!juce::File::isAbsolutePath (bundlePath))
        return;

    const auto path = CanonicalPath::of (bundlePath);
    const juce::ScopedLock sl (lock);
    entries[path] = ExaminationVerdicts::pass (binary);
}

void ScannedBinaries::clear()
{
    const juce::ScopedLock sl (lock);
    // onDisk stays as it was, so the next save sees its entries as removed and takes them out of
    // the file.
    entries.clear();
}

FileBytes::Status ScannedBinaries::readFile (Entries& read) const
{
    juce::StringArray lines;
    const auto status = Utf8Text::readLines (file, LibraryLimits::maxLibraryBytes, LibraryLimits::maxListLines,
                                             LibraryLimits::maxLineBytes, lines);
    read = ExaminationVerdicts::parse (ExaminationVerdicts::Kind::passes, lines);
    return status;
}

void ScannedBinaries::load()
{
    Entries read;
    readFile (read);
    reset (read);
}

bool ScannedBinaries::writeFile (const Entries& toWrite, juce::String& error) const
{
    // What stands there unreadable is not ours to replace.
    if (Entries ignored;
        readFile (ignored) == FileBytes::Status::unreadable && UnreadableFile::keepAside (file) == juce::File())
    {
        error = file.getFullPathName() + ": Korvane could not read this file and will not write over it";
        return false;
    }

    const auto text = ExaminationVerdicts::text (ExaminationVerdicts::Kind::passes, toWrite);
    file.getParentDirectory().createDirectory();
    return FileWriter::writeBytes (file, text.getData(), text.getSize(), error);
}

bool ScannedBinaries::save (juce::String& error)
{
    file.getParentDirectory().createDirectory();
    const FileUpdateLock fileLock (lockedWith);

    if (!fileLock.isHeld())
    {
        error = fileLock.error;
        return false;
    }

    Entries now;
    readFile (now);

    {
        const juce::ScopedLock sl (lock);
        // With onDisk {A}, entries {A, B} and a file that now holds {A, C}, the result is {A, B,
        // C}: B is added from here and C is kept.
        ExaminationVerdicts::applyChanges (onDisk, entries, now);
    }

    // A failed write leaves both maps untouched, so a later save applies the same changes again.
    if (!writeFile (now, error))
        return false;

    reset (now);
    return true;
}

ScannedBinaries::Comparison ScannedBinaries::compare (const juce::String& bundlePath) const
{
    if (!juce::File::isAbsolutePath (bundlePath))
        return Comparison::unknown;

    const auto path = CanonicalPath::of (bundlePath);
    ExaminationVerdicts::Entry recorded;

    {
        const juce::ScopedLock sl (lock);
        const auto entry = entries.find (path);

        if (entry == entries.end())
            return Comparison::unknown;

        // Copied so that the comparison runs outside the lock and does not hold up a record on
        // another thread.
        recorded = entry->second;
    }

    return ExaminationVerdicts::comparePass (path, recorded);
}

ScannedBinaries::Entries ScannedBinaries::entriesNow() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

void ScannedBinaries::reset (const Entries& toTake)
{
    const juce::ScopedLock sl (lock);
    entries = onDisk = toTake;
}
