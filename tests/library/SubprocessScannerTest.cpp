/*
 * Runs SubprocessScanner against child programs and checks the code, the crash mark and the
 * plug-in descriptions that a call yields. Some tests use small shell scripts whose output, hangs
 * and crashes are fixed here, others run the real scanner program on test bundles. listen() ties
 * the scanner's callbacks to an Outcome, examine() makes one blocking call and returns that
 * Outcome, and the tests that cancel midway make the call on a worker thread instead. Scripts
 * leave their process id in the fixture's work folder, so a test can check afterwards that the
 * child is gone. Helpers that outlive their child on purpose leave ids in files too, and the test
 * has to end them.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryLimits.h"
#include "library/SubprocessScanner.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace LibraryTest;

namespace
{
const char* const kGoodPlugin =
    R"(<PLUGIN name="Stand-in" format="VST3" category="Fx" manufacturer="Tests" version="1.0" file="/p/Stand-in.vst3" )"
    R"(uniqueId="1" isInstrument="0" fileTime="0" infoUpdateTime="0" numInputs="2" numOutputs="2" isShell="0" )"
    R"(hasARAExtension="0" uid="1"/>)";

/** Everything one call reported. */
struct Outcome
{
    juce::StringArray codes;
    // Filled by onCrashed alone, apart from the code that onResult brings, so a test can tell a
    // failed item from one marked as crashed.
    juce::StringArray crashedItems;
    juce::StringArray reportedItems;
    // Size of the array passed to onResult, kept apart from results, the array the caller passed
    // in, so that both routes can be compared.
    int handedOn = 0;
    juce::OwnedArray<juce::PluginDescription> results;
};

// Both callbacks keep a reference to the outcome, so it has to stay alive for as long as the
// scanner may call them. A later call replaces both, which lets one scanner serve several outcomes
// in turn.
void listen (SubprocessScanner& scanner, Outcome& outcome)
{
    scanner.onCrashed = [&outcome] (const juce::String& item) { outcome.crashedItems.add (item); };
    scanner.onResult =
        [&outcome] (const juce::String& item, const char* code, const juce::OwnedArray<juce::PluginDescription>& found)
    {
        // Codes and items are appended rather than overwritten, so a second report for the same
        // call shows up as a longer list and fails the comparison.
        outcome.codes.add (code);
        outcome.reportedItems.add (item);
        outcome.handedOn = found.size();
    };
}

bool processIsGone (int pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but has not been waited for still exists, so this also needs the scanner to have reaped it.
    // A missing or empty id file reads as 0 and gives false; without the first test, kill would
    // address this process's own group.
    return pid > 0 && ::kill (pid, 0) == -1 && errno == ESRCH;
}

/** Ends the processes whose ids a file lists, one a line: helpers left behind on purpose. */
void endProcessesListedIn (const juce::File& file)
{
    // A file that was never written gives no ids. Text that is not a number reads as 0 and is
    // skipped, because SIGKILL sent to process 0 would end the test's own process group.
    for (auto& entry : juce::StringArray::fromLines (file.loadFileAsString()))
        if (const auto pid = entry.trim().getIntValue(); pid > 0)
            ::kill (pid, SIGKILL);
}

/** The most memory this process has held at once so far, in bytes. */
long peakResidentBytes()
{
    // The figure is a high-water mark that does not fall when memory is freed, so the difference
    // between two readings shows only growth beyond the earlier peak.
    rusage usage{};
    ::getrusage (RUSAGE_SELF, &usage);
    // A reading of 51200, for example, becomes 52428800 bytes.
    return usage.ru_maxrss * 1024L; // kilobytes on Linux
}

