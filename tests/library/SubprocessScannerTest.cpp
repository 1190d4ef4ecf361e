#include "LibraryTestSupport.h"

#include "library/SubprocessScanner.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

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
    juce::StringArray crashedItems;
    juce::StringArray reportedItems;
    int handedOn = 0;
    juce::OwnedArray<juce::PluginDescription> results;
};

void listen (SubprocessScanner& scanner, Outcome& outcome)
{
    scanner.onCrashed = [&outcome] (const juce::String& item) { outcome.crashedItems.add (item); };
    scanner.onResult =
        [&outcome] (const juce::String& item, const char* code, const juce::OwnedArray<juce::PluginDescription>& found)
    {
        outcome.codes.add (code);
        outcome.reportedItems.add (item);
        outcome.handedOn = found.size();
    };
}

bool processIsGone (int pid)
{
    return pid > 0 && ::kill (pid, 0) == -1 && errno == ESRCH;
}

class SubprocessScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        workFolder = juce::File::createTempFile ("subprocess-scanner");
        workFolder.createDirectory();
    }

    void TearDown() override { workFolder.deleteRecursively(); }

    /** A stand-in scanner program that first writes its process id, then runs the body. */
    juce::File standIn (const juce::String& body)
    {
        return writeScript (workFolder.getChildFile ("scanner.sh"),
                            "echo $$ > \"" + pidFile().getFullPathName() + "\"\n" + body);
    }

    juce::File pidFile() const { return workFolder.getChildFile ("pid"); }
    juce::File marker() const { return workFolder.getChildFile ("started"); }

    Outcome examine (SubprocessScanner& scanner, const juce::String& item)
    {
        Outcome outcome;
        listen (scanner, outcome);
        juce::VST3PluginFormat format;
        EXPECT_TRUE (scanner.findPluginTypesFor (format, outcome.results, item));
        return outcome;
    }

    juce::File workFolder;
};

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
        bundle.deleteRecursively();
        const auto executable = bundle.getChildFile ("Contents/x86_64-linux/Korvane.so");
        executable.create();

        if (testCase.inResources)
            bundle.getChildFile ("Contents/Resources/KorvaneScanner").create();

        if (testCase.besideExecutable)
            executable.getSiblingFile ("KorvaneScanner").create();

        const auto found = SubprocessScanner::findScannerProgram (executable);
        const auto expected =
            juce::String (testCase.expected).isEmpty() ? juce::File() : bundle.getChildFile (testCase.expected);
        EXPECT_EQ (found, expected) << testCase.what;
    }
}

TEST_F (SubprocessScannerTest, WithoutScannerProgramEveryItemReportsNoHelper)
{
    SubprocessScanner scanner (workFolder.getChildFile ("KorvaneScanner"));

    for (auto& item : {"/p/One.vst3", "/p/Two.vst3"})
    {
        const auto outcome = examine (scanner, item);
        EXPECT_EQ (outcome.codes, juce::StringArray ("NO_HELPER")) << item;
        EXPECT_EQ (outcome.reportedItems, juce::StringArray (item));
        EXPECT_TRUE (outcome.crashedItems.isEmpty());
        EXPECT_TRUE (outcome.results.isEmpty());
    }
}

struct OutputCase
{
    const char* what;
    juce::String body;
    int timeoutMs;
    const char* code;
    int described;
    bool markedCrashed;
};

TEST_F (SubprocessScannerTest, OutputDecidesTheResult)
{
    const juce::String goodPlugin (kGoodPlugin);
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
        pidFile().deleteFile();
        SubprocessScanner scanner (standIn (testCase.body), testCase.timeoutMs);
        const auto outcome = examine (scanner, "/p/Item.vst3");

        EXPECT_EQ (outcome.codes, juce::StringArray (testCase.code)) << testCase.what;
        EXPECT_EQ (outcome.results.size(), testCase.described) << testCase.what;
        EXPECT_EQ (outcome.handedOn, testCase.described) << testCase.what;
        EXPECT_EQ (outcome.crashedItems,
                   testCase.markedCrashed ? juce::StringArray ("/p/Item.vst3") : juce::StringArray())
            << testCase.what;
        EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()))
            << testCase.what << ": the child outlived its call";
    }
}

TEST_F (SubprocessScannerTest, ChildGetsTheScannerCommandLine)
{
    const auto argumentsFile = workFolder.getChildFile ("arguments");
    SubprocessScanner scanner (standIn ("for a in \"$@\"; do echo \"$a\"; done > \"" + argumentsFile.getFullPathName() +
                                        "\"\necho '<PLUGINS/>'"));
    const juce::String item (juce::CharPointer_UTF8 ("/p/Caf\xc3\xa9 Plug-ins/My Synth.vst3"));

    examine (scanner, item);

    juce::StringArray arguments;
    arguments.addLines (argumentsFile.loadFileAsString().trimEnd());
    EXPECT_EQ (arguments, juce::StringArray ("--plugin-scanner", "VST3", item));
}

struct BundleCase
{
    const char* bundle;
    const char* code;
    juce::StringArray names;
    int instruments;
    bool markedCrashed;
};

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

        names.sort (false);
        EXPECT_EQ (names, testCase.names) << testCase.bundle;
        EXPECT_EQ (instruments, testCase.instruments) << testCase.bundle;
    }
}

TEST_F (SubprocessScannerTest, BundleInAFolderWithAnAccentIsExaminedAtItsPath)
{
    const auto folder = workFolder.getChildFile (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Plug-ins")));
    const auto bundle = copyBundle ("KorvaneTestEffect", folder).getFullPathName();
    SubprocessScanner scanner (TestPaths::scanner());

    const auto outcome = examine (scanner, bundle);

    EXPECT_EQ (outcome.codes, juce::StringArray ("OK"));
    ASSERT_EQ (outcome.results.size(), 1);
    EXPECT_EQ (outcome.results[0]->fileOrIdentifier, bundle);
}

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

    std::thread worker (
        [&]
        {
            juce::VST3PluginFormat format;
            scanner.findPluginTypesFor (format, outcome.results, "/p/Hangs.vst3");
        });

    const bool started = runMessageLoopUntil ([this] { return marker().exists(); }, 20000);
    scanner.cancel();
    worker.join();

    ASSERT_TRUE (started);
    EXPECT_EQ (outcome.codes, juce::StringArray ("CANCELLED"));
    EXPECT_TRUE (outcome.crashedItems.isEmpty());
    EXPECT_TRUE (processIsGone (pidFile().loadFileAsString().trim().getIntValue()));
}
} // namespace
