/*
 * Runs whole plug-in scans through PluginDatabase and checks what they leave behind: the report,
 * the counters, the known list, the crash list and the progress calls. A test fills the fixture's
 * plug-in folder, pairs it with a scanner program through setupWith, scans, and reads the results
 * back. The program is either the real scanner, run on copied test bundles, or a shell script
 * whose timing and output the test controls. Such scripts leave log lines or marker files, which
 * show how many children ran and when. Several children can end in any order, so results from more
 * than one are sorted before they are compared.
 */
#include "LibraryTestSupport.h"

#include "library/ScanThread.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

using namespace LibraryTest;

namespace
{
// The two closing lines of a report on a scan that examined nothing. They are compared as whole
// text, so the order of the counters and the spacing count too.
const std::string kNoCounters = "enumerated=0 succeeded=0 skipped=0 empty=0 startFailed=0";
const std::string kNoTypes = "types=0 instruments=0 effects=0";

/** A stand-in scanner program (the item is its third argument) that appends "start <item>"
    to a shared log, holds until @COUNT@ children have started, and appends "done <item>"
    after its output, just before it exits. A worker starts its next child only once the
    previous one has exited, so the log never shows more children running than there are
    workers, and the hold makes that many run together. Each line is one whole append, so
    the log keeps the order in which things happened.

    After the hold a child lingers a little, long enough for a worker beyond the expected
    number to start its child and show up in the count. When the expected number never
    start, the first child to give up writes "gave up" and lets the others go. */
/** The first line of a stand-in scanner: before a scan examines anything, it asks the scanner
    program about an item that loads no plug-in, and a working one answers at once. */
const juce::String kAnswersTheScansFirstQuestion = "[ \"$2\" = - ] && { echo '<PLUGINS/>'; exit 0; }\n";

// clang-format off
const char* const kHoldingScanner = R"sh(log="@LOG@"
echo "start $3" >> "$log"
end=$(($(date +%s) + 60))
while [ "$(grep -c '^start ' "$log")" -lt @COUNT@ ] && ! grep -q '^gave up$' "$log"; do
  if [ "$(date +%s)" -ge "$end" ]; then echo 'gave up' >> "$log"; fi
  sleep 0.05
done
sleep 0.2
echo '<PLUGINS/>'
echo "done $3" >> "$log")sh";
// clang-format on

std::string line (const juce::String& text)
{
    // Expected lines are joined from juce paths, while the report holds std::string lines.
    return text.toStdString();
}

// Takes its argument by value, so the caller's lines keep their order. Used for report bodies in
// which the order depends on which child ends first.
std::vector<std::string> sorted (std::vector<std::string> lines)
{
    std::sort (lines.begin(), lines.end());
    return lines;
}

// The sort is case-sensitive, and expected lists must be written in the same order: "Korvane Test
// Beta" comes before "KorvaneTestEffect" because a space sorts before a "T".
juce::StringArray namesIn (const juce::KnownPluginList& list)
{
    juce::StringArray names;

    for (auto& type : list.getTypes())
        names.add (type.name);

    names.sort (false);
    return names;
}

// Used where two lists must hold the same items, duplicates included, but may differ in order.
juce::StringArray sortedCopy (juce::StringArray texts)
{
    texts.sort (false);
    return texts;
}

/** What the stand-in scanners of one scan wrote to their shared log, read in the order the
    lines were appended: "start <item>" as a child begins, "done <item>" just before it ends. */
struct ChildLog
{
    juce::StringArray started;
    juce::StringArray done;
    int mostAtOnce = 0; // the most children between their start and done lines at one time
    bool gaveUp = false;
};

// Replays the log with a running count. For example, start A, start B, done A, start C, done B,
// done C takes the count through 1, 2, 1, 2, 1, 0, so mostAtOnce is 2. Other lines are ignored.
ChildLog readChildLog (const juce::File& log)
{
    ChildLog children;
    int running = 0;

    for (auto& entry : juce::StringArray::fromLines (log.loadFileAsString()))
    {
        if (entry.startsWith ("start "))
        {
            // Takes everything after the first space, so an item path that has spaces itself stays
            // whole.
            children.started.add (entry.fromFirstOccurrenceOf (" ", false, false));
            children.mostAtOnce = std::max (children.mostAtOnce, ++running);
        }
        else if (entry.startsWith ("done "))
        {
            children.done.add (entry.fromFirstOccurrenceOf (" ", false, false));
            --running;
        }
        else if (entry == "gave up")
        {
            children.gaveUp = true;
        }
    }

    return children;
}

