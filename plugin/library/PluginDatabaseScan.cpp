#include "library/PluginDatabase.h"

#include "library/LibraryLimits.h"

#include "edition/Edition.h"
#include "library/CanonicalPath.h"
#include "library/ScanFolders.h"
#include "library/SubprocessScanner.h"
#include "text/FileUpdateLock.h"
#include "text/FileWriter.h"

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int kMaxWorkers = 4;
constexpr int kCancelPollMs = 50;
const char* const kReportRule = "----------------------------------------";

struct FormatFolders
{
    const char* formatName;
    const char* systemFolder;
    const char* userFolder; // inside the user's home folder
};

const FormatFolders kFormatFolders[] = {
    {"VST3", "/Library/Audio/Plug-Ins/VST3", "Library/Audio/Plug-Ins/VST3"},
    {"AudioUnit", "/Library/Audio/Plug-Ins/Components", "Library/Audio/Plug-Ins/Components"},
    {"CLAP", "/Library/Audio/Plug-Ins/CLAP", "Library/Audio/Plug-Ins/CLAP"},
};

using ProgressCallback = std::function<void (double, const juce::String&)>;

struct ScanItem
{
    juce::AudioPluginFormat* format;
    juce::String file;
};

/** What the threads of one scan share. The items are fixed before the workers start;
    counters and report lines change under reportLock once they run. */
struct ScanRun
{
    std::vector<ScanItem> items;
    std::atomic<int> nextIndex{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelled{false};
    juce::WaitableEvent stopSignal; // wakes the cancel watcher when the workers are done

    juce::CriticalSection reportLock;
    ScanStats stats;
    juce::StringArray reportLines;
    std::map<juce::String, juce::String> resultCodes; // item -> its result code; guarded by reportLock
    std::set<juce::String> crashedItems;              // guarded by reportLock

    // The verdicts of the items examined so far, for the files at the end; guarded by verdictLock.
    juce::CriticalSection verdictLock;
    std::set<juce::String> examined;
    ExaminationVerdicts::Entries failures;
    ExaminationVerdicts::Entries passes;

    juce::CriticalSection progressLock;
    int finishedCount = 0; // guarded by progressLock

    // What the scan has put in the library so far, against LibraryLimits; guarded by libraryLock.
    juce::CriticalSection libraryLock;
    int libraryTypes = 0;
    size_t libraryBytes = 0;
};

/** The bytes a type adds to "known_plugins.xml": its element as JUCE writes it, with room for
    the indentation and line breaks of the file's layout. */
size_t libraryBytesOf (const juce::PluginDescription& type)
{
    constexpr size_t kLayoutBytes = 256;
    const auto element = type.createXml();
    return (size_t) element->toString (juce::XmlElement::TextFormat().withoutHeader()).getNumBytesAsUTF8() +
           kLayoutBytes;
}

/** Adds the types of one file to the library while it has room for them; false when some did
    not fit. The library's reader accepts no more than LibraryLimits allows, so a scan must
    never save more. */
bool addWithinLimits (ScanRun& run, juce::KnownPluginList& knownList,
                      const juce::OwnedArray<juce::PluginDescription>& found)
{
    // The root element and the file's declaration.
    constexpr size_t kFileBytes = 4096;

    for (auto* description : found)
    {
        const auto bytes = libraryBytesOf (*description);

        {
            const juce::ScopedLock sl (run.libraryLock);

            if (run.libraryTypes >= LibraryLimits::maxTypes ||
                run.libraryBytes + bytes > LibraryLimits::maxLibraryBytes - kFileBytes)
                return false;

            ++run.libraryTypes;
            run.libraryBytes += bytes;
        }

        knownList.addType (*description);
    }

    return true;
}

void recordResult (ScanRun& run, const juce::String& file, const char* resultCode,
                   const juce::OwnedArray<juce::PluginDescription>& found)
{
    const juce::ScopedLock sl (run.reportLock);
    const juce::String code (resultCode);
    run.resultCodes[file] = code;

    if (code == "OK")
    {
        int instruments = 0;

        for (auto* description : found)
            if (description->isInstrument)
                ++instruments;

        const int effects = found.size() - instruments;

        ++run.stats.succeeded;
        run.stats.types += found.size();
        run.stats.instruments += instruments;
        run.stats.effects += effects;
        run.reportLines.add ("OK(" + juce::String (found.size()) + " types, " + juce::String (effects) + " fx)\t" +
                             file);
    }
    else if (code == "START_FAILED" || code == "NO_HELPER")
    {
        ++run.stats.startFailed;
        run.reportLines.add (code + "\t" + file);
    }
    else
    {
        ++run.stats.empty;
        run.reportLines.add (code + "\t" + file);
    }
}

void writeReport (PluginDatabase& database, ScanRun& run, bool completed)
{
    const juce::ScopedLock sl (run.reportLock);
    const auto& stats = run.stats;

    juce::String text;
    text << "Korvane scan log " << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) << " "
         << juce::Time::getCurrentTime().toString (true, true, true, false) << "\n";
    text << "product: " << Edition::current().scanReportProduct << "\n";
    text << "formats: " << (database.scanVST3 ? "VST3 " : "") << (database.scanAU ? "AU " : "")
         << (database.scanCLAP ? "CLAP" : "") << "\n";

