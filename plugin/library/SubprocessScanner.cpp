#include "library/SubprocessScanner.h"

#include "text/Utf8Text.h"

#include <mutex>

namespace
{
constexpr int kStartAttempts = 3;
constexpr int kStartRetryPauseMs = 50;
constexpr int kWatchdogPollMs = 100;
constexpr int kWatchdogStopWaitMs = 500;
constexpr int kReapWaitMs = 1000;

/** Kills the child once it has run for longer than the time limit, or at once when the
    scan is cancelled. Told to exit as soon as the child's output has been read. */
class ProcessWatchdog : public juce::Thread
{
public:
    ProcessWatchdog (juce::ChildProcess& processToWatch, int limitMs, const std::atomic<bool>& scanCancelled)
        : juce::Thread ("ScanWatchdog")
        , process (processToWatch)
        , timeoutMs (limitMs)
        , cancelled (scanCancelled)
    {
    }

    ~ProcessWatchdog() override { stopThread (kWatchdogStopWaitMs); }

    void run() override
    {
        if (timeoutMs < 1)
        {
            if (!threadShouldExit())
                process.kill();

            return;
        }

        for (int elapsed = 0; elapsed < timeoutMs; elapsed += kWatchdogPollMs)
        {
            if (threadShouldExit())
                return;

            if (cancelled.load())
            {
                killedForCancel = true;
                process.kill();
                return;
            }

            // Waiting on the thread's event rather than sleeping lets the reader end this
            // thread at once when the child finishes, instead of at the next poll.
            wait (juce::jmin (timeoutMs - elapsed, kWatchdogPollMs));
        }

        if (!threadShouldExit())
            process.kill();
    }

    /** Ends the thread without killing the child. */
    void dismiss()
    {
        signalThreadShouldExit();
        notify();
        stopThread (kWatchdogStopWaitMs);
    }

    std::atomic<bool> killedForCancel{false};

private:
    juce::ChildProcess& process;
    const int timeoutMs;
    const std::atomic<bool>& cancelled;
};

bool startChild (juce::ChildProcess& child, const juce::StringArray& arguments)
{
    // On POSIX systems JUCE creates the child's output pipe without close-on-exec. A child
    // forked by another worker while this one's pipe is being set up would inherit its write
    // end and keep it open, and this worker would then wait for that other child to end
    // (a hanging plug-in: the whole watchdog limit). Starting one child at a time closes the
    // window: once start returns, only the child holds its pipe's write end.
    static std::mutex startLock;
    const std::lock_guard<std::mutex> lock (startLock);
    return child.start (arguments, juce::ChildProcess::wantStdOut);
}

/** Makes sure the child has ended and is reaped, so that none outlives its item. */
void endChild (juce::ChildProcess& child)
{
    if (child.waitForProcessToFinish (kReapWaitMs))
        return;

    child.kill();
    child.waitForProcessToFinish (kReapWaitMs);
}

/** Everything the child prints, until it ends or is killed, as bytes: JUCE's own reader
    would make text of them unchecked. */
juce::MemoryBlock readAllOutput (juce::ChildProcess& child)
{
    juce::MemoryOutputStream output;
    char buffer[4096];

    for (;;)
    {
        const auto numRead = child.readProcessOutput (buffer, (int) sizeof (buffer));

        if (numRead <= 0)
            return output.getMemoryBlock();

        output.write (buffer, (size_t) numRead);
    }
}
} // namespace

SubprocessScanner::SubprocessScanner (juce::File programToRun, int childTimeoutMs)
    : program (std::move (programToRun))
    , timeoutMs (childTimeoutMs)
{
}

void SubprocessScanner::cancel()
{
    cancelled = true;
}

juce::File SubprocessScanner::findScannerProgram (const juce::File& executable)
{
    const juce::File candidates[] = {
        executable.getParentDirectory().getParentDirectory().getChildFile ("Resources").getChildFile ("KorvaneScanner"),
        executable.getSiblingFile ("KorvaneScanner"),
    };

    for (auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;

    return {};
}

juce::File SubprocessScanner::locateProgram() const
{
    if (program != juce::File())
        return program;

    return findScannerProgram (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

void SubprocessScanner::report (const juce::String& fileOrIdentifier, const char* resultCode,
                                const juce::OwnedArray<juce::PluginDescription>& found) const
{
    if (onResult)
        onResult (fileOrIdentifier, resultCode, found);
}

void SubprocessScanner::reportFailure (const juce::String& fileOrIdentifier, const char* resultCode) const
{
    report (fileOrIdentifier, resultCode, {});
}

bool SubprocessScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                            juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    const auto scanner = locateProgram();

    if (!scanner.existsAsFile())
    {
        reportFailure (fileOrIdentifier, "NO_HELPER");
        return true;
    }

    if (cancelled.load())
    {
        reportFailure (fileOrIdentifier, "CANCELLED");
        return true;
    }

    const juce::StringArray arguments{scanner.getFullPathName(), "--plugin-scanner", format.getName(),
                                      fileOrIdentifier};
    juce::ChildProcess child;
    bool started = false;

    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt)
    {
        started = startChild (child, arguments);

        if (!started)
            juce::Thread::sleep (kStartRetryPauseMs);
    }

    if (!started)
    {
        reportFailure (fileOrIdentifier, "START_FAILED");
        return true;
    }

    ProcessWatchdog watchdog (child, timeoutMs, cancelled);

    if (!watchdog.startThread (juce::Thread::Priority::low))
    {
        // Without a watchdog a hanging plug-in would block this worker for good.
        child.kill();
        endChild (child);
        reportFailure (fileOrIdentifier, "START_FAILED");
        return true;
    }

    const auto output = readAllOutput (child);
    watchdog.dismiss();
    endChild (child);

    // Output that is not UTF-8 is no document: JUCE's parser must never see it.
    const auto text = Utf8Text::fromBytes (output.getData(), output.getSize());
    const auto xml = text.has_value() && text->isNotEmpty() ? juce::XmlDocument::parse (*text) : nullptr;
    const bool isDocument = xml != nullptr && xml->getTagName() == "PLUGINS";

    // A child killed because the scan was cancelled says nothing about its plug-in: it is
    // neither a crash nor bad output, unless it had already printed its whole answer.
    if (watchdog.killedForCancel && !isDocument)
    {
        reportFailure (fileOrIdentifier, "CANCELLED");
        return true;
    }

    if (output.isEmpty())
    {
        if (onCrashed)
            onCrashed (fileOrIdentifier);

        reportFailure (fileOrIdentifier, "EMPTY");
        return true;
    }

    if (!isDocument)
    {
        reportFailure (fileOrIdentifier, "BAD_OUTPUT");
        return true;
    }

    for (auto* element : xml->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();

        if (description->loadFromXml (*element))
            results.add (description.release());
    }

    report (fileOrIdentifier, "OK", results);
    return true;
}