/** Every progress call of one scan, in the order made. */
struct ProgressLog
{
    // The returned function keeps a pointer to this object, so the log must outlive the scan and
    // stay where it is.
    std::function<void (double, const juce::String&)> callback()
    {
        return [this] (double fraction, const juce::String& file)
        {
            // Lets the callback be called from several threads at once. The tests read calls
            // without the lock, but only after scan has returned.
            const std::lock_guard<std::mutex> lock (mutex);
            calls.emplace_back (fraction, file);
        };
    }

    std::mutex mutex;
    std::vector<std::pair<double, juce::String>> calls;
};

// Signal 0 delivers nothing and only asks whether the process exists; ESRCH is the answer for one
// that doesn't. A child that has ended but hasn't been waited for still exists, so this also shows
// that it was reaped. The check for a positive pid matters because kill treats 0 and negative
// numbers as process groups, and a file name that isn't a number reads as 0.
bool processIsGone (int pid)
{
    return pid > 0 && ::kill (pid, 0) == -1 && errno == ESRCH;
}

class PluginScan : public ::testing::Test
{
protected:
    // createTempFile only chooses an unused name. Creating the plug-in folder creates the work
    // folder above it as well.
    void SetUp() override
    {
        workFolder = juce::File::createTempFile ("plugin-scan");
        pluginFolder = workFolder.getChildFile ("plugins");
        pluginFolder.createDirectory();
    }

    // Library files lie outside the work folder, so both are deleted to keep one test's lists and
    // reports from reaching the next.
    void TearDown() override
    {
        workFolder.deleteRecursively();
        libraryFolder().deleteRecursively();
    }

    // The plug-in folder is the whole search path, so plug-ins installed on the machine can't
    // change the exact counts the tests expect.
    ScanSetup setupWith (const juce::File& scanner)
    {
        return ScanSetup (juce::FileSearchPath (pluginFolder.getFullPathName()), scanner);
    }

    /** Folders that the VST3 format takes for bundles; a stand-in scanner ignores them. */
    juce::StringArray makeItems (int count)
    {
        juce::StringArray items;

        for (int i = 0; i < count; ++i)
        {
            const auto item = pluginFolder.getChildFile ("Item" + juce::String (i) + ".vst3");
            // Also creates the plug-in folder again when the caller has just deleted it.
            item.createDirectory();
            items.add (item.getFullPathName());
        }

        return items;
    }

    /** A stand-in scanner for the worker count; see kHoldingScanner. */
    juce::File writeHoldingScanner (const juce::File& log, int childrenToWaitFor)
    {
        // The answering line has to come first: the scan's opening question then exits before the
        // script reaches the log, and isn't counted as a child that examines an item.
        return writeScript (workFolder.getChildFile ("scanner.sh"),
                            kAnswersTheScansFirstQuestion + juce::String (kHoldingScanner)
                                                                .replace ("@LOG@", log.getFullPathName())
                                                                .replace ("@COUNT@", juce::String (childrenToWaitFor)));
    }

    juce::File workFolder;
    juce::File pluginFolder;
};

TEST_F (PluginScan, SearchPathStartsWithTheFormatsOwnLocationsThenAddsTheStandardFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::VST3PluginFormat format;

    const auto path = PluginDatabase::searchPathFor (format, home);

#if JUCE_LINUX
    // On Linux the format's three locations come first and the two standard folders follow, five
    // in all. On the Mac the format's locations and the standard folders are the same two, so
    // nothing is added.
    const juce::File expected[] = {home.getChildFile (".vst3"), juce::File ("/usr/lib/vst3"),
                                   juce::File ("/usr/local/lib/vst3"), juce::File ("/Library/Audio/Plug-Ins/VST3"),
                                   home.getChildFile ("Library/Audio/Plug-Ins/VST3")};
#elif JUCE_MAC
    const juce::File expected[] = {home.getChildFile ("Library/Audio/Plug-Ins/VST3"),
                                   juce::File ("/Library/Audio/Plug-Ins/VST3")};
#endif

    // Stops the test on a wrong count, because the loop below would otherwise index past the end
    // of expected.
    ASSERT_EQ (path.getNumPaths(), (int) std::size (expected));

    for (int i = 0; i < path.getNumPaths(); ++i)
        EXPECT_EQ (path[i], expected[i]) << i;
}

