#include "text/UnreadableFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
enum class Move
{
    done,
    taken, // something, even a link to nothing, stands under the name
    failed
};

/** Moves the entry itself (a link stays a link, a FIFO is never opened) to a name under which
    nothing stands, and never replaces what does: two programs keeping files aside at once, or
    one finding a link under the name, take the next name instead. */
Move moveWithoutReplacing (const char* from, const char* to)
{
#if defined(__APPLE__)
    if (::renamex_np (from, to, RENAME_EXCL) == 0)
        return Move::done;
#else
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return Move::done;
#endif

    if (errno == EEXIST)
        return Move::taken;

    // A file system that cannot rename without replacing: a second link cannot replace
    // anything either, and the first one then goes.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return Move::failed;

    if (::link (from, to) != 0)
        return errno == EEXIST ? Move::taken : Move::failed;

    if (::unlink (from) != 0)
    {
        ::unlink (to);
        return Move::failed;
    }

    return Move::done;
}

/** The n-th name a file is kept under: the first without a number, then numbered from 2 as
    JUCE numbers a file's siblings. */
juce::File nthAsideName (const juce::File& first, int n)
{
    if (n == 1)
        return first;

    auto name = first.getFileNameWithoutExtension();

    if (juce::CharacterFunctions::isDigit (name.getLastCharacter()))
        name << '_';

    return first.getSiblingFile (name + juce::String (n) + first.getFileExtension());
}
} // namespace

juce::File UnreadableFile::asideNameFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension());
}

juce::File UnreadableFile::keepAside (const juce::File& file)
{
    const auto first = asideNameFor (file);

    for (int n = 1; n <= kMaxNames; ++n)
    {
        const auto aside = nthAsideName (first, n);

        switch (moveWithoutReplacing (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()))
        {
            case Move::done:
                return aside;
            case Move::taken:
                continue;
            case Move::failed:
                return {};
        }
    }

    return {};
}
