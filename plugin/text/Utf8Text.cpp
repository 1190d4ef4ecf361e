#include "text/Utf8Text.h"

namespace
{
bool isContinuation (juce::uint8 byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

/** The length of the sequence that starts at `bytes`, or 0 when none starts there. */
size_t sequenceLength (const juce::uint8* bytes, size_t available) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint8 secondMin = 0x80, secondMax = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;

        // The shortest form only: E0 80..9F would spell what two bytes spell.
        if (lead == 0xe0)
            secondMin = 0xa0;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;

        if (lead == 0xf0)
            secondMin = 0x90;
        else if (lead == 0xf4)
            secondMax = 0x8f; // nothing above U+10FFFF
    }
    else
    {
        // A continuation byte without a lead, an overlong two-byte lead (C0, C1) or F5..FF.
        return 0;
    }

    if (available < length || bytes[1] < secondMin || bytes[1] > secondMax)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (!isContinuation (bytes[i]))
            return 0;

    return length;
}

/** Skips a leading UTF-8 byte-order mark, as JUCE's own file reading does. */
void skipByteOrderMark (const char*& text, size_t& numBytes) noexcept
{
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        numBytes -= 3;
    }
}

std::optional<juce::String> checkedText (const char* text, size_t numBytes)
{
    if (numBytes > (size_t) std::numeric_limits<int>::max() || !Utf8Text::isWellFormed (text, numBytes))
        return std::nullopt;

    // JUCE reads a count of 0 as "up to the terminator".
    if (numBytes == 0)
        return juce::String();

    return juce::String::fromUTF8 (text, (int) numBytes);
}
} // namespace

bool Utf8Text::isWellFormed (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

    if (data == nullptr)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = sequenceLength (bytes + i, numBytes - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

std::optional<juce::String> Utf8Text::fromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return numBytes == 0 ? std::optional<juce::String> (juce::String()) : std::nullopt;

    auto* text = static_cast<const char*> (data);
    skipByteOrderMark (text, numBytes);
    return checkedText (text, numBytes);
}

FileBytes::Status Utf8Text::readLines (const juce::File& file, size_t maxBytes, int maxLines, size_t maxLineBytes,
                                       juce::StringArray& lines)
{
    lines.clear();
    auto result = FileBytes::read (file, maxBytes);

    if (!result.wasRead())
        return result.status;

    const auto* data = static_cast<const char*> (result.bytes.getData());
    auto size = result.bytes.getSize();
    skipByteOrderMark (data, size);

    juce::StringArray read;

    // Line ends are single bytes below 0x80, which no multi-byte sequence contains.
    for (size_t start = 0; start < size;)
    {
        auto end = start;

        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;

        const auto line = end - start <= maxLineBytes ? checkedText (data + start, end - start) : std::nullopt;

        if (!line.has_value() || read.size() >= maxLines)
            return FileBytes::Status::unreadable;

        read.add (*line);

        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;

        start = end + 1;
    }

    lines.swapWith (read);
    return FileBytes::Status::read;
}