// The steady clock does not jump when the system time is set, so the limits on elapsed time hold
// regardless.
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// GoogleTest builds a new fixture object for each test, so a test starts with an empty folder of
// its own and no id file or marker from another.
class SubprocessScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This only picks an unused name; the folder exists once createDirectory has run.
        workFolder = juce::File::createTempFile ("subprocess-scanner");
        workFolder.createDirectory();
    }

    void TearDown() override { workFolder.deleteRecursively(); }

    /** A stand-in scanner program that first writes its process id, then runs the body. */
    juce::File standIn (const juce::String& body)
    {
        // The id is written before the body runs, so it is there even if the body crashes at once.
        // A body ending in "exec sleep 600" replaces the shell but keeps its process id, so the
        // file still names the process that hangs.
        return writeScript (workFolder.getChildFile ("scanner.sh"),
                            "echo $$ > \"" + pidFile().getFullPathName() + "\"\n" + body);
    }

    juce::File pidFile() const { return workFolder.getChildFile ("pid"); }
    // Touched by a script to show how far it got. Tests wait for it before cancelling, or check
    // that it never appeared.
    juce::File marker() const { return workFolder.getChildFile ("started"); }

    // Makes one call on the calling thread and returns when it has ended. The callbacks are set
    // anew each time, since those from an earlier call refer to that call's own outcome.
    Outcome examine (SubprocessScanner& scanner, const juce::String& item)
    {
        Outcome outcome;
        listen (scanner, outcome);
        juce::VST3PluginFormat format;
        // The call returns true for crashes, bad output and cancelled items too; what went wrong
        // is told only by the code.
        EXPECT_TRUE (scanner.findPluginTypesFor (format, outcome.results, item));
        return outcome;
    }

    juce::File workFolder;
};

// One arrangement of scanner programs in a bundle, and the one that has to be found.
struct LayoutCase
{
    const char* what;
    bool inResources;
    bool besideExecutable;
    const char* expected; // relative to the bundle, "" for none
};

TEST_F (SubprocessScannerTest, ScannerProgramIsLookedForInResourcesThenBesideTheExecutable)
{
    const LayoutCase cases[] = {
        {"only in the bundle's resources", true, false, "Contents/Resources/KorvaneScanner"},
        {"only beside the executable", false, true, "Contents/x86_64-linux/KorvaneScanner"},
        {"in both places", true, true, "Contents/Resources/KorvaneScanner"},
        {"in neither", false, false, ""},
    };

    for (auto& testCase : cases)
    {
        const auto bundle = workFolder.getChildFile ("Korvane.vst3");
        // Clears what the row before created. Otherwise the copy in the resources from the first
        // row would still win in the second, which expects the one beside the executable.
        bundle.deleteRecursively();
        const auto executable = bundle.getChildFile ("Contents/x86_64-linux/Korvane.so");
        // Creates the parent folders as well. The files stay empty and get no execute permission,
        // so the lookup is tested on location alone.
        executable.create();

        if (testCase.inResources)
            bundle.getChildFile ("Contents/Resources/KorvaneScanner").create();

        if (testCase.besideExecutable)
            executable.getSiblingFile ("KorvaneScanner").create();

        const auto found = SubprocessScanner::findScannerProgram (executable);
        // A row that expects nothing is compared with a default File, not with the bundle folder
        // itself.
        const auto expected =
            juce::String (testCase.expected).isEmpty() ? juce::File() : bundle.getChildFile (testCase.expected);
        EXPECT_EQ (found, expected) << testCase.what;
    }
}

TEST_F (SubprocessScannerTest, WithoutScannerProgramEveryItemReportsNoHelper)
{
    // Nothing is ever created at this path, so there is no program to start.
    SubprocessScanner scanner (workFolder.getChildFile ("KorvaneScanner"));

    // The same scanner is asked twice, which shows that the missing program is reported for each
    // item and not just the first time.
    for (auto& item : {"/p/One.vst3", "/p/Two.vst3"})
    {
        const auto outcome = examine (scanner, item);
        EXPECT_EQ (outcome.codes, juce::StringArray ("NO_HELPER")) << item;
        EXPECT_EQ (outcome.reportedItems, juce::StringArray (item));
        EXPECT_TRUE (outcome.crashedItems.isEmpty());
        EXPECT_TRUE (outcome.results.isEmpty());
    }
}

// A script body, the time it may take and what the call has to make of its output.
struct OutputCase
{
    const char* what;
    juce::String body;
    // In the rows that hang, this limit is what ends the child, so it is kept short there; the
    // others should end long before their 30 s.
    int timeoutMs;
    const char* code;
    int described;
    // True in just the rows whose code is EMPTY: a child that printed something is not blamed on
    // the item, even if it had to be stopped.
    bool markedCrashed;
};

