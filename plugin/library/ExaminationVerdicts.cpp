#include "library/ExaminationVerdicts.h"

#include "library/CanonicalPath.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace
{
using Fingerprint = PluginBinaryFile::Fingerprint;

constexpr auto kLargestSigned = (juce::uint64) std::numeric_limits<juce::int64>::max();
constexpr auto kLargestUnsigned = std::numeric_limits<juce::uint64>::max();
const char* const kNoBinary = "-";

/** The characters a path is written with a backslash and a letter for, as a line cannot hold
    them (a blank only at either end of the path, which readers trim). */
const std::pair<juce::juce_wchar, char> kEscapes[] = {
    {'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}, {' ', 's'},
};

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

/** A time, which lies before 1970 on a file whose times were set so. */
std::optional<juce::int64> signedNumber (const juce::String& text)
{
    const bool negative = text.startsWithChar ('-');
    const auto value = plainNumber (negative ? text.substring (1) : text, kLargestSigned);

    if (!value.has_value())
        return std::nullopt;

    return negative ? -(juce::int64) *value : (juce::int64) *value;
}

std::optional<juce::int64> sizeNumber (const juce::String& text)
{
    const auto value = plainNumber (text, kLargestSigned);
    return value.has_value() ? std::optional<juce::int64> ((juce::int64) *value) : std::nullopt;
}

/** Device, inode and change time, as one field holds them. */
bool readIdentity (const juce::String& field, Fingerprint& binary)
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

/** Size, modification time and identity, as three fields hold them. */
std::optional<Fingerprint> readBinary (const juce::String& size, const juce::String& modified,
                                       const juce::String& identity)
{
    Fingerprint binary;
    const auto sizeRead = sizeNumber (size);
    const auto modifiedRead = signedNumber (modified);

    if (!sizeRead.has_value() || !modifiedRead.has_value() || !readIdentity (identity, binary))
        return std::nullopt;

    binary.size = *sizeRead;
    binary.modifiedMs = *modifiedRead;
    return binary;
}

void writeBinary (juce::MemoryOutputStream& out, const Fingerprint& binary, bool identified)
{
    out << juce::String (binary.size) << "\t" << juce::String (binary.modifiedMs);

    if (identified)
        out << "\t" << juce::String (binary.device) << ":" << juce::String (binary.inode) << ":"
            << juce::String (binary.changedNs);
}

/** The file or folder a failure names; nothing for an Audio Unit identifier. */
juce::File fileNamedBy (const juce::String& fileOrIdentifier)
{
    return juce::File::isAbsolutePath (fileOrIdentifier) ? juce::File (fileOrIdentifier) : juce::File();
}

/** Blanks around a crash list's path, which earlier versions read trimmed. */
juce::String withoutBlanksAround (const juce::String& text)
{
    int start = 0;
    int end = text.length();

    while (start < end && text[start] == ' ')
        ++start;

    while (end > start && text[end - 1] == ' ')
        --end;

    return text.substring (start, end);
}

/** A scan record line: the fields are taken from the end, since an earlier version's path may
    hold a TAB. */
std::optional<std::pair<juce::String, ExaminationVerdicts::Entry>> parsePass (const juce::String& line)
{
    auto rest = line.trimEnd();
    ExaminationVerdicts::Entry entry;
    Fingerprint binary;
    const auto lastTab = rest.lastIndexOfChar ('\t');

    if (lastTab > 0 && readIdentity (rest.substring (lastTab + 1), binary))
    {
        entry.identified = true;
        rest = rest.substring (0, lastTab);
    }

    const auto timeTab = rest.lastIndexOfChar ('\t');
    const auto sizeTab = timeTab > 0 ? rest.substring (0, timeTab).lastIndexOfChar ('\t') : -1;

    if (sizeTab <= 0)
        return std::nullopt;

    const auto path = ExaminationVerdicts::unescapePath (rest.substring (0, sizeTab));
    const auto size = sizeNumber (rest.substring (sizeTab + 1, timeTab));
    const auto modified = signedNumber (rest.substring (timeTab + 1));

    if (!path.has_value() || !size.has_value() || !modified.has_value() || !juce::File::isAbsolutePath (*path))
        return std::nullopt;

    binary.size = *size;
    binary.modifiedMs = *modified;
    entry.binary = binary;
    return std::make_pair (*path, entry);
}

/** A crash list line: the path ends at the first TAB, as earlier versions had it. */
std::optional<std::pair<juce::String, ExaminationVerdicts::Entry>> parseFailure (const juce::String& line)
{
    const auto tab = line.indexOfChar ('\t');

    if (tab <= 0)
        return std::nullopt;

    const auto path = ExaminationVerdicts::unescapePath (withoutBlanksAround (line.substring (0, tab)));

    if (!path.has_value() || path->isEmpty())
        return std::nullopt;

    const auto rest = line.substring (tab + 1).trim();
    const auto fields = juce::StringArray::fromTokens (rest, "\t", "");
    const auto bundleTime = fields.isEmpty() ? std::nullopt : signedNumber (fields[0]);
    ExaminationVerdicts::Entry entry;

    if (bundleTime.has_value() && fields.size() == 4)
        entry.binary = readBinary (fields[1], fields[2], fields[3]);

    if (bundleTime.has_value() && (entry.binary.has_value() || (fields.size() == 2 && fields[1] == kNoBinary)))
    {
        entry.bundleModifiedMs = *bundleTime;
        entry.identified = true;
        return std::make_pair (*path, entry);
    }

    // An earlier version's line, read as it read it: the leading number, or 0.
    entry.binary.reset();
    entry.bundleModifiedMs = rest.getLargeIntValue();
    return std::make_pair (*path, entry);
}
} // namespace

bool ExaminationVerdicts::Entry::operator== (const Entry& other) const noexcept
{
    return bundleModifiedMs == other.bundleModifiedMs && binary == other.binary && identified == other.identified;
}

std::optional<PluginBinaryFile::Fingerprint> ExaminationVerdicts::binaryNow (const juce::String& bundlePath)
{
    if (!juce::File::isAbsolutePath (bundlePath))
        return std::nullopt;

    return PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (bundlePath)));
}

