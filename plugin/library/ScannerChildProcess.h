#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <sys/types.h>

/** One scanner child on a POSIX system: started with its standard output on a pipe, read
    within a time and size bound, killed and reaped exactly once.

    Every descriptor it creates is close-on-exec from the moment it exists, so a child that
    another worker starts meanwhile inherits none of them, and a helper that the plug-in
    starts cannot keep this child's pipe open unless it was forked without a new program.
    The read never waits for the pipe's other holders: it ends when the child has ended and
    the pipe holds nothing more, at the deadline, on cancel, or when the cap is passed.

    kill may be called from another thread (the watchdog) while the owner reads or waits;
    everything else belongs to the owning thread.
*/
class ScannerChildProcess
{
public:
    enum class StartResult
    {
        started,
        failed,     // no pipe or no process could be made
        execFailed, // the process was made but the program could not be run
    };

    enum class ReadEnd
    {
        endOfOutput, // every holder of the pipe closed it, and the child has ended
        childEnded,  // the child has ended; what the pipe held then has been read
        timedOut,    // the deadline passed first
        cancelled,   // the cancel flag was set first
        tooLong,     // the output passed the cap; the bytes beyond it were not kept
    };

    /** The most memory a child may write to (its data, heap and private writable mappings; on
        Linux). Far beyond what examining a real plug-in takes (loading its library and making
        one instance: tens to a few hundred megabytes, a large instrument's tables included),
        yet a file made to make the scanner allocate without end, such as a moduleinfo.json of
        gigabytes, ends it at once instead of taking the machine's memory for up to the time
        limit. The child then dies as one whose plug-in crashed. Address space is not limited:
        many plug-ins reserve far more of it than they use. */
    static constexpr juce::int64 dataLimitBytes = (juce::int64) 2 << 30;

    /** Whether children run under that limit here: not on macOS, which does not enforce it, nor
        in a sanitizer's build, whose shadow memory alone is beyond it. */
    static bool limitsData() noexcept;

    ScannerChildProcess() = default;

    /** Kills the child if it still runs, reaps it and closes the pipe. */
    ~ScannerChildProcess();

    /** Runs arguments[0] with the given arguments. Standard input and standard error are
        /dev/null; standard output is the pipe. */
    StartResult start (const juce::StringArray& arguments);

    /** Appends the child's output to destination until one of the ends above. deadline is on
        juce::Time::getMillisecondCounterHiRes. */
    ReadEnd readOutput (juce::MemoryBlock& destination, size_t maxBytes, double deadline,
                        const std::atomic<bool>& cancelled);

    /** Sends SIGKILL, once, unless the child has been reaped already. Thread-safe. */
    void kill();

    /** Waits up to timeoutMs for the child to end, then kills it and reaps it. */
    void finish (int timeoutMs);

private:
    bool hasEnded() const;
    void reap();
    void closeOutput();

    pid_t pid = -1;
    int outputFd = -1;
    std::mutex killLock; // orders kill against the reaping of the process id
    bool reaped = false; // written under killLock
    bool killed = false; // written under killLock

    JUCE_DECLARE_NON_COPYABLE (ScannerChildProcess)
};