TEST_F (PluginScan, WithoutAChooserAScanSearchesTheStandardFolders)
{
    // An empty Chooser stands for no choice made, so forFormat must give the path that
    // searchPathFor builds. Comparing the text checks the order of the folders as well.
    const ScopedScanFolders standardFolders (ScanFolders::Chooser{});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::VST3PluginFormat format;

    EXPECT_EQ (ScanFolders::forFormat (format, home).toString(),
               PluginDatabase::searchPathFor (format, home).toString());
}

TEST_F (PluginScan, StandardFoldersAlreadyNamedByTheFormatAreNotAddedAgain)
{
    // Both standard folders are already here, one of them with a tilde and a trailing slash. They
    // must be recognised as folders and not by spelling, or the path would grow beyond two
    // entries.
    FolderVst3Format format (juce::FileSearchPath ("~/Library/Audio/Plug-Ins/VST3/;/Library/Audio/Plug-Ins/VST3"));

    const auto path =
        PluginDatabase::searchPathFor (format, juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    EXPECT_EQ (path.getNumPaths(), 2);
}

TEST_F (PluginScan, EachBundleInTheUserFolderIsExaminedOnce)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto userFolder = home.getChildFile ("Library/Audio/Plug-Ins/VST3");
    const auto bundle = copyBundle ("KorvaneTestEffect", userFolder);

    // The standard folders of a format that names the user folder itself, in its own spelling;
    // of those, the scan searches the ones in the test's home.
    FolderVst3Format format (juce::FileSearchPath ("~/Library/Audio/Plug-Ins/VST3/"));
    const auto standard = PluginDatabase::searchPathFor (format, home);
    juce::FileSearchPath inHome;

    // Drops the system-wide folders, whose contents depend on the machine.
    for (int i = 0; i < standard.getNumPaths(); ++i)
        if (standard[i].isAChildOf (home))
            inHome.add (standard[i]);

    ScanSetup setup (inHome, TestPaths::scanner());

    setup.database->scan ({});
    // This folder lies outside the fixture's work folder, so TearDown wouldn't remove it. It goes
    // before the expectations, so a failed one can't leave the bundle behind.
    userFolder.deleteRecursively();

    // A count of 1 shows that the tilde spelling and the full path were taken for one folder.
    EXPECT_EQ (setup.database->lastScanStats.enumerated, 1);
    EXPECT_EQ (setup.database->lastScanStats.succeeded, 1);
    EXPECT_EQ (readScanReport (setup.database->scanLogFile).body,
               std::vector<std::string>{line ("OK(1 types, 1 fx)\t" + bundle.getFullPathName())});
}

// Six items go in: three bundles that load, one that crashes, one that hangs and a folder with no
// module. The types add up as 1 + 1 + 2 = 4, the effects as 0 + 1 + 1 = 2 and the instruments as 1
// + 0 + 1 = 2.
TEST_F (PluginScan, MixedSetIsCountedReportedAndCollected)
{
    juce::StringArray paths;

    for (auto& name : {"KorvaneTestInstrument", "KorvaneTestEffect", "KorvaneTestTwoClasses", "KorvaneTestCrashOnLoad",
                       "KorvaneTestHangOnLoad"})
        paths.add (copyBundle (name, pluginFolder).getFullPathName());

    // Looks like a bundle but has no binary. The scanner still answers for it, with no types, so
    // it counts as succeeded and not as empty: 3 + 1 gives the 4 in the report.
    const auto nothingInside = pluginFolder.getChildFile ("Nothing Inside.vst3");
    nothingInside.getChildFile ("Contents").createDirectory();

    auto setup = setupWith (TestPaths::scanner());
    auto& database = *setup.database;
    // The hanging module is killed at this limit; every other item ends long before it.
    database.scannerTimeoutMs = 10000;

    database.scan ({});

    const auto report = readScanReport (database.scanLogFile);
    // The lines below index the head, so a wrong size must end the test. A cancelled scan would
    // have a fourth head line.
    ASSERT_EQ (report.head.size(), 3u);
    EXPECT_TRUE (isReportTitle (report.head[0])) << report.head[0];
    EXPECT_EQ (report.head[1], "product: INST");
    EXPECT_EQ (report.head[2], "formats: VST3 AU CLAP");
    EXPECT_EQ (sorted (report.body),
               sorted ({line ("OK(1 types, 0 fx)\t" + paths[0]), line ("OK(1 types, 1 fx)\t" + paths[1]),
                        line ("OK(2 types, 1 fx)\t" + paths[2]), line ("EMPTY\t" + paths[3]),
                        line ("EMPTY\t" + paths[4]), line ("OK(0 types, 0 fx)\t" + nothingInside.getFullPathName())}));
    EXPECT_EQ (report.tail, (std::vector<std::string>{"enumerated=6 succeeded=4 skipped=0 empty=2 startFailed=0",
                                                      "types=4 instruments=2 effects=2"}));

    const auto& stats = database.lastScanStats;
    EXPECT_EQ (stats.enumerated, 6);
    EXPECT_EQ (stats.succeeded, 4);
    EXPECT_EQ (stats.empty, 2);
    EXPECT_EQ (stats.types, 4);
    EXPECT_EQ (stats.instruments, 2);
    EXPECT_EQ (stats.effects, 2);

    EXPECT_EQ (namesIn (database.knownList), juce::StringArray ("Korvane Test Alpha", "Korvane Test Beta",
                                                                "KorvaneTestEffect", "KorvaneTestInstrument"));

    // The crash and the hang are both listed, in this order and with nothing else. The folder
    // without a module is absent, since an answer with no types isn't a crash.
    EXPECT_EQ (readBytes (database.crashedFile),
               crashListLine (juce::File (paths[3])) + crashListLine (juce::File (paths[4])));
    EXPECT_TRUE (database.isCrashedFile (paths[3]));
    EXPECT_TRUE (database.isCrashedFile (paths[4]));
}