    if (!completed)
        text << "(scan cancelled)\n";

    text << kReportRule << "\n";

    for (auto& line : run.reportLines)
        text << line << "\n";

    text << kReportRule << "\n";
    text << "enumerated=" << stats.enumerated << " succeeded=" << stats.succeeded << " skipped=" << stats.skipped
         << " empty=" << stats.empty << " startFailed=" << stats.startFailed << "\n";
    text << "types=" << stats.types << " instruments=" << stats.instruments << " effects=" << stats.effects << "\n";

    // Line ends as every text file of the library has them.
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    database.scanLogFile.getParentDirectory().createDirectory();

    if (juce::String error; !FileWriter::writeBytes (database.scanLogFile, bytes.getData(), bytes.getDataSize(), error))
        database.lastScanWriteErrors.add (error);

    database.lastScanStats = stats;
}

/** Whether the scan is to stop before the next item: the end of the worker phase, or a
    request for the scan thread to exit, which cancels the scan right here when the watcher
    has not seen it yet (or could not be started). */
bool shouldStop (ScanRun& run, SubprocessScanner& scanner, juce::Thread* scanThread)
{
    if (run.stop.load())
        return true;

    if (scanThread == nullptr || !scanThread->threadShouldExit())
        return false;

    run.cancelled = true;
    run.stop = true;
    scanner.cancel();
    return true;
}

/** The fingerprint of the binary an item's child would open: none for identifiers (Audio
    Units) and for a bundle without a binary that is a regular file. */
std::optional<PluginBinaryFile::Fingerprint> binaryOfItem (const ScanItem& item)
{
    if (item.format->getName() != "VST3" || !juce::File::isAbsolutePath (item.file))
        return std::nullopt;

    return PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (juce::File (item.file)));
}

/** Keeps what the item's examination says, for the files at the scan's end. Types come back only
    from a child that opened the binary and created its classes: that vouches for the binary only
    if it is the same file before and after. A child that crashed or hung fails the binary it was
    given. */
