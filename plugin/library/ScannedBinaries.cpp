#include "library/ScannedBinaries.h"

#include "library/CanonicalPath.h"
#include "library/LibraryLimits.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/Utf8Text.h"

#include <limits>

namespace
{
/** A decimal number of digits only, up to the largest the field can hold. */
std::optional<juce::uint64> plainNumber (const juce::String& text, juce::uint64 largest)
{
    if (text.isEmpty() || text.length() > 20 || !text.containsOnly ("0123456789"))
        return std::nullopt;

    juce::uint64 value = 0;

    for (auto character : text)
    {
        const auto digit = (juce::uint64) (character - '0');

        if (value > (largest - digit) / 10)
            return std::nullopt;

        value = value * 10 + digit;
    }

    return value;
}

constexpr auto kLargestSigned = (juce::uint64) std::numeric_limits<juce::int64>::max();
constexpr auto kLargestUnsigned = std::numeric_limits<juce::uint64>::max();

std::optional<juce::int64> signedNumber (const juce::String& text)
{
    const auto value = plainNumber (text, kLargestSigned);
    return value.has_value() ? std::optional<juce::int64> ((juce::int64) *value) : std::nullopt;
}

/** Device, inode and change time, as the last field of a line holds them. */
bool readIdentity (const juce::String& field, PluginBinaryFile::Fingerprint& binary)
{
    const auto parts = juce::StringArray::fromTokens (field, ":", "");

    if (parts.size() != 3)
        return false;

    const auto device = plainNumber (parts[0], kLargestUnsigned);
    const auto inode = plainNumber (parts[1], kLargestUnsigned);
    const auto changed = signedNumber (parts[2]);

    if (!device.has_value() || !inode.has_value() || !changed.has_value())
        return false;

    binary.device = *device;
    binary.inode = *inode;
    binary.changedNs = *changed;
    return true;
}
} // namespace

ScannedBinaries::ScannedBinaries (juce::File fileToUse)
    : file (std::move (fileToUse))
{
}

void ScannedBinaries::record (const juce::String& bundlePath, const PluginBinaryFile::Fingerprint& binary)
{
    if (!juce::File::isAbsolutePath (bundlePath))
        return;

    const auto path = CanonicalPath::of (bundlePath);
    const juce::ScopedLock sl (lock);
    entries[path] = {binary, true};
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
        // The fields are taken from the end: a path may hold a TAB. An identity field ends a line
        // of this version; an earlier version's line ends with the modification time.
        auto rest = line.trimEnd();
        Entry entry;
        const auto lastTab = rest.lastIndexOfChar ('\t');

        if (lastTab > 0 && readIdentity (rest.substring (lastTab + 1), entry.binary))
        {
            entry.identified = true;
            rest = rest.substring (0, lastTab);
        }

        const auto timeTab = rest.lastIndexOfChar ('\t');
        const auto sizeTab = timeTab > 0 ? rest.substring (0, timeTab).lastIndexOfChar ('\t') : -1;

        if (sizeTab <= 0)
            continue;

        const auto path = rest.substring (0, sizeTab);
        const auto size = signedNumber (rest.substring (sizeTab + 1, timeTab));
        const auto modified = signedNumber (rest.substring (timeTab + 1));

        if (!size.has_value() || !modified.has_value() || !juce::File::isAbsolutePath (path))
            continue;

        entry.binary.size = *size;
        entry.binary.modifiedMs = *modified;
        entries[path] = entry;
    }
}

bool ScannedBinaries::save (juce::String& error) const
{
    juce::String text;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& [path, entry] : entries)
        {
            text << path << "\t" << juce::String (entry.binary.size) << "\t" << juce::String (entry.binary.modifiedMs);

            if (entry.identified)
                text << "\t" << juce::String (entry.binary.device) << ":" << juce::String (entry.binary.inode) << ":"
                     << juce::String (entry.binary.changedNs);

            text << "\n";
        }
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
    if (!juce::File::isAbsolutePath (bundlePath))
        return Comparison::unknown;

    const auto path = CanonicalPath::of (bundlePath);
    Entry recorded;

    {
        const juce::ScopedLock sl (lock);
        const auto entry = entries.find (path);

        if (entry == entries.end())
            return Comparison::unknown;

        recorded = entry->second;
    }

    // A line of an earlier version may stand for a binary no child ever opened.
    if (!recorded.identified)
        return Comparison::unknown;

    const auto now = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (path)));

    if (!now.has_value())
        return Comparison::unknown;

    return *now == recorded.binary ? Comparison::unchanged : Comparison::changed;
}
