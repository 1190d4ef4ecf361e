#include "library/SubprocessScanner.h"

#include "library/LibraryLimits.h"
#include "library/ScannerChildProcess.h"
#include "text/XmlGuard.h"

namespace
{
constexpr int kStartAttempts = 3;
constexpr int kStartRetryPauseMs = 50;
constexpr int kWatchdogPollMs = 100;
constexpr int kWatchdogStopWaitMs = 500;
constexpr int kReapWaitMs = 1000;

// The scanner program writes no longer document (LibraryLimits); anything longer is not one
// and is not kept.
constexpr size_t kMaxOutputBytes = LibraryLimits::maxDocumentBytes;

// The watchdog kills the child at the limit; the read stops this much later whatever else
// still holds the pipe.
constexpr int kReadGraceMs = 250;

/** Kills the child once it has run for longer than the time limit, or at once when the
    scan is cancelled. Told to exit as soon as the child's output has been read. */
class ProcessWatchdog : public juce::Thread
{
public:
    ProcessWatchdog (ScannerChildProcess& processToWatch, int limitMs, const std::atomic<bool>& scanCancelled)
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
    ScannerChildProcess& process;
    const int timeoutMs;
    const std::atomic<bool>& cancelled;
};

/** The child's output as a document; null when it is not XML. Output that is not UTF-8, or
    beyond what one plug-in file's types can fill, is no document: JUCE's parser must never see
    it. */
std::unique_ptr<juce::XmlElement> parseDocument (const juce::MemoryBlock& output)
{
    // The root and one element per type, as many as the scanner program writes.
    static const XmlGuard::Limits limits{kMaxOutputBytes, LibraryLimits::maxTypesPerFile + 1, 64, 64, 256,
                                         kMaxOutputBytes};
    const auto text = XmlGuard::fromBytes (output.getData(), output.getSize(), limits);
    return text.has_value() && text->isNotEmpty() ? juce::XmlDocument::parse (*text) : nullptr;
}
} // namespace

bool SubprocessScanner::readDocument (const juce::MemoryBlock& output,
                                      juce::OwnedArray<juce::PluginDescription>& results)
{
    const auto xml = parseDocument (output);

    if (xml == nullptr || xml->getTagName() != "PLUGINS")
        return false;

    for (auto* element : xml->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();

        if (description->loadFromXml (*element))
            results.add (description.release());
    }

    return true;
}

SubprocessScanner::SubprocessScanner (juce::File programToRun, int childTimeoutMs)
    : program (std::move (programToRun))
    , timeoutMs (childTimeoutMs)
{
}

void SubprocessScanner::cancel()
{
    cancelled = true;
}

ScannerChildProcess::ReadEnd SubprocessScanner::readOutput (ScannerChildProcess& child, juce::MemoryBlock& output,
                                                            double deadline)
{
    // The calling JUCE thread's exit request is looked at between slices of the read, so that
    // a scan thread that reads a child itself can still be stopped.
    auto* thread = juce::Thread::getCurrentThread();

    for (;;)
    {
        const auto sliceEnd = thread != nullptr
                                  ? juce::jmin (deadline, juce::Time::getMillisecondCounterHiRes() + kWatchdogPollMs)
                                  : deadline;
        const auto end = child.readOutput (output, kMaxOutputBytes, sliceEnd, cancelled);

        if (end != ScannerChildProcess::ReadEnd::timedOut || sliceEnd >= deadline)
            return end;

        if (thread->threadShouldExit())
        {
            cancel();
            return ScannerChildProcess::ReadEnd::cancelled;
        }
    }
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
    ScannerChildProcess child;
    bool started = false;

    // A program that cannot be run is tried again as well: the file may be replaced while the
    // scan runs, and three failures in a row still end in the one code.
    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt)
    {
        started = child.start (arguments) == ScannerChildProcess::StartResult::started;

        if (!started)
            juce::Thread::sleep (kStartRetryPauseMs);
    }

    if (!started)
    {
        reportFailure (fileOrIdentifier, "START_FAILED");
        return true;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs) + kReadGraceMs;
    ProcessWatchdog watchdog (child, timeoutMs, cancelled);

    if (!watchdog.startThread (juce::Thread::Priority::low))
    {
        // Without a watchdog a hanging plug-in would block this worker for good.
        child.kill();
        child.finish (0);
        reportFailure (fileOrIdentifier, "START_FAILED");
        return true;
    }

    juce::MemoryBlock output;
    const auto end = readOutput (child, output, deadline);
    watchdog.dismiss();

    if (end != ScannerChildProcess::ReadEnd::endOfOutput && end != ScannerChildProcess::ReadEnd::childEnded)
        child.kill();

    child.finish (kReapWaitMs);

    const bool killedForCancel = watchdog.killedForCancel || end == ScannerChildProcess::ReadEnd::cancelled;
    const bool isDocument = end != ScannerChildProcess::ReadEnd::tooLong && readDocument (output, results);

    // A child killed because the scan was cancelled says nothing about its plug-in: it is
    // neither a crash nor bad output, unless it had already printed its whole answer.
    if (killedForCancel && !isDocument)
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

    report (fileOrIdentifier, "OK", results);
    return true;
}
