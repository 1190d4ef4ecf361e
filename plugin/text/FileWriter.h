#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The one way Korvane writes a file to disk: whole or not at all, and a failure told.

    The bytes go to a temporary beside the target, under a hidden name that ends in no extension
    any reader lists, and only when every write, the sync to the disk and the close have succeeded
    is the temporary renamed over the target. JUCE's FileOutputStream ignores a short write when it
    flushes, and File::replaceWithText renames a temporary cut short into place, so neither is used.

    A temporary's name holds the id of the process that writes it, and the writer holds an advisory
    lock on it while it writes: a temporary left by a process killed during a write is removed by
    the next write in its folder, and a temporary some other writer is filling right now never is.

    A target that is a symbolic link stays one: the file it leads to is the one replaced, with the
    temporary beside it. Only a regular file is replaced: a FIFO, a socket or a device there is
    refused, and kept. The file replaced keeps its mode bits, its extended attributes (its access
    list among them) and its group, as far as the process may set them; where its access list
    cannot be kept, the owning group keeps no more than its own rights. A new file gets the usual
    mode (0666 less the umask).

    Safe to call from any thread; it keeps no state of its own and touches nothing process-wide.
*/
class FileWriter
{
public:
    /** Writes data whole to target: a temporary in the same folder under a name no reader lists,
        every write, the final flush and the close checked, the data synced, then renamed over the
        target. On any failure the temporary is removed, the target is untouched, and `error` gets
        the reason (the system's message and the path). A file name too long for the file system
        is told as such. */
    static bool writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String& error);

    /** One file's new content, for writeTogether. */
    struct Contents
    {
        juce::File target;
        const void* data;
        size_t numBytes;
    };

    /** Writes several files that belong together, so that all land or none does: each is written
        whole to its temporary first, and only then are they renamed into place, in order; when a
        rename fails, the files already replaced are put back as they were. Two entries that lead
        to one file are refused before anything is written. On failure `error` gets the reason for
        the file that failed, as writeBytes tells it. */
    static bool writeTogether (const std::vector<Contents>& files, juce::String& error);

    /** The text as UTF-8, exactly as given: no byte-order mark, line ends as they are. */
    static bool writeText (const juce::File& target, const juce::String& text, juce::String& error);

    /** The element as JUCE's XML writer writes it by default (XmlElement::writeTo). */
    static bool writeXml (const juce::File& target, const juce::XmlElement& xml, juce::String& error);

    /** Whether a file is one of this writer's temporaries: never listed or loaded by any reader. */
    static bool isTemporary (const juce::File& file);

    /** The reason a file could not be written, in the words every writer uses: the system's
        message for errno `errorNumber`, and the path. */
    static juce::String describeFailure (const juce::File& file, int errorNumber);
};