TEST_F (PluginScan, CrashListedItemIsSkippedAndLoggedFirst)
{
    const auto effect = copyBundle ("KorvaneTestEffect", pluginFolder).getFullPathName();
    const auto crashed = copyBundle ("KorvaneTestTwoClasses", pluginFolder).getFullPathName();
    auto setup = setupWith (TestPaths::scanner());
    auto& database = *setup.database;
    database.markCrashedFile (crashed);

    database.scan ({});

    const auto report = readScanReport (database.scanLogFile);
    // Compared unsorted on purpose: the skipped item needs no child, and its line must come before
    // the result of the one item that does.
    EXPECT_EQ (report.body, (std::vector<std::string>{line ("SKIPPED(crashed-list)\t" + crashed),
                                                      line ("OK(1 types, 1 fx)\t" + effect)}));
    EXPECT_EQ (report.tail, (std::vector<std::string>{"enumerated=2 succeeded=1 skipped=1 empty=0 startFailed=0",
                                                      "types=1 instruments=0 effects=1"}));
    EXPECT_EQ (namesIn (database.knownList), juce::StringArray ("KorvaneTestEffect"));
    EXPECT_TRUE (database.isCrashedFile (crashed)) << "the skipped item stays on the crash list";
    // The tab ends the path in the crash list, so an entry whose path merely begins with this one
    // can't match.
    EXPECT_NE (readBytes (database.crashedFile).find (line (crashed + "\t")), std::string::npos);
}

struct UnusableScannerCase
{
    // Names the case in failure messages.
    const char* what;
    bool exists;
    // The start of the expected message; the test appends the program's full path and a closing
    // bracket.
    const char* problem;
};

// Every item would fail alike: that says nothing about the plug-ins, so the scan stops before it
// changes anything (BrokenScannerTest follows the library's files through a rescan).
TEST_F (PluginScan, ScannerProgramMissingOrNotRunnableStopsTheScanAndMarksNothing)
{
    const UnusableScannerCase cases[] = {
        {"missing", false, "Korvane's scanner program is missing (looked for it at "},
        {"not executable", true, "Korvane's scanner program could not be started ("},
    };

    copyBundle ("KorvaneTestEffect", pluginFolder);
    const auto program = workFolder.getChildFile ("KorvaneScanner");

    for (auto& testCase : cases)
    {
        // Both cases use the same path, so each must begin without a program there.
        program.deleteFile();

        if (testCase.exists)
        {
            // This script would answer correctly if it could run, which leaves the missing execute
            // permission as the only reason to stop.
            program.replaceWithText ("#!/bin/sh\necho '<PLUGINS/>'\n");
            program.setExecutePermission (false);
        }

        auto setup = setupWith (program);
        auto& database = *setup.database;
        // An entry from before the scan, to show that a scan which can't start leaves the known
        // list alone.
        database.knownList.addType (makeDescription ("Kept", "/p/Kept.vst3"));

        database.scan ({}, true);

        EXPECT_EQ (database.lastScanScannerProblem, testCase.problem + program.getFullPathName() + ")")
            << testCase.what;
        // The scan stops as a whole before it tries an item, so no item is counted as one that
        // failed to start.
        EXPECT_EQ (database.lastScanStats.startFailed, 0) << testCase.what;
        EXPECT_EQ (database.knownList.getNumTypes(), 1) << testCase.what;
        EXPECT_TRUE (database.crashed.empty()) << testCase.what;
        EXPECT_FALSE (database.crashedFile.exists()) << testCase.what;
        // No report is written either; the reason is found only in lastScanScannerProblem.
        EXPECT_FALSE (database.scanLogFile.exists()) << testCase.what;
    }
}