// What was printed decides, not how the child ended: a clean exit, a crash and a hang without
// output all give EMPTY, while a whole document followed by a hang gives OK.
TEST_F (SubprocessScannerTest, OutputDecidesTheResult)
{
    const juce::String goodPlugin (kGoodPlugin);
    // A few spaces are output, so they give BAD_OUTPUT and not EMPTY. In the row with rejected
    // elements, two of the three children are PLUGIN elements, hence 2 descriptions. The octal
    // escapes are raw bytes: \342\202 starts a three-byte UTF-8 sequence and lacks its last byte,
    // and \303 starts a two-byte one but is followed by a space.
    const OutputCase cases[] = {
        {"nothing printed", "exit 0", 30000, "EMPTY", 0, true},
        {"crashed before printing", "kill -SEGV $$", 30000, "EMPTY", 0, true},
        {"hangs without printing", "exec sleep 600", 500, "EMPTY", 0, true},
        {"half a document, then hangs",
         "printf '<?xml version=\"1.0\"?>\\n<PLUGINS>\\n  <PLUGIN name=\"Half\"'\nexec sleep 600", 2000, "BAD_OUTPUT",
         0, false},
        {"not XML", "echo 'Segmentation fault in plug-in'", 30000, "BAD_OUTPUT", 0, false},
        {"blank output", "echo '   '", 30000, "BAD_OUTPUT", 0, false},
        {"another root element", "cat <<'XML'\n<PLUGINLIST>" + goodPlugin + "</PLUGINLIST>\nXML", 30000, "BAD_OUTPUT",
         0, false},
        {"PLUGINS without children", "printf '<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\r\\n\\r\\n<PLUGINS/>\\r\\n'",
         30000, "OK", 0, false},
        {"rejected elements are dropped",
         "cat <<'XML'\n<PLUGINS>" + goodPlugin + "<NOTAPLUGIN name=\"x\"/>" +
             goodPlugin.replace ("Stand-in", "Second") + "</PLUGINS>\nXML",
         30000, "OK", 2, false},
        // Output that is not UTF-8 is no document, even where JUCE's parser would find one.
        {"document ending inside a multi-byte sequence", "printf '<PLUGINS>" + goodPlugin + "</PLUGINS>\\342\\202'",
         30000, "BAD_OUTPUT", 0, false},
        {"stray lead byte in the middle",
         "printf '<PLUGINS>" + goodPlugin.replace ("Stand-in", "Stand\\303 in") + "</PLUGINS>'", 30000, "BAD_OUTPUT", 0,
         false},
        {"document printed, then the child hangs",
         "cat <<'XML'\n<PLUGINS>" + goodPlugin + "</PLUGINS>\nXML\nexec sleep 600", 2000, "OK", 1, false},
    };

    for (auto& testCase : cases)
    {
        // Without this, a script that failed to write its id would leave the one from the row
        // before, whose process is gone already, and the last check would pass for the wrong
        // child.
        pidFile().deleteFile();
        SubprocessScanner scanner (standIn (testCase.body), testCase.timeoutMs);
        const auto outcome = examine (scanner, "/p/Item.vst3");

        EXPECT_EQ (outcome.codes, juce::StringArray (testCase.code)) << testCase.what;
        EXPECT_EQ (outcome.results.size(), testCase.described) << testCase.what;
        EXPECT_EQ (outcome.handedOn, testCase.described) << testCase.what;
        EXPECT_EQ (outcome.crashedItems,
                   testCase.markedCrashed ? juce::StringArray ("/p/Item.vst3") : juce::StringArray())
            << testCase.what;
        // Checked straight after the call, with no waiting, so the call itself must have ended and
        // reaped the child before it returned.
        EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()))
            << testCase.what << ": the child outlived its call";
    }
}

TEST_F (SubprocessScannerTest, ChildGetsTheScannerCommandLine)
{
    const auto argumentsFile = workFolder.getChildFile ("arguments");
    // The quoted "$@" keeps each argument whole, one a line, so a path split at its spaces would
    // show as extra lines. The empty document at the end lets the call finish normally.
    SubprocessScanner scanner (standIn ("for a in \"$@\"; do echo \"$a\"; done > \"" + argumentsFile.getFullPathName() +
                                        "\"\necho '<PLUGINS/>'"));
    // The escapes are the two UTF-8 bytes of an accented e. Together with the spaces they show
    // whether the path reaches the child unchanged.
    const juce::String item (juce::CharPointer_UTF8 ("/p/Caf\xc3\xa9 Plug-ins/My Synth.vst3"));

    examine (scanner, item);

    juce::StringArray arguments;
    // The final newline is trimmed so that it does not count as a further, empty argument.
    arguments.addLines (argumentsFile.loadFileAsString().trimEnd());
    EXPECT_EQ (arguments, juce::StringArray ("--plugin-scanner", "VST3", item));
}

