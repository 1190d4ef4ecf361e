#include "text/FileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

/** A fresh name for a temporary beside the target, as ownerOf reads it. */
juce::File temporaryNameFor (const juce::File& target, juce::Random& random)
{
    const auto folder = target.getParentDirectory();
    const auto tag = "." + juce::String (::getpid()) + "-" +
                     juce::String::toHexString ((juce::int64) (random.nextInt64() & 0xffffffffffffLL)) +
                     kTemporarySuffix;
    const auto room = longestName (folder) - juce::jmin (longestName (folder), (size_t) tag.getNumBytesAsUTF8() + 1);
    return folder.getChildFile ("." + juce::String::fromUTF8 (leadingBytes (target.getFileName(), room).c_str()) + tag);
}

juce::Random temporaryNames()
{
    return juce::Random (juce::Time::getHighResolutionTicks() ^
                         (juce::int64) (juce::pointer_sized_int) juce::Thread::getCurrentThreadId());
}

/** A fresh temporary beside the target, opened for writing and locked; -1 with errno set when
    none could be made. */
int createTemporary (const juce::File& target, juce::File& temporary)
{
    auto random = temporaryNames();

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        temporary = temporaryNameFor (target, random);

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

/** A second name for the target's present file, beside it, under which it can be put back when a
    write of several files together fails after the target was replaced: false, with errno set,
    when the file system could not give one. */
bool linkAside (const juce::File& target, juce::File& aside)
{
    auto random = temporaryNames();

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        aside = temporaryNameFor (target, random);

        if (::link (target.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
            return true;

        if (errno != EEXIST)
            return false;
    }

    errno = EEXIST;
    return false;
}

/** The folder part of an absolute path, and the name after it. */
std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
}

/** The file a write of `target` replaces: the target itself, or the file its symbolic links lead
    to (which need not exist yet), in a folder named without links, so that the links stay links.
    False, with errno set, when the links cannot be followed to a file in a folder that exists. */
bool resolveTarget (const juce::File& target, juce::File& resolved)
{
    std::string path (target.getFullPathName().toRawUTF8());

    for (int links = 0;; ++links)
    {
        struct stat entry;

        if (::lstat (path.c_str(), &entry) != 0)
        {
            // A name not taken yet, the end of a dangling link among them; a missing folder is
            // told below.
            if (errno != ENOENT)
                return false;

            break;
        }

        if (!S_ISLNK (entry.st_mode))
            break;

        // The limit the system sets itself (and then tells as a loop).
        if (links >= 40)
        {
            errno = ELOOP;
            return false;
        }

        std::vector<char> buffer ((size_t) juce::jmax ((off_t) PATH_MAX, entry.st_size + 1));
        const auto length = ::readlink (path.c_str(), buffer.data(), buffer.size());

        if (length < 0)
            return false;

        if ((size_t) length >= buffer.size())
        {
            errno = ENAMETOOLONG;
            return false;
        }

        const std::string destination (buffer.data(), (size_t) length);
        path = destination.empty() || destination[0] == '/' ? destination : folderOf (path) + "/" + destination;
    }

    const auto name = path.substr (path.rfind ('/') + 1);

    if (name.empty() || name == "." || name == "..")
    {
        errno = EISDIR;
        return false;
    }

    char* folder = ::realpath (folderOf (path).c_str(), nullptr);

    if (folder == nullptr)
        return false;

    resolved = juce::File (juce::String::fromUTF8 (folder)).getChildFile (juce::String::fromUTF8 (name.c_str()));
    std::free (folder);
    return true;
}

/** Gives the temporary the mode bits of the file it is to replace, and its group where this
    process may set it; a new file keeps the mode the temporary was made with. */
bool takeOverMode (int descriptor, const juce::File& replaced)
{
    struct stat existing;

    if (::stat (replaced.getFullPathName().toRawUTF8(), &existing) != 0 || !S_ISREG (existing.st_mode))
        return true;

    // Before the mode: changing the group clears the set-group-id bit.
    [[maybe_unused]] const auto grouped = ::fchown (descriptor, (uid_t) -1, existing.st_gid);
    return ::fchmod (descriptor, existing.st_mode & 07777) == 0;
}

void syncFolder (const juce::File& folder)
{
    // The rename itself reaches the disk with its folder; the data is already there either way.
    if (const auto folderDescriptor =
            ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        folderDescriptor >= 0)
    {
        ::fsync (folderDescriptor);
        ::close (folderDescriptor);
    }
}

/** One file's new bytes, written whole to a temporary beside the file they replace and not yet
    renamed into place. */
struct Staged
{
    juce::File target;   // as the caller named it, and told in failures
    juce::File resolved; // the file that is replaced
    juce::File temporary;
    juce::File aside; // the replaced file's second name while a write of several is under way
    bool existed = false;
};

/** Makes and fills the temporary for a write of `target`; false, with the reason in `error` and
    nothing left behind, when it could not be written whole. */
bool stage (const juce::File& target, const void* data, size_t numBytes, Staged& staged, juce::String& error)
{
    staged.target = target;

    if (target == juce::File())
    {
        error = "No file to write to";
        return false;
    }

    if (!resolveTarget (target, staged.resolved))
    {
        error = FileWriter::describeFailure (target, errno);
        return false;
    }

    const auto folder = staged.resolved.getParentDirectory();

    // Told before anything is made, since the temporary's own name is shortened to fit.
    if (std::strlen (staged.resolved.getFileName().toRawUTF8()) > longestName (folder))
    {
        error = FileWriter::describeFailure (target, ENAMETOOLONG);
        return false;
    }

    removeStaleTemporaries (folder);

    const auto descriptor = createTemporary (staged.resolved, staged.temporary);

    if (descriptor < 0)
    {
        error = FileWriter::describeFailure (target, errno);
        return false;
    }

    // A file system that runs out of room may say so at any of these: the write, the sync (when
    // the blocks are only then allocated) or the close (on network file systems).
    if (!takeOverMode (descriptor, staged.resolved) || !writeAll (descriptor, data, numBytes) ||
        ::fsync (descriptor) != 0)
    {
        const auto errorNumber = errno;
        ::close (descriptor);
        ::unlink (staged.temporary.getFullPathName().toRawUTF8());
        error = FileWriter::describeFailure (target, errorNumber);
        return false;
    }

    if (::close (descriptor) != 0)
    {
        error = FileWriter::describeFailure (target, errno);
        ::unlink (staged.temporary.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
}

void removeFile (const juce::File& file)
{
    if (file != juce::File())
        ::unlink (file.getFullPathName().toRawUTF8());
}
} // namespace

juce::String FileWriter::describeFailure (const juce::File& file, int errorNumber)
{
    return file.getFullPathName() + ": " + systemMessage (errorNumber);
}

bool FileWriter::writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String& error)
{
    return writeTogether ({{target, data, numBytes}}, error);
}

bool FileWriter::writeTogether (const std::vector<Contents>& files, juce::String& error)
{
    error.clear();
    std::vector<Staged> staged (files.size());

    const auto discard = [&]
    {
        for (auto& each : staged)
        {
            removeFile (each.temporary);
            removeFile (each.aside);
        }

        return false;
    };

    for (size_t i = 0; i < files.size(); ++i)
        if (!stage (files[i].target, files[i].data, files[i].numBytes, staged[i], error))
            return discard();

    // Every file but the last keeps a second name until all are in place, under which it is put
    // back should a later one not be. A file system without hard links cannot: there a failed
    // rename (which takes no room, so hardly fails once every temporary is written) would leave
    // the ones before it changed.
    for (size_t i = 0; i + 1 < staged.size(); ++i)
    {
        staged[i].existed = staged[i].resolved.existsAsFile();

        if (staged[i].existed && !linkAside (staged[i].resolved, staged[i].aside))
        {
            staged[i].aside = juce::File();

            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            {
                error = describeFailure (staged[i].target, errno);
                return discard();
            }
        }
    }

    for (size_t i = 0; i < staged.size(); ++i)
    {
        if (::rename (staged[i].temporary.getFullPathName().toRawUTF8(),
                      staged[i].resolved.getFullPathName().toRawUTF8()) == 0)
        {
            staged[i].temporary = juce::File();
            continue;
        }

        error = describeFailure (staged[i].target, errno);

        for (size_t j = 0; j < i; ++j)
        {
            if (staged[j].aside != juce::File())
            {
                if (::rename (staged[j].aside.getFullPathName().toRawUTF8(),
                              staged[j].resolved.getFullPathName().toRawUTF8()) == 0)
                    staged[j].aside = juce::File();
            }
            else if (!staged[j].existed)
            {
                removeFile (staged[j].resolved);
            }
        }

        return discard();
    }

    for (auto& each : staged)
    {
        removeFile (each.aside);
        syncFolder (each.resolved.getParentDirectory());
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
