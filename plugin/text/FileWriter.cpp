#include "text/FileWriter.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kTemporarySuffix = ".korvane-tmp";

// The two forms strerror_r comes in; strerror itself shares one buffer between threads.
[[maybe_unused]] const char* messageFrom (int result, const char* buffer)
{
    return result == 0 ? buffer : "Unknown error";
}

[[maybe_unused]] const char* messageFrom (const char* result, const char*)
{
    return result;
}

juce::String systemMessage (int errorNumber)
{
    char buffer[256] = {};
    return juce::String::fromUTF8 (messageFrom (strerror_r (errorNumber, buffer, sizeof (buffer)), buffer));
}

/** The longest name the folder's file system takes, in bytes. */
size_t longestName (const juce::File& folder)
{
    const auto longest = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return longest > 0 ? (size_t) longest : (size_t) NAME_MAX;
}

/** Up to maxBytes of the name's UTF-8, never cutting a character in two. */
std::string leadingBytes (const juce::String& name, size_t maxBytes)
{
    std::string bytes (name.toRawUTF8());

    if (bytes.size() <= maxBytes)
        return bytes;

    auto length = maxBytes;

    while (length > 0 && ((unsigned char) bytes[length] & 0xc0) == 0x80)
        --length;

    return bytes.substr (0, length);
}

/** The process id a temporary's name holds, or 0 when the name is not a temporary's:
    ".<target's name>.<pid>-<tag>.korvane-tmp". */
pid_t ownerOf (const char* name)
{
    const auto length = std::strlen (name);
    const auto suffixLength = std::strlen (kTemporarySuffix);

    if (name[0] != '.' || length <= suffixLength + 1 ||
        std::strcmp (name + length - suffixLength, kTemporarySuffix) != 0)
        return 0;

    const std::string stem (name + 1, length - suffixLength - 1);
    const auto dot = stem.rfind ('.');
    const auto dash = stem.rfind ('-');

    if (dot == std::string::npos || dash == std::string::npos || dash < dot + 2)
        return 0;

    long long pid = 0;

    for (auto i = dot + 1; i < dash; ++i)
    {
        if (stem[i] < '0' || stem[i] > '9' || pid > INT_MAX / 10)
            return 0;

        pid = pid * 10 + (stem[i] - '0');
    }

    return pid > 0 && pid <= INT_MAX ? (pid_t) pid : 0;
}

bool processIsGone (pid_t pid)
{
    return ::kill (pid, 0) != 0 && errno == ESRCH;
}

/** Removes the temporaries that writes killed part-way left in the folder. A temporary is stale
    only when the process its name holds is gone and nobody holds its lock: a process in another
    pid namespace sharing the folder may carry the same id, but it holds the lock while it writes. */
void removeStaleTemporaries (const juce::File& folder)
{
    const auto folderDescriptor =
        ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);

    if (folderDescriptor < 0)
        return;

    const auto listingDescriptor = ::dup (folderDescriptor);
    auto* listing = listingDescriptor >= 0 ? ::fdopendir (listingDescriptor) : nullptr;

    if (listing == nullptr)
    {
        if (listingDescriptor >= 0)
            ::close (listingDescriptor);

        ::close (folderDescriptor);
        return;
    }

    const auto ownPid = ::getpid();

    while (const auto* entry = ::readdir (listing))
    {
        const auto owner = ownerOf (entry->d_name);

        if (owner == 0 || owner == ownPid || !processIsGone (owner))
            continue;

        const auto temporary =
            ::openat (folderDescriptor, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

        if (temporary < 0)
            continue;

        struct stat opened;

        if (::fstat (temporary, &opened) == 0 && S_ISREG (opened.st_mode) &&
            ::flock (temporary, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat (folderDescriptor, entry->d_name, 0);

        ::close (temporary);
    }

    ::closedir (listing);
    ::close (folderDescriptor);
}

bool writeAll (int descriptor, const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, juce::jmin (numBytes, (size_t) 1 << 30));

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        // A write that takes nothing and reports no error would loop forever.
        if (written == 0)
        {
            errno = ENOSPC;
            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
    }

    return true;
}

/** A fresh temporary beside the target, opened for writing and locked; -1 with errno set when
    none could be made. */
int createTemporary (const juce::File& target, juce::File& temporary)
{
    const auto folder = target.getParentDirectory();
    juce::Random random (juce::Time::getHighResolutionTicks() ^
                         (juce::int64) (juce::pointer_sized_int) juce::Thread::getCurrentThreadId());

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const auto tag = "." + juce::String (::getpid()) + "-" +
                         juce::String::toHexString ((juce::int64) (random.nextInt64() & 0xffffffffffffLL)) +
                         kTemporarySuffix;
        const auto room =
            longestName (folder) - juce::jmin (longestName (folder), (size_t) tag.getNumBytesAsUTF8() + 1);
        temporary = folder.getChildFile (
            "." + juce::String::fromUTF8 (leadingBytes (target.getFileName(), room).c_str()) + tag);

        const auto descriptor = ::open (temporary.getFullPathName().toRawUTF8(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);

        if (descriptor >= 0)
        {
            // Held until the temporary is renamed or removed, so that no other writer's cleaning
            // takes it for a stale one.
            ::flock (descriptor, LOCK_EX | LOCK_NB);
            return descriptor;
        }

        if (errno != EEXIST)
            return -1;
    }

    errno = EEXIST;
    return -1;
}
} // namespace

juce::String FileWriter::describeFailure (const juce::File& file, int errorNumber)
{
    return file.getFullPathName() + ": " + systemMessage (errorNumber);
}

bool FileWriter::writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String& error)
{
    error.clear();

    if (target == juce::File())
    {
        error = "No file to write to";
        return false;
    }

    const auto folder = target.getParentDirectory();

    // Told before anything is made, since the temporary's own name is shortened to fit.
    if (std::strlen (target.getFileName().toRawUTF8()) > longestName (folder))
    {
        error = describeFailure (target, ENAMETOOLONG);
        return false;
    }

    removeStaleTemporaries (folder);

    juce::File temporary;
    const auto descriptor = createTemporary (target, temporary);

    if (descriptor < 0)
    {
        error = describeFailure (target, errno);
        return false;
    }

    auto failed = [&] (int errorNumber)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        error = describeFailure (target, errorNumber);
        return false;
    };

    // A file system that runs out of room may say so at any of these: the write, the sync (when
    // the blocks are only then allocated) or the close (on network file systems).
    if (!writeAll (descriptor, data, numBytes) || ::fsync (descriptor) != 0)
    {
        const auto errorNumber = errno;
        ::close (descriptor);
        return failed (errorNumber);
    }

    if (::close (descriptor) != 0)
        return failed (errno);

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failed (errno);

    // The rename itself reaches the disk with its folder; the data is already there either way.
    if (const auto folderDescriptor =
            ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        folderDescriptor >= 0)
    {
        ::fsync (folderDescriptor);
        ::close (folderDescriptor);
    }

    return true;
}

bool FileWriter::writeText (const juce::File& target, const juce::String& text, juce::String& error)
{
    return writeBytes (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}

bool FileWriter::writeXml (const juce::File& target, const juce::XmlElement& xml, juce::String& error)
{
    // Written to memory first, as JUCE's XmlElement::writeTo does it, without a copy as a String.
    juce::MemoryOutputStream bytes (2048);
    xml.writeTo (bytes);
    return writeBytes (target, bytes.getData(), bytes.getDataSize(), error);
}

bool FileWriter::isTemporary (const juce::File& file)
{
    return ownerOf (file.getFileName().toRawUTF8()) != 0;
}
