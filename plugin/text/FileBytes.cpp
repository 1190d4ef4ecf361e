#include "text/FileBytes.h"

#include "text/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kChunkBytes = (size_t) 1 << 16;

/** Reads until the end or one byte past the bound; false on a read error, when the bound is
    passed, or when the check finds the first bytes impossible. The size the file reports is only
    a first guess of the room needed, never more than the bound; while a check is undecided only
    a chunk is taken, so that a file refused for its first bytes costs no more than those. */
bool readAtMost (int fd, size_t sizeHint, size_t maxBytes, const FileBytes::BeginningCheck& check,
                 juce::MemoryBlock& bytes)
{
    const auto guessed = juce::jmin (sizeHint, maxBytes) + 1;
    auto decided = !check;
    size_t total = 0;
    bytes.setSize (decided ? guessed : juce::jmin (guessed, kChunkBytes), false);

    for (;;)
    {
        if (total == bytes.getSize())
            bytes.setSize (juce::jmin (juce::jmax (total * 2, decided ? guessed : 0), maxBytes + 1), false);

        const auto room = juce::jmin (bytes.getSize() - total, kChunkBytes);
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, room);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (got == 0)
            break;

        total += (size_t) got;

        if (total > maxBytes)
            return false;

        if (!decided)
        {
            const auto beginning = check (static_cast<const juce::uint8*> (bytes.getData()), total);

            if (beginning == FileBytes::Beginning::impossible)
                return false;

            decided = beginning == FileBytes::Beginning::possible;
        }
    }

    bytes.setSize (total, false);
    return true;
}
} // namespace

FileBytes::Result FileBytes::read (const juce::File& file, size_t maxBytes, const BeginningCheck& check)
{
    Result result;
    const RegularFile opened (file);

    if (opened.status != RegularFile::Status::open)
    {
        result.status = opened.status == RegularFile::Status::missing ? Status::missing : Status::unreadable;
        return result;
    }

    result.status = Status::unreadable;

    if (!readAtMost (opened.descriptor, opened.size > 0 ? (size_t) opened.size : 0, maxBytes, check, result.bytes))
    {
        result.bytes.reset();
        return result;
    }

    result.status = Status::read;
    return result;
}
