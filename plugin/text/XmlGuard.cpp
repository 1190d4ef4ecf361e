#include "text/XmlGuard.h"

#include "text/Utf8Text.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
using Byte = juce::uint8;

/** JUCE's parser skips these between tags; it also skips white space beyond ASCII, which the
    scan never lets through where it would matter. */
bool isSpace (Byte c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

/** The ASCII characters JUCE's parser takes into a tag or attribute name. It also takes
    letters and digits beyond ASCII, which our names never contain; the scan refuses them where
    a name ends, so that it never ends a name where JUCE would not. */
bool isNameByte (Byte c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool isDigit (Byte c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (Byte c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Byte lowerCase (Byte c) noexcept
{
    return c >= 'A' && c <= 'Z' ? (Byte) (c + ('a' - 'A')) : c;
}

/** Where `text` next occurs from `from` on, or nullptr. */
const Byte* find (const Byte* from, const Byte* end, const char* text) noexcept
{
    const auto length = (std::ptrdiff_t) std::strlen (text);

    for (auto* p = from; end - p >= length; ++p)
    {
        p = static_cast<const Byte*> (std::memchr (p, text[0], (size_t) (end - p)));

        if (p == nullptr || end - p < length)
            return nullptr;

        if (std::memcmp (p, text, (size_t) length) == 0)
            return p;
    }

    return nullptr;
}

bool startsWith (const Byte* p, const Byte* end, const char* text) noexcept
{
    const auto length = std::strlen (text);
    return end - p >= (std::ptrdiff_t) length && std::memcmp (p, text, length) == 0;
}

/** What an "&" starts, read from the byte after it. JUCE reads the five named references (in
    any letter case) and numeric ones as one character each. Anything else it looks up in the
    document type, or takes up to the next ";" wherever that is (across quotes and tags), and
    may even parse what it took as elements: so anything else is refused. */
struct Reference
{
    enum class Kind
    {
        complete,
        cutShort, // the text ends inside what would have been a reference
        foreign
    };

    Kind kind = Kind::foreign;
    size_t length = 0; // with the ";"
};

Reference readReference (const Byte* p, const Byte* end) noexcept
{
    const auto available = (size_t) (end - p);

    for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
    {
        const auto length = std::strlen (name);
        const auto compared = juce::jmin (length, available);
        bool same = true;

        for (size_t i = 0; i < compared && same; ++i)
            same = lowerCase (p[i]) == (Byte) name[i];

        if (same)
            return {compared == length ? Reference::Kind::complete : Reference::Kind::cutShort, length};
    }

    if (available == 0)
        return {Reference::Kind::cutShort, 0};

    if (p[0] != '#')
        return {};

    auto* q = p + 1;
    const bool hex = q < end && (*q == 'x' || *q == 'X');

    if (hex)
        ++q;

    // JUCE gives up after these many digits, and reads on past the reference when one is not
    // a digit.
    const std::ptrdiff_t maxDigits = hex ? 8 : 12;
    auto* digits = q;

    while (q < end && q - digits < maxDigits && (hex ? isHexDigit (*q) : isDigit (*q)))
        ++q;

    if (q == end)
        return {Reference::Kind::cutShort, 0};

    if (q == digits || *q != ';')
        return {};

    return {Reference::Kind::complete, (size_t) (q - p) + 1};
}

/** The different names a document uses: JUCE pools each of them for the whole process. */
class NameSet
{
public:
    explicit NameSet (int maxNamesToAllow)
        : maxNames ((size_t) juce::jmax (0, maxNamesToAllow))
    {
    }

    /** False when the name would be one more than the limit allows. */
    bool add (const Byte* start, const Byte* end)
    {
        const std::string_view name (reinterpret_cast<const char*> (start), (size_t) (end - start));

        if (names.count (name) != 0)
            return true;

        if (names.size() >= maxNames)
            return false;

        names.insert (name);
        return true;
    }

private:
    const size_t maxNames;
    std::unordered_set<std::string_view> names;
};

/** Follows JUCE's parser through the text, counting what costs it. Text between tags has no
    structure, so the scan only has to agree with JUCE on where tags, attribute values,
    references, comments and processing instructions begin and end; wherever JUCE's reading
    would depend on something our writers never write, the document is refused. */
class DocumentScan
{
public:
    DocumentScan (const Byte* textStart, const Byte* textEnd, const XmlGuard::Limits& limitsToKeep)
        : p (textStart)
        , end (textEnd)
        , limits (limitsToKeep)
        , names (limitsToKeep.maxNames)
    {
    }

    /** True when JUCE may read the text. */
    bool run()
    {
        while (p < end)
        {
            auto verdict = Verdict::carryOn;

            if (*p == '<')
            {
                verdict = readMarkup();
            }
            else if (depth == 0)
            {
                // Before its root JUCE takes white space, comments and processing instructions
                // only; anything else there makes no document.
                if (!isSpace (*p))
                    return false;

                ++p;
            }
            else if (*p == '&')
            {
                verdict = skipReference (false);
            }
            else
            {
                ++p;
            }

            if (verdict != Verdict::carryOn)
                return verdict == Verdict::accept;
        }

        return true;
    }

private:
    enum class Verdict
    {
        carryOn,
        accept, // JUCE reads nothing after this point
        refuse
    };

    /** At a "<" outside any tag. */
    Verdict readMarkup()
    {
        if (startsWith (p, end, "<!--"))
            return skipPast (p + 4, "-->");

        if (startsWith (p, end, "<?"))
            return skipPast (p + 2, "?>");

        // Document types, entity declarations, CDATA.
        if (startsWith (p, end, "<!"))
            return Verdict::refuse;

        if (startsWith (p, end, "</"))
        {
            // JUCE closes whichever element is open, whatever the tag says, and reads no
            // further once the root is closed.
            if (depth == 0)
                return Verdict::refuse;

            if (--depth == 0)
                return Verdict::accept;

            return skipPast (p + 2, ">");
        }

        return readElement();
    }

    Verdict skipPast (const Byte* from, const char* terminator)
    {
        auto* found = find (from, end, terminator);

        // JUCE runs out of text there.
        if (found == nullptr)
            return Verdict::accept;

        p = found + std::strlen (terminator);
        return Verdict::carryOn;
    }

    /** At the "<" of a start tag. */
    Verdict readElement()
    {
        ++p;

        if (p == end)
            return Verdict::accept;

        if (!isNameByte (*p) || ++elements > limits.maxElements)
            return Verdict::refuse;

        if (const auto verdict = readName(); verdict != Verdict::carryOn)
            return verdict;

        for (int attributes = 0;;)
        {
            skipSpaces();

            if (p == end)
                return Verdict::accept;

            if (*p == '>')
            {
                ++p;
                return ++depth > limits.maxDepth ? Verdict::refuse : Verdict::carryOn;
            }

            if (*p == '/')
            {
                if (p + 1 == end)
                    return Verdict::accept;

                if (p[1] != '>')
                    return Verdict::refuse;

                p += 2;

                // A root that closes itself is all JUCE reads.
                return depth == 0 ? Verdict::accept : Verdict::carryOn;
            }

            if (!isNameByte (*p) || ++attributes > limits.maxAttributesPerElement)
                return Verdict::refuse;

            if (const auto verdict = readAttribute(); verdict != Verdict::carryOn)
                return verdict;
        }
    }

    /** At the first character of a tag or attribute name. */
    Verdict readName()
    {
        auto* start = p;

        while (p < end && isNameByte (*p))
            ++p;

        if (p < end && *p >= 0x80)
            return Verdict::refuse;

        return names.add (start, p) ? Verdict::carryOn : Verdict::refuse;
    }

    /** At the first character of an attribute's name. */
    Verdict readAttribute()
    {
        if (const auto verdict = readName(); verdict != Verdict::carryOn)
            return verdict;

        skipSpaces();

        if (p == end)
            return Verdict::accept;

        if (*p != '=')
            return Verdict::refuse;

        ++p;
        skipSpaces();

        if (p == end)
            return Verdict::accept;

        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return Verdict::refuse;

        ++p;

        while (p < end)
        {
            if (*p == quote)
            {
                ++p;
                return Verdict::carryOn;
            }

            // Our writers always escape it; unescaped, it could only make a reader unsure
            // where the tag ends.
            if (*p == '<')
                return Verdict::refuse;

            if (*p == '&')
            {
                if (const auto verdict = skipReference (true); verdict != Verdict::carryOn)
                    return verdict;

                continue;
            }

            ++p;
        }

        return Verdict::accept;
    }

    /** At an "&"; `inValue` when it is inside an attribute value. */
    Verdict skipReference (bool inValue)
    {
        const auto reference = readReference (p + 1, end);

        if (reference.kind == Reference::Kind::cutShort)
            return Verdict::accept;

        if (reference.kind == Reference::Kind::foreign)
            return Verdict::refuse;

        if (inValue)
        {
            entityCopyBytes += 1 + reference.length;

            if (entityCopyBytes > limits.maxEntityCopyBytes)
                return Verdict::refuse;
        }

        p += 1 + reference.length;
        return Verdict::carryOn;
    }

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    const Byte* p;
    const Byte* const end;
    const XmlGuard::Limits& limits;
    NameSet names;
    int depth = 0;
    int elements = 0;
    size_t entityCopyBytes = 0;
};
} // namespace

bool XmlGuard::accepts (const void* data, size_t numBytes, const Limits& limits)
{
    if (numBytes > limits.maxBytes || !Utf8Text::isWellFormed (data, numBytes))
        return false;

    if (numBytes == 0)
        return true;

    auto* text = static_cast<const Byte*> (data);

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        numBytes -= 3;
    }

    // JUCE's text ends at the first zero byte.
    auto* end = static_cast<const Byte*> (std::memchr (text, 0, numBytes));

    return DocumentScan (text, end != nullptr ? end : text + numBytes, limits).run();
}

bool XmlGuard::acceptsFramed (const void* data, int sizeInBytes, const Limits& limits)
{
    // The same tests, in the same order, as JUCE's reader makes.
    constexpr juce::uint32 kMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kMagic)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    return accepts (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, length), limits);
}

