#include "text/FileUpdateLock.h"

#include "text/FileWriter.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kLockSuffix = ".korvane-lock";

/** Opens the lock file, making it when it is not there yet. A folder that cannot be written to
    may still hold one made earlier, which locks as well when opened for reading. */
int openLockFile (const char* path)
{
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    auto descriptor = ::open (path, O_RDWR | O_CREAT | flags, 0666);

    if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    {
        const auto writeError = errno;
        descriptor = ::open (path, O_RDONLY | flags);

        if (descriptor < 0)
            errno = writeError;
    }

    if (descriptor < 0)
        return -1;

    struct stat opened;

    if (::fstat (descriptor, &opened) != 0 || !S_ISREG (opened.st_mode))
    {
        ::close (descriptor);
        errno = EINVAL;
        return -1;
    }

    return descriptor;
}
} // namespace

juce::File FileUpdateLock::lockFileFor (const juce::File& guardedFile)
{
    // Shortened to fit the longest name a file system takes (two guarded names that share their
    // first 230 bytes then share a lock, which only makes one wait for the other).
    std::string name (guardedFile.getFileName().toRawUTF8());
    const size_t room = NAME_MAX - 1 - std::strlen (kLockSuffix);

    if (name.size() > room)
    {
        auto length = room;

        while (length > 0 && ((unsigned char) name[length] & 0xc0) == 0x80)
            --length;

        name.resize (length);
    }

    return guardedFile.getSiblingFile ("." + juce::String::fromUTF8 (name.c_str()) + kLockSuffix);
}

bool FileUpdateLock::isLockFile (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.') && file.getFileName().endsWith (kLockSuffix);
}

FileUpdateLock::FileUpdateLock (const juce::File& guardedFile, int waitMilliseconds)
{
    const auto lockFile = lockFileFor (guardedFile);
    descriptor = openLockFile (lockFile.getFullPathName().toRawUTF8());

    // Told by the guarded file, which the user knows, and the lock file, which failed.
    const auto told = [&] (const juce::String& reason)
    { return guardedFile.getFullPathName() + ": could not be locked for a change (" + reason + ")"; };

    if (descriptor < 0)
    {
        const auto errorNumber = errno;

        // With no lock file yet, the folder is what failed (read-only, missing): told by it in
        // the plain words of the system, not by a hidden name the user never made.
        if (struct stat entry; ::lstat (lockFile.getFullPathName().toRawUTF8(), &entry) != 0)
            error = FileWriter::describeFailure (lockFile.getParentDirectory(), errorNumber);
        else
            error = told (FileWriter::describeFailure (lockFile, errorNumber));

        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, waitMilliseconds);

    for (int pause = 1;; pause = juce::jmin (pause * 2, 20))
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            return;

        const auto errorNumber = errno;

        if (errorNumber != EWOULDBLOCK && errorNumber != EINTR)
        {
            error = told (FileWriter::describeFailure (lockFile, errorNumber));
            break;
        }

        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            error = told (lockFile.getFullPathName() + ": still locked by another program after " +
                          juce::String (waitMilliseconds / 1000.0, 1) + " seconds");
            break;
        }

        juce::Thread::sleep (pause);
    }

    ::close (descriptor);
    descriptor = -1;
}

FileUpdateLock::~FileUpdateLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // and with it the lock
}

bool FileUpdateLock::isHeld() const
{
    return descriptor >= 0;
}