void keepVerdict (ScanRun& run, const ScanItem& item, const std::optional<PluginBinaryFile::Fingerprint>& binaryBefore,
                  const juce::OwnedArray<juce::PluginDescription>& found)
{
    juce::String code;
    bool crashed = false;

    {
        const juce::ScopedLock sl (run.reportLock);
        code = run.resultCodes[item.file];
        crashed = run.crashedItems.count (item.file) > 0;
    }

    // Not examined: the child was killed for a cancel, or the scanner could not be started.
    if (code.isEmpty() || code == "CANCELLED" || code == "START_FAILED" || code == "NO_HELPER")
        return;

    const bool passed = !found.isEmpty() && binaryBefore.has_value() && binaryOfItem (item) == binaryBefore;
    const juce::ScopedLock sl (run.verdictLock);
    run.examined.insert (item.file);

    if (passed)
        run.passes[CanonicalPath::of (item.file)] = ExaminationVerdicts::pass (*binaryBefore);
    else if (crashed)
        run.failures[item.file] = ExaminationVerdicts::failure (item.file, binaryBefore);
}

void runWorker (ScanRun& run, SubprocessScanner& scanner, juce::KnownPluginList& knownList,
                const ProgressCallback& progressCallback, juce::Thread* scanThread)
{
    const auto total = (int) run.items.size();

    // The stop flag is looked at only between items: an item once taken is always finished.
    while (!shouldStop (run, scanner, scanThread))
    {
        const int index = run.nextIndex.fetch_add (1);

        if (index >= total)
            return;

        const auto& item = run.items[(size_t) index];
        juce::OwnedArray<juce::PluginDescription> found;
        const auto binaryBefore = binaryOfItem (item);
        scanner.findPluginTypesFor (*item.format, found, item.file);
        keepVerdict (run, item, binaryBefore, found);

        if (!addWithinLimits (run, knownList, found))
        {
            const juce::ScopedLock sl (run.reportLock);
            run.reportLines.add ("LIBRARY_FULL\t" + item.file);
        }

        // Counting and reporting under one lock keeps the reported fraction rising, also when
        // two workers finish at the same moment.
        const juce::ScopedLock sl (run.progressLock);
        const int finished = ++run.finishedCount;

        if (progressCallback)
            progressCallback ((double) finished / (double) total, item.file);
    }
}

/** Watches for a cancel until the stop flag is set; the running children are killed at once. */
void runCancelWatcher (ScanRun& run, SubprocessScanner& scanner, juce::Thread* scanThread)
{
    while (!shouldStop (run, scanner, scanThread))
        run.stopSignal.wait (kCancelPollMs);
}

/** Lists the plug-in files of a format found in folders, in the order JUCE's own search gives
    them, but visiting each real folder once: JUCE's search follows every link to a folder, so a
    link back to its own folder (or two, "loopA -> ." and "loopB -> .") made it list each plug-in
    again at every depth, or walk on for ever. A folder reached again through a link, and a bundle
    reached through a second path, are left out. Looks at the scan thread's exit request between
    entries; false when it stopped for it. */
class PluginFileSearch
{
public:
    PluginFileSearch (juce::AudioPluginFormat& formatToFind, juce::Thread* threadToWatch)
        : format (formatToFind)
        , thread (threadToWatch)
    {
    }

    bool search (const juce::FileSearchPath& folders, juce::StringArray& results)
    {
        for (int i = 0; i < folders.getNumPaths(); ++i)
            if (!searchFolder (folders[i], results))
                return false;

        return true;
    }

private:
    using Identity = std::pair<dev_t, ino_t>;
    using FileStatus = struct stat;

    /** Whether the file (through links) was not seen before; false also when it names nothing. */
    bool firstVisit (const juce::File& file)
    {
        FileStatus info{};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        return visited.insert ({info.st_dev, info.st_ino}).second;
    }

    bool shouldStop() const { return thread != nullptr && thread->threadShouldExit(); }

    bool searchFolder (const juce::File& folder, juce::StringArray& results)
    {
        if (!folder.isDirectory() || !firstVisit (folder))
            return !shouldStop();

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (shouldStop())
                return false;

            const auto file = entry.getFile();

            if (format.fileMightContainThisPluginType (file.getFullPathName()))
            {
                if (firstVisit (file))
                    results.add (file.getFullPathName());
            }
            else if (file.isDirectory() && !searchFolder (file, results))
            {
                return false;
            }
        }