struct BundleCase
{
    const char* bundle;
    const char* code;
    // Listed in sorted order, because the names found are sorted before they are compared.
    juce::StringArray names;
    // How many of the descriptions are instruments; the bundle with two classes holds one
    // instrument and one that is not.
    int instruments;
    bool markedCrashed;
};

// Here the real scanner program loads real bundles, so its output and the reading of it are tested
// together. One bundle can give several descriptions, and each must carry the path that was asked
// for.
TEST_F (SubprocessScannerTest, ScannerProgramDescribesRealBundles)
{
    const BundleCase cases[] = {
        {"KorvaneTestEffect", "OK", {"KorvaneTestEffect"}, 0, false},
        {"KorvaneTestInstrument", "OK", {"KorvaneTestInstrument"}, 1, false},
        {"KorvaneTestTwoClasses", "OK", {"Korvane Test Alpha", "Korvane Test Beta"}, 1, false},
        {"KorvaneTestCrashOnLoad", "EMPTY", {}, 0, true},
    };

    SubprocessScanner scanner (TestPaths::scanner());

    for (auto& testCase : cases)
    {
        const auto bundle = TestPaths::bundle (testCase.bundle).getFullPathName();
        const auto outcome = examine (scanner, bundle);

        EXPECT_EQ (outcome.codes, juce::StringArray (testCase.code)) << testCase.bundle;
        EXPECT_EQ (outcome.crashedItems, testCase.markedCrashed ? juce::StringArray (bundle) : juce::StringArray())
            << testCase.bundle;

        juce::StringArray names;
        int instruments = 0;

        for (auto* description : outcome.results)
        {
            names.add (description->name);
            instruments += description->isInstrument ? 1 : 0;
            EXPECT_EQ (description->fileOrIdentifier, bundle);
            EXPECT_EQ (description->pluginFormatName, "VST3");
        }

        // Sorting makes the result independent of the order in which a bundle lists its classes.
        names.sort (false);
        EXPECT_EQ (names, testCase.names) << testCase.bundle;
        EXPECT_EQ (instruments, testCase.instruments) << testCase.bundle;
    }
}

// The accented path has to survive both ways: to the child as an argument, and back in the
// document as the description's file.
TEST_F (SubprocessScannerTest, BundleInAFolderWithAnAccentIsExaminedAtItsPath)
{
    const auto folder = workFolder.getChildFile (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Plug-ins")));
    const auto bundle = copyBundle ("KorvaneTestEffect", folder).getFullPathName();
    SubprocessScanner scanner (TestPaths::scanner());

    const auto outcome = examine (scanner, bundle);

    EXPECT_EQ (outcome.codes, juce::StringArray ("OK"));
    // Stops the test here if the array is empty, since the index below would then give a null
    // pointer.
    ASSERT_EQ (outcome.results.size(), 1);
    EXPECT_EQ (outcome.results[0]->fileOrIdentifier, bundle);
}

// The scanner program runs to its end and finds nothing, which is a valid answer: OK with no
// descriptions, unlike a child that printed nothing at all.
TEST_F (SubprocessScannerTest, FolderHoldingNoPluginGivesNoTypes)
{
    const auto bundle = workFolder.getChildFile ("Nothing Inside.vst3");
    bundle.getChildFile ("Contents").createDirectory();
    SubprocessScanner scanner (TestPaths::scanner());

    const auto outcome = examine (scanner, bundle.getFullPathName());

    EXPECT_EQ (outcome.codes, juce::StringArray ("OK"));
    EXPECT_TRUE (outcome.results.isEmpty());
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
}

TEST_F (SubprocessScannerTest, CancelledScannerStartsNoChild)
{
    SubprocessScanner scanner (standIn ("touch \"" + marker().getFullPathName() + "\"\necho '<PLUGINS/>'"));
    // Cancelled before the call is made: the request has to be remembered and must stop the later
    // call before it starts the script, which would leave the marker.
    scanner.cancel();

    const auto outcome = examine (scanner, "/p/Item.vst3");

    EXPECT_EQ (outcome.codes, juce::StringArray ("CANCELLED"));
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
    EXPECT_FALSE (marker().exists());
}

TEST_F (SubprocessScannerTest, CancellingKillsTheRunningChildWithoutMarkingItCrashed)
{
    // The full 30 s limit: only the cancel can end this child in time for the result below.
    SubprocessScanner scanner (standIn ("touch \"" + marker().getFullPathName() + "\"\nexec sleep 600"));
    Outcome outcome;
    listen (scanner, outcome);

    // The call blocks until the child ends, so it runs on its own thread while this one keeps the
    // message loop going and then cancels.
    std::thread worker (
        [&]
        {
            juce::VST3PluginFormat format;
            scanner.findPluginTypesFor (format, outcome.results, "/p/Hangs.vst3");
        });

    // Waits until the script is really running, as an earlier cancel would only repeat the test
    // above. The id is written before the marker, so the id file is complete by then.
    const bool started = runMessageLoopUntil ([this] { return marker().exists(); }, 20000);
    scanner.cancel();
    // Joined before any assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program. After the join the worker no longer writes to
    // the outcome, so it can be read here.
    worker.join();

    ASSERT_TRUE (started);
    EXPECT_EQ (outcome.codes, juce::StringArray ("CANCELLED"));
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
    EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()));
}
struct HelperCase
{
    const char* what;
    const char* body; // runs after a helper holding standard output has been started
    int timeoutMs;
    const char* code;
    double mostMs; // the call must end within this, whatever the helper does
};

