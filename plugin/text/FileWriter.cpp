#include "text/FileWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The path forms read the replaced file without opening it (it need not be readable, and what
// stands there may have changed since it was looked at); the temporary is set through its descriptor.
#if defined(__APPLE__)
constexpr int kNoSuchAttribute = ENOATTR;

ssize_t listAttributes (const char* path, char* names, size_t size)
{
    return ::listxattr (path, names, size, XATTR_NOFOLLOW);
}

ssize_t getAttribute (const char* path, const char* name, void* value, size_t size)
{
    return ::getxattr (path, name, value, size, 0, XATTR_NOFOLLOW);
}

int setAttribute (int descriptor, const char* name, const void* value, size_t size)
{
    return ::fsetxattr (descriptor, name, value, size, 0, 0);
}
#else
constexpr int kNoSuchAttribute = ENODATA;

ssize_t listAttributes (const char* path, char* names, size_t size)
{
    return ::llistxattr (path, names, size);
}

ssize_t getAttribute (const char* path, const char* name, void* value, size_t size)
{
    return ::lgetxattr (path, name, value, size);
}

int setAttribute (int descriptor, const char* name, const void* value, size_t size)
{
    return ::fsetxattr (descriptor, name, value, size, 0);
}
#endif

/** Fills `bytes` with what `read` gives, asking first for the size: false, with errno set, when
    it fails, or keeps growing between the asking and the reading. */
template <typename Read>
bool readWhole (Read read, std::vector<char>& bytes)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto size = read (nullptr, 0);

        if (size < 0)
            return false;

        bytes.resize ((size_t) size);

        if (size == 0)
            return true;

        const auto got = read (bytes.data(), bytes.size());

        if (got >= 0)
        {
            bytes.resize ((size_t) got);
            return true;
        }

        if (errno != ERANGE)
            return false;
    }

    errno = ERANGE;
    return false;
}

bool unsupported (int errorNumber)
{
    return errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP;
}

/** Whether a failure to read an attribute of the replaced file, or to set it on the temporary,
    means only that this one cannot be kept: the file system takes none, it went meanwhile, this
    process may not read or set it (a `security.` or `trusted.` one), or it names a user or holds
    a capability this process cannot map (in a sandbox's user namespace). A disk that fails or is
    full is told instead. */
bool cannotBeKept (int errorNumber)
{
    return unsupported (errorNumber) || errorNumber == kNoSuchAttribute || errorNumber == EPERM ||
           errorNumber == EACCES || errorNumber == EINVAL || errorNumber == ERANGE || errorNumber == E2BIG ||
           errorNumber == EOVERFLOW;
}

struct Attribute
{
    std::string name;
    std::vector<char> value;
};

/** The extended attributes of the file at `path` that this process may read (none where the file
    system has none); false, with errno set, when they could not be read. */
bool readAttributes (const char* path, std::vector<Attribute>& attributes)
{
    std::vector<char> names;

    if (!readWhole ([path] (char* into, size_t size) { return listAttributes (path, into, size); }, names))
        return unsupported (errno);

    for (size_t at = 0; at < names.size();)
    {
        const auto end = std::find (names.begin() + (std::ptrdiff_t) at, names.end(), '\0');
        Attribute attribute{std::string (names.begin() + (std::ptrdiff_t) at, end), {}};
        at = (size_t) (end - names.begin()) + 1;

        if (attribute.name.empty())
            continue;

        const auto read = [&] (char* into, size_t size)
        { return getAttribute (path, attribute.name.c_str(), into, size); };

        if (readWhole (read, attribute.value))
            attributes.push_back (std::move (attribute));
        else if (!cannotBeKept (errno))
            return false;
    }

    return true;
}

#if defined(__linux__)
constexpr const char* kAccessList = "system.posix_acl_access";

/** The rights a POSIX access list, as Linux stores it in its attribute (a version, then entries
    of tag, rights and id, all little-endian), gives the owning group itself; none when the list
    cannot be read. */
mode_t owningGroupRights (const std::vector<char>& list)
{
    constexpr size_t headerBytes = 4, entryBytes = 8;
    constexpr unsigned version = 2, owningGroup = 0x04;
    const auto byteAt = [&list] (size_t at) { return (unsigned) (unsigned char) list[at]; };

    if (list.size() < headerBytes || byteAt (0) != version || byteAt (1) != 0 || byteAt (2) != 0 || byteAt (3) != 0)
        return 0;

    for (size_t at = headerBytes; at + entryBytes <= list.size(); at += entryBytes)
        if ((byteAt (at) | (byteAt (at + 1) << 8)) == owningGroup)
            return (mode_t) (byteAt (at + 2) & 07);

    return 0;
}
#endif

/** Gives the temporary what the file it is to replace has: its group where this process may set
    it, its extended attributes, its access list among them, and its mode bits. A new file keeps
    the mode the temporary was made with. An attribute that cannot be kept here is left out; the
    owning group then never gets more than its own rights. */