// The fast item's child answers only once the hanging item's child has started, so a scan that
// examined the two one after the other would deliver the fast result only after the hang's
// limit (either order), and one that runs them side by side delivers it at once.
TEST_F (PluginScan, FastItemIsDoneWhileAnotherHangs)
{
    const auto hanging = pluginFolder.getChildFile ("Hang.vst3");
    const auto fast = pluginFolder.getChildFile ("Fast.vst3");
    hanging.createDirectory();
    fast.createDirectory();
    const auto hangStarted = workFolder.getChildFile ("hang-started");
    // For the hanging item, exec puts sleep in the shell's own process, so killing the child ends
    // the sleep too. The fast item's child gives up waiting after 30 seconds, well beyond the 10
    // second limit, so a scan that takes one item at a time can't get a fast answer from it.
    const auto scanner = writeScript (workFolder.getChildFile ("scanner.sh"),
                                      kAnswersTheScansFirstQuestion +
                                          "case \"$3\" in\n"
                                          "  *Hang.vst3) touch \"" +
                                          hangStarted.getFullPathName() +
                                          "\"; exec sleep 600 ;;\n"
                                          "esac\n"
                                          "end=$(($(date +%s) + 30))\n"
                                          "while [ ! -e \"" +
                                          hangStarted.getFullPathName() +
                                          "\" ] && [ \"$(date +%s)\" -lt $end ]; do sleep 0.05; done\n"
                                          "echo '<PLUGINS/>'");
    auto setup = setupWith (scanner);
    auto& database = *setup.database;
    constexpr int kHangLimitMs = 10000;
    database.scannerTimeoutMs = kHangLimitMs;

    std::mutex mutex;
    // Stays negative if the fast item is never reported. Without this, a missing call would pass
    // the upper bound below.
    double fastDoneMs = -1.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    database.scan (
        [&] (double, const juce::String& file)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (file == fast.getFullPathName())
                fastDoneMs = juce::Time::getMillisecondCounterHiRes() - start;
        });

    EXPECT_GE (fastDoneMs, 0.0) << "the fast item was reported";
    // Half the limit is 5 seconds: ample for two children to start, yet clearly short of the 10
    // seconds after which the hanging one is killed.
    EXPECT_LT (fastDoneMs, kHangLimitMs / 2) << "the fast item waited for the hanging one";

    const auto report = readScanReport (database.scanLogFile);
    EXPECT_EQ (sorted (report.body), sorted ({line ("EMPTY\t" + hanging.getFullPathName()),
                                              line ("OK(0 types, 0 fx)\t" + fast.getFullPathName())}));
}

struct IdleScanCase
{
    const char* what;
    bool vst3, au, clap;
    bool withPlugin;
    // The exact text of the third head line, including any space at its end.
    const char* formatsLine;
};

TEST_F (PluginScan, ScanWithNothingToExamineReportsZeroAndFinishes)
{
    // The expected lines fit the pieces "VST3 ", "AU " and "CLAP" joined in that order, which is
    // why VST3 alone ends in a space and AU CLAP doesn't. The line follows the switches, not what
    // is registered: in the third case AU and CLAP are named although the only bundle present is a
    // VST3 one, which must not be examined.
    const IdleScanCase cases[] = {
        {"every format off", false, false, false, true, "formats: "},
        {"only VST3, nothing installed", true, false, false, false, "formats: VST3 "},
        {"only formats that are not registered", false, true, true, true, "formats: AU CLAP"},
        {"every format on, nothing installed", true, true, true, false, "formats: VST3 AU CLAP"},
    };

    for (auto& testCase : cases)
    {
        pluginFolder.deleteRecursively();
        pluginFolder.createDirectory();

        if (testCase.withPlugin)
            copyBundle ("KorvaneTestEffect", pluginFolder);

        auto setup = setupWith (TestPaths::scanner());
        auto& database = *setup.database;
        database.scanVST3 = testCase.vst3;
        database.scanAU = testCase.au;
        database.scanCLAP = testCase.clap;
        // The next three lines plant old state. The stale type and the count of 99 must be gone
        // after the scan, while the crash list must keep its exact bytes.
        database.knownList.addType (makeDescription ("Stale", "/p/Stale.vst3"));
        database.lastScanStats.enumerated = 99;
        writeBytes (database.crashedFile, "/p/kept.vst3\t1\r\n");
        ProgressLog progress;

        database.scan (progress.callback());

        const auto report = readScanReport (database.scanLogFile);
        ASSERT_EQ (report.head.size(), 3u) << testCase.what << ": no cancel line";
        EXPECT_TRUE (isReportTitle (report.head[0])) << testCase.what;
        EXPECT_EQ (report.head[1], "product: INST") << testCase.what;
        EXPECT_EQ (report.head[2], testCase.formatsLine) << testCase.what;
        EXPECT_TRUE (report.body.empty()) << testCase.what;
        EXPECT_EQ (report.tail, (std::vector<std::string>{kNoCounters, kNoTypes})) << testCase.what;
        EXPECT_EQ (database.lastScanStats.enumerated, 0) << testCase.what;
        EXPECT_TRUE (database.isEmpty()) << testCase.what;
        EXPECT_EQ (readBytes (database.crashedFile), "/p/kept.vst3\t1\r\n")
            << testCase.what << ": crash list untouched";
        // With no items, the closing call is the only one: fraction 1 and an empty file name.
        ASSERT_EQ (progress.calls.size(), 1u) << testCase.what;
        EXPECT_EQ (progress.calls[0], std::make_pair (1.0, juce::String())) << testCase.what;
    }
}

