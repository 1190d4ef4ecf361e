#pragma once

#include <juce_core/juce_core.h>

/** A path opened for reading only when what stands there is a regular file (after links are
    followed), and closed when this goes.

    It is looked at before it is opened, since opening some devices does something by itself,
    and opened without waiting, since it may have become a FIFO in between, which would block the
    opening thread until some writer appeared; the opened descriptor then says what was opened.
*/
class RegularFile
{
public:
    enum class Status
    {
        missing,    // nothing at the path (or a link to nothing)
        unreadable, // something is there, but not a regular file that can be opened
        open
    };

    explicit RegularFile (const juce::File& file);
    ~RegularFile();

    RegularFile (const RegularFile&) = delete;
    RegularFile& operator= (const RegularFile&) = delete;

    Status status = Status::missing;

    /** Open only when status is open; -1 otherwise. */
    int descriptor = -1;

    /** As the opened file reports it; a first guess only, since a file may grow while it is read. */
    juce::int64 size = 0;
};