ExaminationVerdicts::Entry ExaminationVerdicts::pass (const PluginBinaryFile::Fingerprint& binary)
{
    Entry entry;
    entry.binary = binary;
    entry.identified = true;
    return entry;
}

ExaminationVerdicts::Entry ExaminationVerdicts::failure (const juce::String& fileOrIdentifier,
                                                         const std::optional<PluginBinaryFile::Fingerprint>& binary)
{
    const auto file = fileNamedBy (fileOrIdentifier);

    Entry entry;
    entry.bundleModifiedMs = file.exists() ? file.getLastModificationTime().toMilliseconds() : 0;
    entry.binary = binary;
    entry.identified = true;
    return entry;
}

ExaminationVerdicts::Comparison ExaminationVerdicts::comparePass (const juce::String& bundlePath, const Entry& entry)
{
    // An earlier version's line may stand for a binary no child ever opened.
    if (!entry.identified || !entry.binary.has_value())
        return Comparison::unknown;

    const auto now = binaryNow (bundlePath);

    if (!now.has_value())
        return Comparison::unknown;

    return *now == *entry.binary ? Comparison::unchanged : Comparison::changed;
}

bool ExaminationVerdicts::failureStands (const juce::String& fileOrIdentifier, const Entry& entry,
                                         const juce::File& crashList)
{
    const auto file = fileNamedBy (fileOrIdentifier);

    if (!file.exists() || file.getLastModificationTime().toMilliseconds() != entry.bundleModifiedMs)
        return false;

    const auto now = binaryNow (fileOrIdentifier);

    if (entry.identified)
        return now == entry.binary;

    // An earlier version's entry names no binary: the bundle's time misses a binary replaced in
    // place, so one changed after the list was last written is not the one that failed. Change
    // times, to the nanosecond, which no one can set back.
    if (!now.has_value())
        return true;

    const auto list = PluginBinaryFile::fingerprintOf (crashList);
    return list.has_value() && now->changedNs <= list->changedNs;
}

ExaminationVerdicts::Entries::const_iterator ExaminationVerdicts::find (const Entries& entries,
                                                                        const juce::String& fileOrIdentifier)
{
    auto entry = entries.find (fileOrIdentifier);

    // The same bundle under another spelling (a linked folder, "/./", "//") is the same bundle.
    if (entry == entries.end() && juce::File::isAbsolutePath (fileOrIdentifier))
    {
        const auto canonical = CanonicalPath::of (fileOrIdentifier);

        for (entry = entries.begin(); entry != entries.end(); ++entry)
            if (juce::File::isAbsolutePath (entry->first) && CanonicalPath::of (entry->first) == canonical)
                break;
    }

    return entry;
}