// A helper that the child starts inherits its standard output and holds it long after the child
// is gone; the read must not wait for it.
TEST_F (SubprocessScannerTest, HelperHoldingTheOutputCannotStretchTheCall)
{
    // The first row's child ends by itself, so its 5000 ms lie far below the 20000 ms limit and
    // waiting for that limit would fail. The other two run into their limit of 1000 ms and may
    // take 2500 ms more, 3500 ms in all, against the 600 s the helper sleeps.
    const HelperCase cases[] = {
        {"document printed, then the child ends", "echo '<PLUGINS/>'", 20000, "OK", 5000},
        {"the child hangs too", "exec sleep 600", 1000, "EMPTY", 1000 + 2500},
        {"half a document, then the child hangs", "printf '<PLUGINS><PLUGIN'\nexec sleep 600", 1000, "BAD_OUTPUT",
         1000 + 2500},
    };

    const auto helpers = workFolder.getChildFile ("helpers");

    for (auto& testCase : cases)
    {
        // $! is the id of the process just put in the background. It goes to a file of its own,
        // since the id file of the fixture is for the child alone.
        SubprocessScanner scanner (
            standIn ("sleep 600 &\necho $! >> \"" + helpers.getFullPathName() + "\"\n" + testCase.body),
            testCase.timeoutMs);

        const auto start = std::chrono::steady_clock::now();
        const auto outcome = examine (scanner, "/p/Item.vst3");
        const auto elapsed = millisecondsSince (start);
        // Runs only after the call has returned, so the helper held the output for the whole
        // measured time. It comes before the checks, so no helper is left sleeping.
        endProcessesListedIn (helpers);

        EXPECT_EQ (outcome.codes, juce::StringArray (testCase.code)) << testCase.what;
        EXPECT_LT (elapsed, testCase.mostMs) << testCase.what;
        EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue())) << testCase.what;
    }
}

TEST_F (SubprocessScannerTest, CancelEndsTheCallAtOnceWhileAHelperHoldsTheOutput)
{
    const auto helpers = workFolder.getChildFile ("helpers");
    // The marker is touched after the helper has started, so once the test sees it, the output is
    // held by two processes and killing the child alone does not close it.
    SubprocessScanner scanner (standIn ("sleep 600 &\necho $! >> \"" + helpers.getFullPathName() + "\"\ntouch \"" +
                                        marker().getFullPathName() + "\"\nexec sleep 600"));
    Outcome outcome;
    listen (scanner, outcome);
    std::chrono::steady_clock::time_point cancelledAt;

    std::thread worker (
        [&]
        {
            juce::VST3PluginFormat format;
            scanner.findPluginTypesFor (format, outcome.results, "/p/Hangs.vst3");
        });

    const bool started = runMessageLoopUntil ([this] { return marker().exists(); }, 20000);
    // Taken before cancel(), so the measured time covers the cancel itself and the end of the
    // worker's call.
    cancelledAt = std::chrono::steady_clock::now();
    scanner.cancel();
    worker.join();
    const auto elapsed = millisecondsSince (cancelledAt);
    endProcessesListedIn (helpers);

    ASSERT_TRUE (started);
    EXPECT_EQ (outcome.codes, juce::StringArray ("CANCELLED"));
    EXPECT_LT (elapsed, 2000.0) << "the cancel waited for the helper";
    EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()));
}

