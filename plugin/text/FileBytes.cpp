#include "text/FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kChunkBytes = (size_t) 1 << 16;

class Descriptor
{
public:
    explicit Descriptor (int descriptorToOwn) noexcept
        : fd (descriptorToOwn)
    {
    }

    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};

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

    if (file == juce::File())
        return result;

    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the
    // descriptor then says what was opened, after links were followed.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
    {
        result.status = (errno == ENOENT || errno == ENOTDIR) ? Status::missing : Status::unreadable;
        return result;
    }

    const Descriptor descriptor (fd);
    result.status = Status::unreadable;

    struct stat info;

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
        return result;

    if (!readAtMost (fd, info.st_size > 0 ? (size_t) info.st_size : 0, maxBytes, result.bytes))
    {
        result.bytes.reset();
        return result;
    }

    result.status = Status::read;
    return result;
}
