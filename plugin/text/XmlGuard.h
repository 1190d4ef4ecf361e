#pragma once

#include "text/FileBytes.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The bounds a document from outside must keep before JUCE's XML parser may read it.

    JUCE's parser costs far more than the size of its input on documents that none of our
    formats ever contain: it recurses once per nesting level, so a few thousand levels overflow
    the stack of the thread that reads them (a host may restore on a thread with 512 KB); it
    expands the entities a document type declares, again for every reference; it files every
    tag and attribute name not seen before into JUCE's process-wide string pool, one insertion
    into a sorted array each; and, as released, it copied an attribute value read so far for
    every character reference in it (corrected in this build: see KorvaneJuceFixes.cmake). Each reader therefore passes
   the bytes here first, with the limits of its own format, and treats a refused document exactly as an unreadable one.

    The check is one pass over the bytes, without recursion, so that it is itself safe on a
    small stack and costs as much as reading the bytes once. It follows JUCE's parser where the
    structure is decided and refuses whatever our writers never write and JUCE would read in
    some other way than plain elements: a "<!" that does not open a comment (document types,
    entity declarations, CDATA), an "&" that does not start one of the five named or a numeric
    character reference, a "<" inside an attribute value, a comment or processing instruction
    inside a tag, a malformed tag. Text that ends early is not refused: JUCE stops there too,
    and the reader decides what a cut document is worth, as before.
*/
class XmlGuard
{
public:
    struct Limits
    {
        /** Of the whole text. */
        size_t maxBytes = 0;

        /** Elements in the whole document. */
        int maxElements = 0;

        /** Open elements at any point, the root counting as one. */
        int maxDepth = 64;

        int maxAttributesPerElement = 64;

        /** Different tag and attribute names in the whole document. */
        int maxNames = 256;

        /** The bytes of references inside attribute values, summed over the document. JUCE's
            parser (as corrected in this build) reads each of them in time of its own length,
            so the cost grows linearly with this bound, as with the document's size. */
        size_t maxEntityCopyBytes = (size_t) 1 << 24;
    };

    /** True when the bytes are well-formed UTF-8 (Utf8Text) and their document keeps the limits.
        A leading byte-order mark is skipped, as JUCE's file reading does; the text ends at the
        first zero byte, as JUCE's strings do. */
    static bool accepts (const void* data, size_t numBytes, const Limits& limits);

    /** False when the bytes are in the framing of JUCE's AudioProcessor::copyXmlToBinary, so that
        JUCE's AudioProcessor::getXmlFromBinary would parse them (ours and JUCE's VST3 host's), and
        the text it would take is not accepted; true for any other bytes, which JUCE does not read
        as a document. */
    static bool acceptsFramed (const void* data, int sizeInBytes, const Limits& limits);

    /** The bytes as text (Utf8Text::fromBytes) when they are accepted; nothing otherwise. */
    static std::optional<juce::String> fromBytes (const void* data, size_t numBytes, const Limits& limits);

    /** Whether text that starts with these bytes can be a document: only white space, after a
        byte-order mark, may come before its first "<". Undecided while the bytes hold no more
        than those. */
    static FileBytes::Beginning canBeginDocument (const void* data, size_t numBytes);

    /** A whole file as text when it is a regular file of no more than the limit's bytes
        (FileBytes) and is accepted; nothing otherwise. A file whose first bytes cannot begin a
        document is refused as soon as they are read, whatever its size. `status`, when given,
        tells a missing file from one that is there but unreadable or refused. */
    static std::optional<juce::String> readFile (const juce::File& file, const Limits& limits,
                                                 FileBytes::Status* status = nullptr);
};
