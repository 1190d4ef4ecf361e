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

// What an item that loads no plug-in is examined as: no scanner has a format of this name.
const char* const kProbeFormat = "-";

/** Where the scanner program of a plug-in whose executable is the given file may be, in the
    order it is looked for: in the bundle's Contents/Resources folder, then beside the executable. */
juce::StringArray scannerCandidates (const juce::File& executable)
{
    return {executable.getParentDirectory()
                .getParentDirectory()
                .getChildFile ("Resources")
                .getChildFile ("KorvaneScanner")
                .getFullPathName(),
            executable.getSiblingFile ("KorvaneScanner").getFullPathName()};
}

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
    for (auto& candidate : scannerCandidates (executable))
        if (juce::File (candidate).existsAsFile())
            return juce::File (candidate);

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

SubprocessScanner::Run SubprocessScanner::runChild (const juce::File& scanner, const juce::String& formatName,
                                                    const juce::String& fileOrIdentifier,
                                                    juce::OwnedArray<juce::PluginDescription>& results)
{
    const juce::StringArray arguments{scanner.getFullPathName(), "--plugin-scanner", formatName, fileOrIdentifier};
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
        return Run::startFailed;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs) + kReadGraceMs;
    ProcessWatchdog watchdog (child, timeoutMs, cancelled);

    if (!watchdog.startThread (juce::Thread::Priority::low))
    {
        // Without a watchdog a hanging plug-in would block this worker for good.
        child.kill();
        child.finish (0);
        return Run::startFailed;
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
        return Run::cancelled;

    if (output.isEmpty())
        return Run::silent;

    return isDocument ? Run::answered : Run::badOutput;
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

    switch (runChild (scanner, format.getName(), fileOrIdentifier, results))
    {
        case Run::answered:
            report (fileOrIdentifier, "OK", results);
            break;
        case Run::silent:
            if (onCrashed)
                onCrashed (fileOrIdentifier);

            reportFailure (fileOrIdentifier, "EMPTY");
            break;
        case Run::badOutput:
            reportFailure (fileOrIdentifier, "BAD_OUTPUT");
            break;
        case Run::startFailed:
            reportFailure (fileOrIdentifier, "START_FAILED");
            break;
        case Run::cancelled:
            reportFailure (fileOrIdentifier, "CANCELLED");
            break;
    }

    return true;
}

juce::String SubprocessScanner::placesLookedIn() const
{
    if (program != juce::File())
        return program.getFullPathName();

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return scannerCandidates (executable).joinIntoString (" and ");
}

juce::String SubprocessScanner::programProblem()
{
    const auto scanner = locateProgram();

    if (!scanner.existsAsFile())
        return "Korvane's scanner program is missing (looked for it at " + placesLookedIn() + ")";

    // A format no scanner knows: the child loads no plug-in and answers with an empty document.
    juce::OwnedArray<juce::PluginDescription> none;

    switch (runChild (scanner, kProbeFormat, kProbeFormat, none))
    {
        case Run::answered:
        case Run::cancelled:
            return {};
        case Run::startFailed:
            return "Korvane's scanner program could not be started (" + scanner.getFullPathName() + ")";
        case Run::silent:
        case Run::badOutput:
            break;
    }

    return "Korvane's scanner program gave no answer (" + scanner.getFullPathName() + ")";
}