void ExaminationVerdicts::eraseAll (Entries& entries, const std::set<juce::String>& filesOrIdentifiers)
{
    if (filesOrIdentifiers.empty())
        return;

    std::set<juce::String> canonical;

    for (const auto& name : filesOrIdentifiers)
        if (juce::File::isAbsolutePath (name))
            canonical.insert (CanonicalPath::of (name));

    for (auto entry = entries.begin(); entry != entries.end();)
    {
        const bool named =
            filesOrIdentifiers.count (entry->first) > 0 ||
            (juce::File::isAbsolutePath (entry->first) && canonical.count (CanonicalPath::of (entry->first)) > 0);
        entry = named ? entries.erase (entry) : std::next (entry);
    }
}

ExaminationVerdicts::Entries ExaminationVerdicts::parse (Kind kind, const juce::StringArray& lines)
{
    Entries entries;

    for (const auto& line : lines)
    {
        const auto read = kind == Kind::passes ? parsePass (line) : parseFailure (line);

        // A later line for the same bundle replaces an earlier one.
        if (read.has_value())
            entries[read->first] = read->second;
    }

    return entries;
}

juce::MemoryBlock ExaminationVerdicts::text (Kind kind, const Entries& entries)
{
    // A stream: appending to a string looks for its end each time.
    juce::MemoryOutputStream out;

    for (const auto& [path, entry] : entries)
    {
        if (kind == Kind::passes)
        {
            if (!entry.binary.has_value())
                continue;

            out << escapePath (path) << "\t";
            writeBinary (out, *entry.binary, entry.identified);
        }
        else
        {
            out << escapePath (path) << "\t" << juce::String (entry.bundleModifiedMs);

            if (entry.identified && entry.binary.has_value())
            {
                out << "\t";
                writeBinary (out, *entry.binary, true);
            }
            else if (entry.identified)
            {
                out << "\t" << kNoBinary;
            }
        }

        out << "\r\n";
    }

    return out.getMemoryBlock();
}

void ExaminationVerdicts::dropWhatNamesNothing (Entries& failures)
{
    for (auto entry = failures.begin(); entry != failures.end();)
        entry = fileNamedBy (entry->first).exists() ? std::next (entry) : failures.erase (entry);
}

void ExaminationVerdicts::applyChanges (const Entries& base, const Entries& changed, Entries& now)
{
    for (const auto& [path, entry] : base)
        if (changed.count (path) == 0)
            now.erase (path);

    for (const auto& [path, entry] : changed)
        if (const auto before = base.find (path); before == base.end() || before->second != entry)
            now[path] = entry;
}

void ExaminationVerdicts::mergeScan (const std::set<juce::String>& examined, const Entries& found, const Entries& base,
                                     bool clearsTheRest, Entries& now)
{
    if (clearsTheRest)
        for (const auto& [path, entry] : base)
            if (const auto current = now.find (path); current != now.end() && current->second == entry)
                now.erase (current);

    eraseAll (now, examined);

    for (const auto& [path, entry] : found)
        now[path] = entry;
}

juce::String ExaminationVerdicts::escapePath (const juce::String& path)
{
    // Most paths need nothing: they are written as they are, as earlier versions wrote them.
    if (!path.containsAnyOf ("\\\t\n\r") && !path.startsWithChar (' ') && !path.endsWithChar (' '))
        return path;

    juce::MemoryOutputStream out;
    const auto last = path.length() - 1;
    int index = 0;

    for (auto character : path)
    {
        const auto escape = std::find_if (std::begin (kEscapes), std::end (kEscapes),
                                          [character] (const auto& known) { return known.first == character; });

        // A blank inside a path stays one; only the reader's trimming would lose one at an end.
        if (escape == std::end (kEscapes) || (character == ' ' && index != 0 && index != last))
            out << juce::String::charToString (character);
        else
            out << "\\" << escape->second;

        ++index;
    }

    return out.toUTF8();
}

std::optional<juce::String> ExaminationVerdicts::unescapePath (const juce::String& field)
{
    if (!field.containsChar ('\\'))
        return field;

    juce::MemoryOutputStream out;

    for (auto character = field.getCharPointer(); !character.isEmpty();)
    {
        const auto current = character.getAndAdvance();

        if (current != '\\')
        {
            out << juce::String::charToString (current);
            continue;
        }

        // A backslash at the end finds the terminator here, which is no escape.
        const auto code = character.getAndAdvance();
        const auto escape =
            std::find_if (std::begin (kEscapes), std::end (kEscapes),
                          [code] (const auto& known) { return (juce::juce_wchar) known.second == code; });

        if (escape == std::end (kEscapes))
            return std::nullopt;

        out << juce::String::charToString (escape->first);
    }

    return out.toUTF8();
}