bool takeOver (int descriptor, const juce::File& replaced)
{
    const auto path = replaced.getFullPathName();
    struct stat existing;

    if (::stat (path.toRawUTF8(), &existing) != 0 || !S_ISREG (existing.st_mode))
        return true;

    std::vector<Attribute> attributes;

    if (!readAttributes (path.toRawUTF8(), attributes))
        return false;

    // Before the mode: changing the group clears the set-group-id bit.
    [[maybe_unused]] const auto grouped = ::fchown (descriptor, (uid_t) -1, existing.st_gid);

    // Before the mode as well, which may take away the write permission a `user.` attribute needs.
    const Attribute* accessList = nullptr;

    for (const auto& attribute : attributes)
    {
#if defined(__linux__)
        if (attribute.name == kAccessList)
        {
            accessList = &attribute;
            continue;
        }
#endif

        if (setAttribute (descriptor, attribute.name.c_str(), attribute.value.data(), attribute.value.size()) != 0 &&
            !cannotBeKept (errno))
            return false;
    }

#if defined(__linux__)
    // A list the temporary took from its folder's default is not the replaced file's.
    ::fremovexattr (descriptor, kAccessList);
#endif

    if (::fchmod (descriptor, existing.st_mode & 07777) != 0)
        return false;

    if (accessList == nullptr)
        return true;

#if defined(__linux__)
    // After the mode, which sets the list's mask.
    if (setAttribute (descriptor, kAccessList, accessList->value.data(), accessList->value.size()) == 0)
        return true;

    if (!cannotBeKept (errno))
        return false;

    // Without its list a file's group bits are the owning group's own: those of a file with a list
    // show the list's mask, which may allow more than the owning group's entry did.
    const auto groupBits = existing.st_mode & (owningGroupRights (accessList->value) << 3);
    return ::fchmod (descriptor, (existing.st_mode & 07707) | groupBits) == 0;
#else
    return true;
#endif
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

/** What stands at a path, in words, when it is neither a regular file nor a folder (a folder is
    told by the rename, which refuses it); nullptr for those. */
const char* otherKindOf (mode_t mode)
{
    if (S_ISREG (mode) || S_ISDIR (mode))
        return nullptr;

    if (S_ISFIFO (mode))
        return "a FIFO";

    if (S_ISSOCK (mode))
        return "a socket";

    if (S_ISCHR (mode))
        return "a character device";

    if (S_ISBLK (mode))
        return "a block device";

    if (S_ISLNK (mode))
        return "a symbolic link";

    return "of an unknown kind";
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

/** Whether the write may put a file where `staged.resolved` is: only a regular file is replaced
    (or a name taken where nothing is); a FIFO or a device renamed over would be lost, and the
    system's own, reached through a link, replaced. Looked at without opening anything, since
    opening a FIFO waits for a writer. False, with the reason in `error`, otherwise. */
bool mayReplace (const Staged& staged, juce::String& error)
{
    struct stat entry;

    if (::lstat (staged.resolved.getFullPathName().toRawUTF8(), &entry) != 0)
        return true;

    if (const auto* kind = otherKindOf (entry.st_mode))
    {
        error = staged.target.getFullPathName() + ": Not a regular file (" + kind + ")";
        return false;
    }

    return true;
}

/** Finds the file a write of `target` replaces; false, with the reason in `error`, when there is
    none it may replace. */
bool locate (const juce::File& target, Staged& staged, juce::String& error)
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

    // Told before anything is made, since the temporary's own name is shortened to fit.
    if (std::strlen (staged.resolved.getFileName().toRawUTF8()) > longestName (staged.resolved.getParentDirectory()))
    {
        error = FileWriter::describeFailure (target, ENAMETOOLONG);
        return false;
    }

    return mayReplace (staged, error);
}

/** Whether two located files are one: the same file on the same device where both exist (two
    links, or two names of one file), else the same path. */
bool sameFile (const juce::File& first, const juce::File& second)
{
    struct stat a, b;

    if (::stat (first.getFullPathName().toRawUTF8(), &a) == 0 && ::stat (second.getFullPathName().toRawUTF8(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;

    return first == second;
}

/** Makes and fills the temporary for a located write; false, with the reason in `error` and
    nothing left behind, when it could not be written whole. */
bool stage (Staged& staged, const void* data, size_t numBytes, juce::String& error)
{
    const auto& target = staged.target;
    removeStaleTemporaries (staged.resolved.getParentDirectory());

    const auto descriptor = createTemporary (staged.resolved, staged.temporary);

    if (descriptor < 0)
    {
        error = FileWriter::describeFailure (target, errno);
        return false;
    }

    // A file system that runs out of room may say so at any of these: the write, the sync (when
    // the blocks are only then allocated) or the close (on network file systems).
    if (!takeOver (descriptor, staged.resolved) || !writeAll (descriptor, data, numBytes) || ::fsync (descriptor) != 0)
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
        if (!locate (files[i].target, staged[i], error))
            return false;

    // The second content would silently replace the first.
    for (size_t i = 0; i < staged.size(); ++i)
        for (size_t j = i + 1; j < staged.size(); ++j)
            if (sameFile (staged[i].resolved, staged[j].resolved))
            {
                error = staged[j].target.getFullPathName() + ": The same file as " +
                        staged[i].target.getFullPathName() + ", written twice at once";
                return false;
            }

    for (size_t i = 0; i < files.size(); ++i)
        if (!stage (staged[i], files[i].data, files[i].numBytes, error))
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
        // Looked at again right before the rename: what stands there may have changed meanwhile.
        if (mayReplace (staged[i], error))
        {
            if (::rename (staged[i].temporary.getFullPathName().toRawUTF8(),
                          staged[i].resolved.getFullPathName().toRawUTF8()) == 0)
            {
                staged[i].temporary = juce::File();
                continue;
            }

            error = describeFailure (staged[i].target, errno);
        }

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