TEST_F (PluginScan, WorkersAreAsManyAsItemsUpToFourAndProgressRisesToOne)
{
    // One and three items lie below the limit of four workers, four meets it and five just passes
    // it. Nine keeps the workers busy for more than two rounds, as 4 + 4 + 1.
    for (int numItems : {1, 3, 4, 5, 9})
    {
        pluginFolder.deleteRecursively();
        const auto items = makeItems (numItems);
        const auto expectedWorkers = std::min (numItems, 4);
        const auto log = workFolder.getChildFile ("children.log");
        // Children append to this file. Start lines left by the previous round would release the
        // hold too early and spoil the count.
        log.deleteFile();

        auto setup = setupWith (writeHoldingScanner (log, expectedWorkers));
        // The children end on their own; the watchdog must not cut one short and so leave
        // its worker free while the log still counts the child as running.
        setup.database->scannerTimeoutMs = 120000;
        ProgressLog progress;

        setup.database->scan (progress.callback());

        const auto children = readChildLog (log);
        EXPECT_FALSE (children.gaveUp) << numItems << " items: " << expectedWorkers << " children never ran at once";
        // Equality catches both errors: a lower number means too few workers, a higher one means
        // an extra worker started a child during the linger.
        EXPECT_EQ (children.mostAtOnce, expectedWorkers) << numItems << " items";
        EXPECT_EQ (sortedCopy (children.started), sortedCopy (items)) << numItems << " items: every item examined once";
        EXPECT_EQ (sortedCopy (children.done), sortedCopy (items)) << numItems << " items: every child ended by itself";
        EXPECT_EQ (setup.database->lastScanStats.succeeded, numItems);

        // One call for each item and one closing call.
        ASSERT_EQ (progress.calls.size(), (size_t) numItems + 1) << numItems << " items";
        juce::StringArray reported;

        for (int i = 0; i < numItems; ++i)
        {
            // The calls must come in rising order: with four items, 0.25, 0.5, 0.75 and 1. The
            // comparison is exact, so the scan has to divide the finished count by the total;
            // adding up steps could round differently.
            EXPECT_EQ (progress.calls[(size_t) i].first, (double) (i + 1) / numItems)
                << numItems << " items, call " << i;
            reported.add (progress.calls[(size_t) i].second);
        }

        EXPECT_EQ (progress.calls.back(), std::make_pair (1.0, juce::String()));
        // Which item belongs to which fraction depends on the children, so only the set of names
        // is checked.
        EXPECT_EQ (sortedCopy (reported), sortedCopy (items)) << "each item reported once";
    }
}

// The two ways in which the owner of a ScanThread can end a running scan. Both must give the same
// results.
enum class OwnerEnds
{
    askingTheThreadToExit,
    destroyingTheThread,
};

