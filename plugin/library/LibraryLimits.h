#pragma once

#include <cstddef>

/** What one plug-in file's scan and the whole library may hold. The scanner program writes no
    more than the per-file bounds, each scan adds no more to the library than the library's, and
    every reader accepts what these allow: whatever a scan finds reads back.

    A real plug-in file declares one type or, as a shell, some hundreds; a type's element is a
    few hundred bytes, up to about two kilobytes when its names and path are in a script that
    JUCE writes as character references. */
struct LibraryLimits
{
    /** Types the scanner program reports for one plug-in file, and the bytes of its document. */
    static constexpr int maxTypesPerFile = 10000;
    static constexpr size_t maxDocumentBytes = (size_t) 16 << 20;

    /** Types in the library, and the bytes of "known_plugins.xml": room for ten files of the
        most types one file may report, and for any number of files of the usual few types. */
    static constexpr int maxTypes = 10 * maxTypesPerFile;
    static constexpr size_t maxLibraryBytes = (size_t) 256 << 20;

    /** Lines of a key list or the crash list: a key per type, and keys of types that later scans
        no longer found stay. A line holds one key, which no type's document can be shorter than. */
    static constexpr int maxListLines = 4 * maxTypes;
    static constexpr size_t maxLineBytes = maxDocumentBytes;
};