TEST_F (SubprocessScannerTest, FloodOfOutputIsCutOffAtItsCap)
{
    // 100 MB that never becomes a document. What is read beyond the longest document the
    // scanner writes is not kept, so this process's peak grows by that (and the text made of it
    // while it is refused), far less than the flood. The child can write the whole flood only
    // into a reader that takes all of it (a pipe holds a few kilobytes), and says so when it has.
    const auto writtenWhole = workFolder.getChildFile ("written-whole");
    // 104857600 bytes are 100 MB (100 * 1024 * 1024). The status of the pipeline is that of head,
    // so the file is created only if head managed to write every byte.
    SubprocessScanner scanner (standIn ("yes '<PLUGINS> flood of text' | head -c 104857600 && touch \"" +
                                        writtenWhole.getFullPathName() + "\""));
    // Read just before the call, so memory that earlier tests in this process used is already in
    // the figure.
    const auto peakBefore = peakResidentBytes();

    const auto outcome = examine (scanner, "/p/Floods.vst3");

    EXPECT_EQ (outcome.codes, juce::StringArray ("BAD_OUTPUT"));
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
    // Room for the longest document twice, once as bytes and once as text, plus 8 MB (8388608
    // bytes) for everything else.
    EXPECT_LT (peakResidentBytes() - peakBefore, (long) (2 * LibraryLimits::maxDocumentBytes) + 8L * 1024 * 1024);
    EXPECT_FALSE (writtenWhole.exists()) << "the flood was read to its end";
    EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()));
}

struct UnrunnableCase
{
    const char* what;
    const char* firstLine; // of the file named as the scanner program
    bool executable;
};

// The bundle itself is a good one; only its oversized module information makes the child fail. It
// ends without printing, so the item gets EMPTY and a crash mark like one that crashed on loading.
TEST_F (SubprocessScannerTest, ChildPastTheMemoryLimitEndsAtOnceAsACrash)
{
    // Without the limit the child would really try to read the file, so there is nothing to test
    // here.
    if (!ScannerChildProcess::limitsData())
        GTEST_SKIP() << "children run without a memory limit in this build";

    // JUCE reads a bundle's module information whole before it parses it: a file of gigabytes
    // made the child allocate them. A sparse file costs no disk; past the limit the allocation
    // fails at once, where without it the child would read it all.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto moduleInfo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (moduleInfo.getParentDirectory().createDirectory());
    // 512 MB (536870912 bytes) above the limit, so reading the file whole cannot fit, whatever
    // else the child holds.
    const auto size = ScannerChildProcess::dataLimitBytes + ((juce::int64) 512 << 20);
    ASSERT_TRUE (moduleInfo.create());
    // Extending an empty file this way sets its length without writing data, which is what makes
    // it sparse.
    ASSERT_EQ (::truncate (moduleInfo.getFullPathName().toRawUTF8(), (off_t) size), 0);

    SubprocessScanner scanner (TestPaths::scanner(), 10000);
    const auto outcome = examine (scanner, bundle.getFullPathName());

    EXPECT_EQ (outcome.codes, juce::StringArray ("EMPTY"));
    EXPECT_EQ (outcome.crashedItems, juce::StringArray (bundle.getFullPathName()));
}

TEST_F (SubprocessScannerTest, ModuleInformationThatIsNoFileGivesNoTypesAtOnce)
{
    // JUCE reads a bundle's module information before anything else and would wait for ever on
    // a FIFO; the limit only keeps a scanner that does from holding the test for long.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto moduleInfo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (moduleInfo.getParentDirectory().createDirectory());
    // Opening a FIFO to read blocks until something opens it to write, and nothing here does.
    ASSERT_EQ (::mkfifo (moduleInfo.getFullPathName().toRawUTF8(), 0644), 0);

    SubprocessScanner scanner (TestPaths::scanner(), 10000);
    const auto outcome = examine (scanner, bundle.getFullPathName());

    // A child stuck on the FIFO would print nothing and be stopped after 10 s, giving EMPTY and a
    // crash mark; OK therefore shows that it finished by itself.
    EXPECT_EQ (outcome.codes, juce::StringArray ("OK"));
    EXPECT_EQ (outcome.handedOn, 0);
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
}