TEST_F (PluginScan, CancelledScanKillsItsChildrenStartsNoMoreAndSaysSo)
{
    for (auto ending : {OwnerEnds::askingTheThreadToExit, OwnerEnds::destroyingTheThread})
    {
        pluginFolder.deleteRecursively();
        const auto items = makeItems (6);
        const auto markers = workFolder.getChildFile ("markers");
        markers.deleteRecursively();
        markers.createDirectory();

        // The default 30 s limit: only the cancel can end these children in time for the
        // results below.
        const auto scanner = writeScript (workFolder.getChildFile ("scanner.sh"),
                                          kAnswersTheScansFirstQuestion + "touch \"" + markers.getFullPathName() +
                                              "/$$\"\nexec sleep 600");
        // Declared before the thread, which works on this database, so that the thread is
        // destroyed first if the test leaves early.
        auto setup = setupWith (scanner);
        auto& database = *setup.database;
        auto state = std::make_shared<PluginScanState>();
        auto thread = std::make_unique<ScanThread> (database, state);
        thread->startThread (juce::Thread::Priority::low);

        // Each child names its marker after its shell's process id, and exec keeps that id for the
        // sleep. The file names are therefore the ids of the children themselves. Markers stay
        // after a child is killed, so this counts every child started so far.
        const auto childPids = [&markers]
        {
            juce::Array<int> pids;

            for (auto& file : markers.findChildFiles (juce::File::findFiles, false))
                pids.add (file.getFileName().getIntValue());

            return pids;
        };

        // The children never end by themselves: once four run, each of the four workers
        // holds one until the cancel. The limit only keeps a broken scan from hanging here.
        const bool fourRunning = runMessageLoopUntil ([&] { return childPids().size() >= 4; }, 120000);

        if (ending == OwnerEnds::askingTheThreadToExit)
        {
            thread->signalThreadShouldExit();
            EXPECT_TRUE (thread->waitForThreadToExit (-1));
        }

        // After the first ending the thread is already over. In the second this is the only thing
        // that stops the scan, so destroying the thread must cancel it and wait for it.
        thread.reset();

        // Checked once the thread is gone; the results below hold only if all four workers had a
        // child when the cancel came.
        ASSERT_TRUE (fourRunning);
        // A cancelled scan still publishes its end, so whoever watches the state isn't left
        // waiting.
        EXPECT_TRUE (state->finished.load());
        EXPECT_EQ (state->progress.load(), 1.0);
        EXPECT_EQ (childPids().size(), 4) << "four children at once, and none started after the cancel";

        for (auto pid : childPids())
            EXPECT_TRUE (processIsGone (pid)) << "child " << pid << " outlived the scan";

        const auto report = readScanReport (database.scanLogFile);
        ASSERT_EQ (report.head.size(), 4u);
        EXPECT_EQ (report.head[3], "(scan cancelled)");
        // Only the four items whose children were killed get a line. The other two of the six were
        // counted in the enumeration but not started, so they appear under no other counter.
        ASSERT_EQ (report.body.size(), 4u);

        // Finding the text at position 0 means the line begins with it.
        for (auto& bodyLine : report.body)
            EXPECT_EQ (bodyLine.rfind ("CANCELLED\t", 0), 0u) << bodyLine;

        EXPECT_EQ (report.tail[0], "enumerated=6 succeeded=0 skipped=0 empty=4 startFailed=0");
        EXPECT_TRUE (database.crashed.empty()) << "a cancelled item is no crash";
    }
}

TEST_F (PluginScan, ScanThreadPublishesProgressAndFinishes)
{
    copyBundle ("KorvaneTestEffect", pluginFolder);
    copyBundle ("KorvaneTestInstrument", pluginFolder);
    copyBundle ("KorvaneTestTwoClasses", pluginFolder);
    auto setup = setupWith (TestPaths::scanner());
    // Held jointly by the test and the thread, so the state lasts as long as either needs it.
    auto state = std::make_shared<PluginScanState>();
    ScanThread thread (*setup.database, state);
    EXPECT_EQ (thread.getThreadName(), "ScanThread");

    thread.startThread (juce::Thread::Priority::low);
    const bool finished = runMessageLoopUntil ([&] { return state->finished.load(); }, 120000);
    // Waits without a limit. The checks below read currentFile and the database without a lock, so
    // the thread must be over first.
    thread.stopThread (-1);

    ASSERT_TRUE (finished);
    EXPECT_EQ (state->progress.load(), 1.0);
    EXPECT_EQ (state->currentFile, "") << "the last call clears the file";
    EXPECT_EQ (setup.database->lastScanStats.succeeded, 3);
    // Three bundles give four types, because KorvaneTestTwoClasses holds two.
    EXPECT_EQ (setup.database->knownList.getNumTypes(), 4);
    EXPECT_EQ (readScanReport (setup.database->scanLogFile).head.size(), 3u) << "completed, not cancelled";
}
/** A folder that links back into itself, made inside the plug-in folder. */
struct LinkedFolderCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // link inside the plug-in folder, its target as written
                                                            // ("@ROOT@": the plug-in folder's full path)
};

