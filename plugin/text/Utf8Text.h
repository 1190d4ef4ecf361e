#pragma once

#include "text/FileBytes.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The one gate through which bytes from outside (plug-in state blobs, the library's and the
    preset store's files, the scanner's output) become JUCE text.

    JUCE's strings and XML parser trust their UTF-8: a lead byte makes them step over the
    continuation bytes it announces without looking for the terminator, so text that ends
    inside a multi-byte sequence, or has a stray lead byte near its end, lets them read past
    the end of the buffer. Every reader therefore checks the bytes here first and treats text
    that fails as unreadable.
*/
class Utf8Text
{
public:
    /** True when every byte belongs to a complete UTF-8 sequence of the shortest form, for a
        code point up to U+10FFFF. Encoded surrogates (U+D800 to U+DFFF) pass: JUCE writes
        them itself for the unpaired halves of UTF-16 text, such as a plug-in's name, and they
        are complete sequences. Zero bytes pass; JUCE's text ends at the first one. */
    static bool isWellFormed (const void* data, size_t numBytes) noexcept;

    /** The bytes as text without a leading byte-order mark; nothing when they are not
        well-formed. */
    static std::optional<juce::String> fromBytes (const void* data, size_t numBytes);

    /** Reads the lines of a file ("\n", "\r\n" and "\r" each end a line, as
        juce::StringArray::addLines has it) into `lines` when it is a file (FileBytes) whose
        every line is well-formed and that keeps the bounds of the list it stores: no more bytes,
        lines or bytes in one line than that list can ever need. Anything else is unreadable as
        a whole: a line that is not well-formed can name nothing that JUCE's text holds, but its
        bytes are still the user's, so the file is not one to read in part and write back. */
    static FileBytes::Status readLines (const juce::File& file, size_t maxBytes, int maxLines, size_t maxLineBytes,
                                        juce::StringArray& lines);
};