std::optional<juce::String> XmlGuard::fromBytes (const void* data, size_t numBytes, const Limits& limits)
{
    if (!accepts (data, numBytes, limits))
        return std::nullopt;

    return Utf8Text::fromBytes (data, numBytes);
}

FileBytes::Beginning XmlGuard::canBeginDocument (const void* data, size_t numBytes)
{
    static constexpr Byte kByteOrderMark[] = {0xef, 0xbb, 0xbf};
    auto* bytes = static_cast<const Byte*> (data);
    size_t at = 0;

    if (std::memcmp (bytes, kByteOrderMark, juce::jmin (numBytes, sizeof (kByteOrderMark))) == 0)
    {
        if (numBytes < sizeof (kByteOrderMark))
            return FileBytes::Beginning::undecided;

        at = sizeof (kByteOrderMark);
    }

    while (at < numBytes && isSpace (bytes[at]))
        ++at;

    if (at == numBytes)
        return FileBytes::Beginning::undecided;

    return bytes[at] == '<' ? FileBytes::Beginning::possible : FileBytes::Beginning::impossible;
}

std::optional<juce::String> XmlGuard::readFile (const juce::File& file, const Limits& limits, FileBytes::Status* status)
{
    // Only white space can put the decision off, and it is looked at once: the check goes on
    // from where it stopped.
    size_t looked = 0;
    const auto check = [&looked] (const juce::uint8* bytes, size_t numBytes)
    {
        const auto from = looked;
        looked = numBytes;

        // A byte-order mark may still be coming while fewer bytes than it has were looked at.
        if (from < 3)
            return canBeginDocument (bytes, numBytes);

        for (auto at = from; at < numBytes; ++at)
            if (!isSpace (bytes[at]))
                return bytes[at] == '<' ? FileBytes::Beginning::possible : FileBytes::Beginning::impossible;

        return FileBytes::Beginning::undecided;
    };

    auto result = FileBytes::read (file, limits.maxBytes, check);
    std::optional<juce::String> text;

    if (result.wasRead())
        text = fromBytes (result.bytes.getData(), result.bytes.getSize(), limits);

    if (status != nullptr)
        *status = result.wasRead() && !text.has_value() ? FileBytes::Status::unreadable : result.status;

    return text;
}
