#include "library/PluginBinaryFile.h"

#include "text/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <elf.h>
#include <sys/utsname.h>
#endif

namespace
{
using FileStatus = struct stat;

#if JUCE_LINUX || JUCE_BSD
using MachineNames = struct utsname;

#if JUCE_64BIT
using ElfHeader = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char kNativeClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kNativeClass = ELFCLASS32;
#endif

#if JUCE_LITTLE_ENDIAN
constexpr unsigned char kNativeByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kNativeByteOrder = ELFDATA2MSB;
#endif

/** Reads exactly count bytes at offset; false when the file holds fewer. */
bool readAt (int fd, void* destination, size_t count, off_t offset)
{
    auto* bytes = static_cast<char*> (destination);

    while (count > 0)
    {
        const auto got = ::pread (fd, bytes, count, offset);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        bytes += got;
        count -= (size_t) got;
        offset += got;
    }

    return true;
}

/** Whether [offset, offset + length) lies inside a file of the given size, without overflow. */
bool liesInside (juce::uint64 offset, juce::uint64 length, juce::uint64 fileSize)
{
    return offset <= fileSize && length <= fileSize - offset;
}

/** What the loader would find wrong before it maps anything, or empty. The loader maps every
    loadable segment from the file and touches it; a segment that the file does not hold is a
    SIGBUS, not an error it can report. */
juce::String elfRefusal (int fd, juce::uint64 fileSize)
{
    ElfHeader header{};

    if (!readAt (fd, &header, sizeof (header), 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not a shared library";

    if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeByteOrder)
        return "not a library for this machine";

    if (header.e_type != ET_DYN)
        return "not a shared library";

    // A table of more than 65534 entries is counted elsewhere; no library has one.
    if (header.e_phnum == 0 || header.e_phnum == PN_XNUM || header.e_phentsize != sizeof (ProgramHeader))
        return "damaged program headers";

    const auto tableSize = (juce::uint64) header.e_phnum * sizeof (ProgramHeader);

    if (!liesInside (header.e_phoff, tableSize, fileSize))
        return "cut short: its program headers lie beyond its end";

    std::vector<ProgramHeader> table (header.e_phnum);

    if (!readAt (fd, table.data(), (size_t) tableSize, (off_t) header.e_phoff))
        return "cut short: its program headers lie beyond its end";

    for (const auto& segment : table)
        if (segment.p_filesz > 0 && !liesInside (segment.p_offset, segment.p_filesz, fileSize))
            return "cut short: its segments lie beyond its end";

    return {};
}
#endif
} // namespace

juce::File PluginBinaryFile::binaryOf (const juce::File& bundle)
{
#if JUCE_LINUX || JUCE_BSD
    // The folder JUCE's VST3 format loads from: named after the machine as uname gives it.
    MachineNames names{};
    const juce::String machine = ::uname (&names) == 0 ? juce::String (names.machine) : juce::String();

    return bundle.getChildFile ("Contents")
        .getChildFile (machine + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#elif JUCE_MAC
    return bundle.getChildFile ("Contents").getChildFile ("MacOS").getChildFile (bundle.getFileNameWithoutExtension());
#else
    return bundle;
#endif
}

juce::String PluginBinaryFile::refusalReason (const juce::File& binary)
{
    const RegularFile file (binary);

    // A missing binary is left to the format, which fails on it with its own words.
    if (file.status == RegularFile::Status::missing)
        return {};

    if (file.status != RegularFile::Status::open)
        return "not a regular file that can be read";

#if JUCE_LINUX || JUCE_BSD
    return elfRefusal (file.descriptor, (juce::uint64) file.size);
#else
    return {};
#endif
}

std::optional<PluginBinaryFile::Fingerprint> PluginBinaryFile::fingerprintOf (const juce::File& binary)
{
    FileStatus info{};

    if (::stat (binary.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return std::nullopt;

#if JUCE_MAC
    const auto& modified = info.st_mtimespec;
    const auto& changed = info.st_ctimespec;
#else
    const auto& modified = info.st_mtim;
    const auto& changed = info.st_ctim;
#endif

    return Fingerprint{(juce::int64) info.st_size,
                       (juce::int64) modified.tv_sec * 1000 + (juce::int64) modified.tv_nsec / 1000000,
                       (juce::uint64) info.st_dev, (juce::uint64) info.st_ino,
                       (juce::int64) changed.tv_sec * 1000000000 + (juce::int64) changed.tv_nsec};
}