        return !shouldStop();
    }

    juce::AudioPluginFormat& format;
    juce::Thread* const thread;
    std::set<Identity> visited;
};

/** The plug-in files and identifiers of a format in the folders; false when the scan thread was
    asked to exit meanwhile. */
bool listPluginFiles (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders, juce::Thread* scanThread,
                      juce::StringArray& results)
{
    // Formats whose plug-ins are not files in folders (Audio Units) list them their own way.
    if (format.getName() != "VST3")
    {
        results = format.searchPathsForPlugins (folders, true, false);
        return scanThread == nullptr || !scanThread->threadShouldExit();
    }

    return PluginFileSearch (format, scanThread).search (folders, results);
}

/** Starts a standard thread; false when the system has none to give. */
template <typename Function>
bool tryStartThread (std::vector<std::thread>& threads, Function&& function)
{
    try
    {
        threads.emplace_back (std::forward<Function> (function));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace

juce::FileSearchPath PluginDatabase::searchPathFor (juce::AudioPluginFormat& format, const juce::File& homeFolder)
{
    auto path = format.getDefaultLocationsToSearch();

    for (auto& folders : kFormatFolders)
    {
        if (format.getName() != folders.formatName)
            continue;

        // Compared as folders, since the default locations spell the home folder as "~".
        path.addIfNotAlreadyThere (juce::File (folders.systemFolder));
        path.addIfNotAlreadyThere (homeFolder.getChildFile (folders.userFolder));
    }

    return path;
}

void PluginDatabase::scan (std::function<void (double, const juce::String&)> progressCallback, bool startAfresh)
{
    ScanRun run;
    lastScanWriteErrors.clear();
    lastScanScannerProblem.clear();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto* scanThread = juce::Thread::getCurrentThread();

    const std::pair<const char*, bool> formatsToScan[] = {
        {"VST3", scanVST3},
        {"AudioUnit", scanAU},
        {"CLAP", scanCLAP},
    };

    std::vector<ScanItem> found;

    for (auto& [formatName, enabled] : formatsToScan)
    {
        if (!enabled)
            continue;

        juce::AudioPluginFormat* format = nullptr;

        for (auto* candidate : formatManager.getFormats())
            if (format == nullptr && candidate->getName() == formatName)
                format = candidate;

        if (format == nullptr)
            continue;

        juce::StringArray files;

        if (!listPluginFiles (*format, ScanFolders::forFormat (*format, home), scanThread, files))
        {
            run.cancelled = true;
            break;
        }

        for (auto& file : files)
            found.push_back ({format, file});
    }

    SubprocessScanner scanner (scannerProgram, scannerTimeoutMs);

    // Without a scanner program that works, every item would fail alike: that says nothing about
    // the plug-ins, and must not cost the library what earlier scans found.
    if (!found.empty() && !run.cancelled.load())
    {
        lastScanScannerProblem = scanner.programProblem();

        if (lastScanScannerProblem.isNotEmpty())
        {
            lastScanStats = {};
            lastScanStats.enumerated = (int) found.size();

            if (progressCallback)
                progressCallback (1.0, {});

            return;
        }
    }

    // A close while the scanner program was asked ends the scan before it changes anything on disk.
    if (scanThread != nullptr && scanThread->threadShouldExit())
        run.cancelled = true;

    knownList.clear();

    // The files as the scan begins: what it finds is merged into them at its end, and what
    // another program records meanwhile is told from what they held now.
    ExaminationVerdicts::Entries failuresBefore, passesBefore;

    if (!run.cancelled.load())
    {
        if (juce::String error; !saveUnsavedCrashes (error))
            lastScanWriteErrors.add (error);

        readVerdicts();
        passesBefore = scannedBinaries.entriesNow();
        const juce::ScopedLock sl (crashLock);
        failuresBefore = crashed;
    }

    for (auto& item : found)
    {
        ++run.stats.enumerated;

        if (!startAfresh && isCrashedFile (item.file))
        {
            ++run.stats.skipped;
            run.reportLines.add ("SKIPPED(crashed-list)\t" + item.file);
        }
        else
        {
            run.items.push_back (item);
        }
    }

    if (run.items.empty() || run.cancelled.load())
    {
        if (!run.cancelled.load())
            saveScanVerdicts ({}, {}, {}, failuresBefore, passesBefore, true, startAfresh, false);

        writeReport (*this, run, !run.cancelled.load());

        if (progressCallback)
            progressCallback (1.0, {});

        return;
    }

    scanner.onCrashed = [&run] (const juce::String& file)
    {
        const juce::ScopedLock sl (run.reportLock);
        run.crashedItems.insert (file);
    };
    scanner.onResult = [&run] (const juce::String& file, const char* resultCode,
                               const juce::OwnedArray<juce::PluginDescription>& found)
    { recordResult (run, file, resultCode, found); };

    std::vector<std::thread> watcher;
    tryStartThread (watcher, [&] { runCancelWatcher (run, scanner, scanThread); });

    std::vector<std::thread> workers;
    const auto numWorkers = juce::jmin ((int) run.items.size(), kMaxWorkers);
    std::atomic<int> workersRunning{0};

    for (int i = 0; i < numWorkers; ++i)
    {
        ++workersRunning;

        const auto started = tryStartThread (workers,
                                             [&]
                                             {
                                                 runWorker (run, scanner, knownList, progressCallback, scanThread);

                                                 if (--workersRunning == 0)
                                                     run.stopSignal.signal();
                                             });

        if (!started)
        {
            --workersRunning;
            break;
        }
    }

    if (workers.empty())
    {
        // Out of threads: the items are still examined, one after the other, here; the scan
        // thread's exit request is then seen between items and while a child is read.
        runWorker (run, scanner, knownList, progressCallback, scanThread);
    }
    else if (watcher.empty())
    {
        // No watcher could be started: this thread watches until the last worker is done.
        while (workersRunning.load() > 0)
        {
            if (shouldStop (run, scanner, scanThread))
                break;

            run.stopSignal.wait (kCancelPollMs);
        }
    }

    for (auto& worker : workers)
        worker.join();

    run.stop = true;
    run.stopSignal.signal();

    for (auto& thread : watcher)
        thread.join();

    saveScanVerdicts (run.examined, run.failures, run.passes, failuresBefore, passesBefore, !run.cancelled.load(),
                      startAfresh, true);

    writeReport (*this, run, !run.cancelled.load());

    if (progressCallback)
        progressCallback (1.0, {});
}

void PluginDatabase::saveScanVerdicts (const std::set<juce::String>& examined,
                                       const ExaminationVerdicts::Entries& failures,
                                       const ExaminationVerdicts::Entries& passes,
                                       const ExaminationVerdicts::Entries& failuresBefore,
                                       const ExaminationVerdicts::Entries& passesBefore, bool completed,
                                       bool startAfresh, bool itemsExamined)
{
    // A completed scan's record is what it vouched for; a completed fresh scan's crash list, what
    // failed in it. Whatever another program recorded meanwhile stays, and so does all that a
    // cancelled scan did not examine.
    juce::StringArray errors;
    updateVerdicts (
        [&] (ExaminationVerdicts::Entries& failuresNow, ExaminationVerdicts::Entries& passesNow)
        {
            ExaminationVerdicts::mergeScan (examined, failures, failuresBefore, completed && startAfresh, failuresNow);
            ExaminationVerdicts::mergeScan (examined, passes, passesBefore, completed, passesNow);
        },
        itemsExamined, completed, errors);

    lastScanWriteErrors.addArray (errors);
}