// The item was never examined, so the fault is the program's and the item must not be marked as
// crashed.
TEST_F (SubprocessScannerTest, ProgramThatCannotBeRunFailsToStartAndMarksNothing)
{
    const UnrunnableCase cases[] = {
        {"not executable", "#!/bin/sh", false},
        {"interpreter missing", "#!/nonexistent/interpreter", true},
        {"not a program", "just text", true},
    };

    for (auto& testCase : cases)
    {
        const auto program = workFolder.getChildFile ("KorvaneScanner");
        // The second line would print a valid empty document. If the file were handed to a shell
        // after all, as some ways of starting a program do with plain text, the code would be OK
        // instead of START_FAILED.
        program.replaceWithText (juce::String (testCase.firstLine) + "\necho '<PLUGINS/>'\n");
        program.setExecutePermission (testCase.executable);
        SubprocessScanner scanner (program);

        const auto outcome = examine (scanner, "/p/Item.vst3");

        EXPECT_EQ (outcome.codes, juce::StringArray ("START_FAILED")) << testCase.what;
        EXPECT_TRUE (outcome.crashedItems.isEmpty()) << testCase.what;
    }
}

struct MisbehavingCase
{
    // Serves three times: to find the bundle, as the name its plug-in must report, and as the last
    // part of the test's name.
    const char* bundle;
    const char* what;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside it. Without
// it, failures would show the raw bytes of the two pointers.
void PrintTo (const MisbehavingCase& testCase, std::ostream* stream)
{
    *stream << testCase.bundle;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class MisbehavingPlugin : public SubprocessScannerTest, public ::testing::WithParamInterface<MisbehavingCase>
{
};

// What a plug-in prints, and what a helper it forks holds open, stays out of the document:
// each is described like any other plug-in, in about the time a well-behaved one takes.
TEST_P (MisbehavingPlugin, IsDescribedAsAnyOther)
{
    // Its path is passed through the environment, which child processes inherit, and the variable
    // is removed after the call so that later tests do not see it. For a bundle that writes no id
    // the file is missing, and nothing is ended.
    const auto helperPidFile = workFolder.getChildFile ("helper-pid");
    ::setenv ("KORVANE_TEST_HELPER_PID_FILE", helperPidFile.getFullPathName().toRawUTF8(), 1);
    const auto bundle = TestPaths::bundle (GetParam().bundle).getFullPathName();
    SubprocessScanner scanner (TestPaths::scanner(), 20000);

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = examine (scanner, bundle);
    const auto elapsed = millisecondsSince (start);
    ::unsetenv ("KORVANE_TEST_HELPER_PID_FILE");
    endProcessesListedIn (helperPidFile);

    EXPECT_EQ (outcome.codes, juce::StringArray ("OK")) << GetParam().what;
    EXPECT_TRUE (outcome.crashedItems.isEmpty()) << GetParam().what;
    ASSERT_EQ (outcome.results.size(), 1) << GetParam().what;
    EXPECT_EQ (outcome.results[0]->name, GetParam().bundle);
    // Half of the 20000 ms limit, so a call that ended only because its time ran out fails, as
    // does one that waited a minute for the helper.
    EXPECT_LT (elapsed, 10000.0) << GetParam().what;
}

// The function at the end names each test after its bundle instead of a number. GoogleTest wants
// such names unique and made of letters, digits and underscores, so a new bundle's name has to fit
// that.
INSTANTIATE_TEST_SUITE_P (Fixtures, MisbehavingPlugin,
                          ::testing::Values (MisbehavingCase{"KorvaneTestChatty", "prints before and after"},
                                             MisbehavingCase{"KorvaneTestPrintsNul", "prints a NUL first"},
                                             MisbehavingCase{"KorvaneTestFloods", "prints 100 MB"},
                                             MisbehavingCase{"KorvaneTestForksHelper",
                                                             "forks a helper holding its output for a minute"}),
                          [] (const ::testing::TestParamInfo<MisbehavingCase>& info)
                          { return std::string (info.param.bundle); });
} // namespace
