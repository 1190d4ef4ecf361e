#include "library/ScannedBinaries.h"

#include "library/LibraryLimits.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/Utf8Text.h"

namespace
{

std::optional<juce::int64> plainNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 18 || !text.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getLargeIntValue();
}
} // namespace

ScannedBinaries::ScannedBinaries (juce::File fileToUse)
    : file (std::move (fileToUse))
{
}

void ScannedBinaries::record (const juce::String& bundlePath)
{
    const auto fingerprint = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (bundlePath)));

    if (!fingerprint.has_value() || !juce::File::isAbsolutePath (bundlePath))
        return;

    const juce::ScopedLock sl (lock);
    entries[bundlePath] = *fingerprint;
}

void ScannedBinaries::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
}

FileBytes::Status ScannedBinaries::readLines (juce::StringArray& lines) const
{
    return Utf8Text::readLines (file, LibraryLimits::maxLibraryBytes, LibraryLimits::maxListLines,
                                LibraryLimits::maxLineBytes, lines);
}

void ScannedBinaries::load()
{
    const juce::ScopedLock sl (lock);
    entries.clear();

    juce::StringArray lines;
    readLines (lines);

    for (auto& line : lines)
    {
        // The numbers are taken from the end: a path may hold a TAB.
        const auto timeTab = line.lastIndexOfChar ('\t');
        const auto sizeTab = timeTab > 0 ? line.substring (0, timeTab).lastIndexOfChar ('\t') : -1;

        if (sizeTab <= 0)
            continue;

        const auto path = line.substring (0, sizeTab);
        const auto size = plainNumber (line.substring (sizeTab + 1, timeTab));
        const auto modified = plainNumber (line.substring (timeTab + 1).trimEnd());

        if (size.has_value() && modified.has_value() && juce::File::isAbsolutePath (path))
            entries[path] = {*size, *modified};
    }
}

bool ScannedBinaries::save (juce::String& error) const
{
    juce::String text;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& [path, fingerprint] : entries)
            text << path << "\t" << juce::String (fingerprint.size) << "\t" << juce::String (fingerprint.modifiedMs)
                 << "\n";
    }

    // Nothing but a scan writes this file, yet what stands there unreadable is not ours to replace.
    juce::StringArray existing;

    if (readLines (existing) == FileBytes::Status::unreadable && UnreadableFile::keepAside (file) == juce::File())
    {
        error = file.getFullPathName() + ": Korvane could not read this file and will not write over it";
        return false;
    }

    // Line ends as every text file of the library has them.
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    file.getParentDirectory().createDirectory();
    return FileWriter::writeBytes (file, bytes.getData(), bytes.getDataSize(), error);
}

ScannedBinaries::Comparison ScannedBinaries::compare (const juce::String& bundlePath) const
{
    PluginBinaryFile::Fingerprint recorded;

    {
        const juce::ScopedLock sl (lock);
        const auto entry = entries.find (bundlePath);

        if (entry == entries.end())
            return Comparison::unknown;

        recorded = entry->second;
    }

    const auto now = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (bundlePath)));

    if (!now.has_value())
        return Comparison::unknown;

    return *now == recorded ? Comparison::unchanged : Comparison::changed;
}
