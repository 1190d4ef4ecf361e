#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The one way Korvane reads a file from disk.

    Whatever stands at a path is opened without waiting and looked at through the opened
    descriptor: only a regular file (after links are followed) is read. A FIFO would block the
    opening thread until some writer appeared, and a device such as /dev/zero never ends; both
    are unreadable. The read itself stops one byte past the caller's bound, whatever size the
    file claimed beforehand, so a file that grows while it is read cannot push more into memory
    than the bound allows.
*/
class FileBytes
{
public:
    enum class Status
    {
        missing,    // nothing at the path (or a link to nothing): the reader's "no file"
        unreadable, // something is there but it is not a regular file Korvane may read whole
        read
    };

    struct Result
    {
        Status status = Status::missing;
        juce::MemoryBlock bytes; // the whole file when read

        bool wasRead() const noexcept { return status == Status::read; }
    };

    /** What a file's first bytes say about whether it can be what its reader reads. */
    enum class Beginning
    {
        undecided, // too few bytes yet to tell
        possible,
        impossible
    };

    /** Looks at the bytes read so far (all of them, from the file's first byte) until it has
        decided. It may keep its own place between calls: it is called again only with more. */
    using BeginningCheck = std::function<Beginning (const juce::uint8* bytes, size_t numBytes)>;

    /** The file's bytes when it is a regular file of at most maxBytes bytes; a longer file, or
        one that cannot be opened or read, is unreadable.

        With a check, a file whose first bytes cannot begin what the reader reads is unreadable as
        soon as they are read: a file of zeros as large as the bound costs one small read, not the
        bound's worth of memory and time. */
    static Result read (const juce::File& file, size_t maxBytes, const BeginningCheck& check = {});
};
