#include "text/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    const auto path = file.getFullPathName();
    struct stat before;

    if (::stat (path.toRawUTF8(), &before) != 0)
    {
        status = (errno == ENOENT || errno == ENOTDIR) ? Status::missing : Status::unreadable;
        return;
    }

    status = Status::unreadable;

    if (!S_ISREG (before.st_mode))
        return;

    descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat opened;

    if (descriptor < 0 || ::fstat (descriptor, &opened) != 0 || !S_ISREG (opened.st_mode))
        return;

    size = (juce::int64) opened.st_size;
    status = Status::open;
}

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}
