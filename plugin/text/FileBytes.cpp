#include "text/FileBytes.h"

#include "text/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kChunkBytes = (size_t) 1 << 16;

/** Reads until the end or one byte past the bound; false on a read error or when the bound is
    passed. The size the file reports is only a first guess of the room needed, never more
    than the bound. */
bool readAtMost (int fd, size_t sizeHint, size_t maxBytes, juce::MemoryBlock& bytes)
{
    size_t total = 0;
    bytes.setSize (juce::jmin (sizeHint, maxBytes) + 1, false);

    for (;;)
    {
        if (total == bytes.getSize())
            bytes.setSize (juce::jmin (total * 2, maxBytes + 1), false);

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
    }

    bytes.setSize (total, false);
    return true;
}
} // namespace

FileBytes::Result FileBytes::read (const juce::File& file, size_t maxBytes)
{
    Result result;
    const RegularFile opened (file);

    if (opened.status != RegularFile::Status::open)
    {
        result.status = opened.status == RegularFile::Status::missing ? Status::missing : Status::unreadable;
        return result;
    }

    result.status = Status::unreadable;

    if (!readAtMost (opened.descriptor, opened.size > 0 ? (size_t) opened.size : 0, maxBytes, result.bytes))
    {
        result.bytes.reset();
        return result;
    }

    result.status = Status::read;
    return result;
}