// Adds a link layout as parameter to the fixture's folders and clean-up.
class FolderLinkedIntoItself : public PluginScan, public ::testing::WithParamInterface<LinkedFolderCase>
{
};

TEST_P (FolderLinkedIntoItself, IsSearchedOnceAndEachBundleExaminedOnce)
{
    copyBundle ("KorvaneTestInstrument", pluginFolder);
    // One bundle lies at the top and one a level down, so a link can lead back to either.
    copyBundle ("KorvaneTestEffect", pluginFolder.getChildFile ("Effects"));

    for (auto& [link, target] : GetParam().links)
    {
        const auto linkFile = pluginFolder.getChildFile (link);
        linkFile.getParentDirectory().createDirectory();
        const auto written = juce::String (target).replace ("@ROOT@", pluginFolder.getFullPathName());
        // The target is stored as written, so "." and ".." are resolved from the folder that holds
        // the link, not from the test's working directory.
        ASSERT_TRUE (juce::File::createSymbolicLink (linkFile, written, true)) << link;
    }

    auto setup = setupWith (TestPaths::scanner());
    setup.database->scan ({});

    // Two bundles exist, however many paths lead to them, and a walk that followed the loops
    // without noticing would keep finding more.
    EXPECT_EQ (setup.database->lastScanStats.enumerated, 2);
    EXPECT_EQ (setup.database->lastScanStats.succeeded, 2);
    EXPECT_EQ (namesIn (setup.database->knownList), juce::StringArray ("KorvaneTestEffect", "KorvaneTestInstrument"));
    EXPECT_EQ (readScanReport (setup.database->scanLogFile).head.size(), 3u) << "completed";
}

// In the last layout the two bundles can be reached by five paths: the instrument at the top,
// through Effects and through again, and the effect through Effects and through again. The count
// must still be 2.
const LinkedFolderCase kLinkedFolderCases[] = {
    {"TwoLinksToTheirOwnFolder", {{"Effects/loopA", "."}, {"Effects/loopB", "."}}},
    {"LinkBackToThePluginFolder", {{"vst3", "@ROOT@"}}},
    {"LinkToTheParentFolder", {{"Effects/up", ".."}}},
    {"LinksToTheSameFolderAndToABundle",
     {{"again", "Effects"}, {"Effects/KorvaneTestInstrument.vst3", "../KorvaneTestInstrument.vst3"}}},
};

INSTANTIATE_TEST_SUITE_P (Links, FolderLinkedIntoItself, ::testing::ValuesIn (kLinkedFolderCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PluginScan, ExitRequestedWhileItEnumeratesStopsTheScanThere)
{
    makeItems (3);
    // The two loops give an enumeration that ignores the exit request much more to walk through.
    ASSERT_TRUE (juce::File::createSymbolicLink (pluginFolder.getChildFile ("loopA"), ".", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (pluginFolder.getChildFile ("loopB"), ".", true));
    const auto started = workFolder.getChildFile ("started");
    // Unlike the other scripts, this one has no line that answers the scan's first question
    // separately, so even that question would leave the marker.
    const auto scanner = writeScript (workFolder.getChildFile ("scanner.sh"),
                                      "touch \"" + started.getFullPathName() + "\"\necho '<PLUGINS/>'");
    auto setup = setupWith (scanner);

    // The owner asks the scan's thread to exit before the enumeration has found anything.
    struct ThreadAskedToExit : juce::Thread
    {
        explicit ThreadAskedToExit (PluginDatabase& databaseToScan)
            : juce::Thread ("ScanThread")
            , database (databaseToScan)
        {
        }

        void run() override
        {
            // Asked for inside run because startThread clears an earlier request. The scan then
            // sees it from its very first check.
            signalThreadShouldExit();
            database.scan ({});
        }

        PluginDatabase& database;
    } thread (*setup.database);

    ASSERT_TRUE (thread.startThread());
    EXPECT_TRUE (thread.waitForThreadToExit (-1));

    // Three items are there to be found, so 0 shows that the search itself heeds the request, not
    // only the workers after it.
    EXPECT_EQ (setup.database->lastScanStats.enumerated, 0);
    EXPECT_FALSE (started.exists()) << "no child after the exit request";
    const auto report = readScanReport (setup.database->scanLogFile);
    // The scan still writes its report, with the cancel line as the fourth head line.
    ASSERT_EQ (report.head.size(), 4u);
    EXPECT_EQ (report.head[3], "(scan cancelled)");
}
} // namespace
