#pragma once

#include <juce_core/juce_core.h>

/** An advisory lock on a file that several programs, or several instances in one program, change
    by reading its current content and writing it back: held while this object lives.

    The lock is taken on a hidden file beside the guarded one (".<name>.korvane-lock", which no
    reader lists and which stays there, since removing it would let two writers lock two different
    files). It is an flock lock, which belongs to the opened file rather than to the process, so two
    instances in one process exclude each other as two programs do, and the system lets it go when
    a program holding it dies. Waiting for it is bounded; a lock not got is told in `error`.
*/
class FileUpdateLock
{
public:
    /** How long the constructor waits, by default, for a lock that someone else holds. */
    static constexpr int kWaitMilliseconds = 10000;

    explicit FileUpdateLock (const juce::File& guardedFile, int waitMilliseconds = kWaitMilliseconds);
    ~FileUpdateLock();

    FileUpdateLock (const FileUpdateLock&) = delete;
    FileUpdateLock& operator= (const FileUpdateLock&) = delete;

    bool isHeld() const;

    /** Why the lock is not held; empty when it is. A lock file that could not be made is told by
        its folder and the system's reason, as any other failed write there; one that is there
        but could not be locked, by its own path. */
    juce::String error;

    /** The file the lock is taken on. */
    static juce::File lockFileFor (const juce::File& guardedFile);

    /** Whether a file is a lock file of this kind: never listed or loaded by any reader. */
    static bool isLockFile (const juce::File& file);

private:
    int descriptor = -1;
};
