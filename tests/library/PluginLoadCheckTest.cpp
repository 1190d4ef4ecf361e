// Before a plug-in's code is let into this process, its binary is looked at and what the scan
// learnt is asked. A binary the loader would block on or die of is refused at once; a bundle whose
// binary no scanner child opened as it is now (never examined, changed since) is examined in the
// scanner program first and loaded only when the scanner finds its types; a crash-listed one that
// has not changed is refused at once. This test process hosts the loads: a check that let a bad
// one through would take it down.

#include "LibraryTestSupport.h"
#include "support/ExpectWritten.h"
#include "support/PlannedChildCrash.h"

#include "engine/PluginHost.h"
#include "library/PluginBinaryFile.h"
#include "library/PluginLoadCheck.h"
#include "library/PluginScanState.h"
#include "library/ScanThread.h"
#include "library/ScannedBinaries.h"
#include "library/SubprocessScanner.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/TestPlugins.h"
#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace LibraryTest;

namespace
{
/** A built fixture's binary, as its bundle holds it. */
juce::File fixtureBinary (const juce::String& bundleName)
{
    return PluginBinaryFile::binaryOf (TestPaths::bundle (bundleName));
}

/** The test effect's description, naming the bundle at the given place. */
juce::PluginDescription effectAt (const juce::File& bundle)
{
    auto description = TestPlugins::describe ("KorvaneTestEffect");
    description.fileOrIdentifier = bundle.getFullPathName();
    return description;
}

/** One way a bundle's binary is damaged: made in place of the binary, which does not exist yet. */
struct DamagedBinary
{
    const char* name;
    std::function<void (const juce::File& binary)> make;
    const char* reason; // what the refusal says
};

const DamagedBinary kDamagedBinaries[] = {
    {"FifoInPlaceOfTheLibrary",
     [] (const juce::File& binary) { ASSERT_EQ (::mkfifo (binary.getFullPathName().toRawUTF8(), 0644), 0); },
     "not a regular file"},
    {"LinkToADevice",
     [] (const juce::File& binary) { ASSERT_EQ (::symlink ("/dev/zero", binary.getFullPathName().toRawUTF8()), 0); },
     "not a regular file"},
    {"FolderInPlaceOfTheLibrary", [] (const juce::File& binary) { ASSERT_TRUE (binary.createDirectory()); },
     "not a regular file"},
    // An interrupted install: the headers are there, the segments they describe are not.
    {"LibraryCutShortAfterFourKilobytes",
     [] (const juce::File& binary)
     {
         const auto whole = readBytes (fixtureBinary ("KorvaneTestEffect"));
         ASSERT_GT (whole.size(), 4096u);
         writeBytes (binary, whole.substr (0, 4096));
     },
     "cut short"},
    {"LibraryCutShortInsideItsProgramHeaders",
     [] (const juce::File& binary)
     { writeBytes (binary, readBytes (fixtureBinary ("KorvaneTestEffect")).substr (0, 100)); },
     "cut short"},
    {"TextInPlaceOfTheLibrary", [] (const juce::File& binary) { ASSERT_TRUE (binary.replaceWithText ("not code")); },
     "not a shared library"},
};

class PluginLoadCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        libraryFolder().deleteRecursively();
        workFolder = juce::File::createTempFile ("load-check");
        ASSERT_TRUE (workFolder.createDirectory());
        host.prepare (44100.0, 256);
    }

    void TearDown() override
    {
        host.unloadPlugin();
        workFolder.deleteRecursively();
        libraryFolder().deleteRecursively();
    }

    /** An empty bundle whose binary does not exist yet. */
    juce::File emptyBundle (const juce::String& name)
    {
        const auto bundle = workFolder.getChildFile (name + ".vst3");
        PluginBinaryFile::binaryOf (bundle).getParentDirectory().createDirectory();
        return bundle;
    }

    /** Records the bundle in the crash list file, as a scan in which it crashed does. */
    void crashList (const juce::File& bundle)
    {
        PluginDatabase library (host.formatManager);
        library.loadDisabled();
        library.markCrashedFile (bundle.getFullPathName());
        expectWritten ([&] (juce::String& error) { return library.saveCrashedFiles (error); });
    }

    juce::File workFolder;
    PluginHost host;
};

class DamagedBinaryLoad : public PluginLoadCheckTest, public ::testing::WithParamInterface<DamagedBinary>
{
};

std::string nameOf (const ::testing::TestParamInfo<DamagedBinary>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (DamagedBinaryLoad, IsRefusedWithoutTouchingItAndThePreviousPluginGoes)
{
    const auto bundle = emptyBundle ("Damaged");
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    GetParam().make (binary);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;

    EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    EXPECT_TRUE (error.contains (GetParam().reason)) << error;
    EXPECT_TRUE (error.endsWith (binary.getFullPathName())) << error;
    EXPECT_EQ (host.instance, nullptr) << "a refused load is a failed load";
    EXPECT_EQ (host.activeInstance.load(), nullptr);
}

TEST_P (DamagedBinaryLoad, ScannerFindsNoTypesWithoutWaitingForItsTimeLimit)
{
    const auto bundle = emptyBundle ("Damaged");
    GetParam().make (PluginBinaryFile::binaryOf (bundle));

    // A scanner that let JUCE at the binary would hang (FIFO) or crash (cut short) and report
    // nothing; the limit only keeps a broken one from holding the test for long.
    SubprocessScanner scanner (TestPaths::scanner(), 10000);
    juce::String code;
    scanner.onResult = [&code] (const juce::String&, const char* result,
                                const juce::OwnedArray<juce::PluginDescription>&) { code = result; };

    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    scanner.findPluginTypesFor (format, found, bundle.getFullPathName());

    EXPECT_EQ (code, "OK");
    EXPECT_TRUE (found.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Binaries, DamagedBinaryLoad, ::testing::ValuesIn (kDamagedBinaries), nameOf);

TEST_F (PluginLoadCheckTest, CompleteCopyOfALibraryIsNotRefused)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);

    EXPECT_EQ (PluginBinaryFile::refusalReason (PluginBinaryFile::binaryOf (bundle)), "");

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
}

TEST_F (PluginLoadCheckTest, BinaryChangedSinceTheScanIsExaminedFirst)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto bundle = copyBundle ("KorvaneTestEffect", folder);
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    const auto original = readBytes (binary);

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    setup.database->scan ({});
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 1);

    // The scan's record: the bundle, then the size, the modification time, and the device, inode
    // and change time of the binary its child opened.
    const auto fingerprint = PluginBinaryFile::fingerprintOf (binary);
    ASSERT_TRUE (fingerprint.has_value());
    EXPECT_EQ (readBytes (setup.database->scannedBinaries.file),
               (bundle.getFullPathName() + "\t" + juce::String (fingerprint->size) + "\t" +
                juce::String (fingerprint->modifiedMs) + "\t" + juce::String (fingerprint->device) + ":" +
                juce::String (fingerprint->inode) + ":" + juce::String (fingerprint->changedNs) + "\r\n")
                   .toStdString());

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;

    // Another plug-in's code in its place: the scanner crashes on it, this process never sees it.
    writeBytes (binary, readBytes (fixtureBinary ("KorvaneTestCrashOnLoad")));
    EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    EXPECT_TRUE (error.endsWith (bundle.getFullPathName())) << error;
    EXPECT_EQ (host.instance, nullptr);

    // Put back, with a new modification time: still changed since the scan, and examined sound.
    writeBytes (binary, original);
    ASSERT_TRUE (binary.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
}

TEST_F (PluginLoadCheckTest, UnreadableLibraryFilesAreLeftForTheWindowsLibraryToKeepAndTell)
{
    // The check before a load only looks: a crash list it cannot read stays where it is, so
    // that the library the window opens finds it, keeps it aside and tells the user.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    crashList (bundle);

    PluginDatabase paths (host.formatManager);
    const std::string notUtf8 = bundle.getFullPathName().toStdString() + "\t0\r\n\xff\xfe\r\n";
    writeBytes (paths.crashedFile, notUtf8);

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (readBytes (paths.crashedFile), notUtf8);

    PluginDatabase windows (host.formatManager);
    windows.loadDisabled();
    EXPECT_FALSE (paths.crashedFile.exists());
    EXPECT_EQ (readBytes (UnreadableFile::asideNameFor (paths.crashedFile)), notUtf8);
    EXPECT_TRUE (windows.takeUnreadableFilesMessage().contains (paths.crashedFile.getFileName()));
}

TEST_F (PluginLoadCheckTest, AScanKeepsAnUnreadableRecordOfScannedBinariesAside)
{
    const auto folder = workFolder.getChildFile ("plugins");
    copyBundle ("KorvaneTestEffect", folder);

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    const auto record = setup.database->scannedBinaries.file;
    ASSERT_TRUE (record.getParentDirectory().createDirectory());
    const std::string notUtf8 = "/p/a.vst3\t1\t2\r\n\xff\r\n";
    writeBytes (record, notUtf8);

    setup.database->scan ({});
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 1);

    EXPECT_EQ (readBytes (UnreadableFile::asideNameFor (record)), notUtf8);
    EXPECT_NE (readBytes (record), notUtf8);
}

TEST_F (PluginLoadCheckTest, LoadingAFileListsItsTypesInTheScanner)
{
    const auto crashing = copyBundle ("KorvaneTestCrashOnLoad", workFolder);

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (crashing, error));
    EXPECT_EQ (error, "No valid plugin found in: " + crashing.getFullPathName());
}

//==============================================================================
// A plug-in's code enters this process only once a scanner child has opened that very binary and
// created its classes. Everything the scan did not vouch for is examined first, however it is
// named.

namespace
{
/** The test effect's description, naming its file exactly as written, other spellings included. */
juce::PluginDescription effectNamed (const juce::String& path)
{
    auto description = TestPlugins::describe ("KorvaneTestEffect");
    description.fileOrIdentifier = path;
    return description;
}

/** Puts the whole binary of a built fixture in place of the bundle's. */
void putBinaryOf (const juce::String& fixture, const juce::File& bundle)
{
    writeBytes (PluginBinaryFile::binaryOf (bundle), readBytes (fixtureBinary (fixture)));
}

/** What an interrupted pre-allocated download, or blocks lost in a power cut, leave of a
    library: its first four kilobytes real, the rest zeros, at its full size. */
void zeroTheTail (const juce::File& binary)
{
    auto bytes = readBytes (binary);
    ASSERT_GT (bytes.size(), 8192u);
    std::fill (bytes.begin() + 4096, bytes.end(), '\0');
    writeBytes (binary, bytes);
}

/** A scanner program that fails every examination: it prints nothing. */
juce::File failingScanner (const juce::File& folder)
{
    return writeScript (folder.getChildFile ("failing-scanner.sh"), "exit 0");
}

/** Puts another scanner program in place for the loads of one test. */
class ScopedLoadScanner
{
public:
    explicit ScopedLoadScanner (const juce::File& program)
        : previous (PluginLoadCheck::replaceScannerProgram (program))
    {
    }

    ~ScopedLoadScanner() { PluginLoadCheck::replaceScannerProgram (previous); }

private:
    juce::File previous;
};

/** A bundle the scan never saw, damaged so that loading it would kill this process. */
struct UnscannedBundle
{
    const char* name;
    const char* fixture; // copied, then damaged
    std::function<void (const juce::File& bundle)> damage;
};

const UnscannedBundle kUnscannedBundles[] = {
    {"LibraryWithAZeroTail", "KorvaneTestInstrument",
     [] (const juce::File& bundle) { zeroTheTail (PluginBinaryFile::binaryOf (bundle)); }},
    {"CodeThatCrashesOnLoad", "KorvaneTestEffect",
     [] (const juce::File& bundle) { putBinaryOf ("KorvaneTestCrashOnLoad", bundle); }},
};

class UnscannedBundleLoad : public PluginLoadCheckTest, public ::testing::WithParamInterface<UnscannedBundle>
{
};

std::string unscannedName (const ::testing::TestParamInfo<UnscannedBundle>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (UnscannedBundleLoad, IsExaminedFirstAndRefused)
{
    const auto bundle = copyBundle (GetParam().fixture, workFolder);
    GetParam().damage (bundle);

    // Nothing that can be seen without loading it speaks against it.
    ASSERT_EQ (PluginBinaryFile::refusalReason (PluginBinaryFile::binaryOf (bundle)), "");

    auto description = TestPlugins::describe (GetParam().fixture);
    description.fileOrIdentifier = bundle.getFullPathName();

    juce::String error;
    {
        const PlannedChildCrash childDiesOfIt;
        EXPECT_FALSE (host.loadPlugin (description, error));
    }
    EXPECT_EQ (error, "The plugin failed when it was examined before loading: " + bundle.getFullPathName());
    EXPECT_EQ (host.instance, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Bundles, UnscannedBundleLoad, ::testing::ValuesIn (kUnscannedBundles), unscannedName);

TEST_F (PluginLoadCheckTest, ScanCrashListsACrashingBundleWhoseModuleInformationListsItsClass)
{
    // JUCE's format lists such a bundle's types from the file without loading its code; the
    // scan's child loads it all the same, and dies of it.
    const auto folder = workFolder.getChildFile ("plugins");
    const auto bundle = copyBundle ("KorvaneTestModuleInfoCrash", folder);
    ASSERT_TRUE (bundle.getChildFile ("Contents/Resources/moduleinfo.json").existsAsFile());

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    setup.database->scan ({});

    EXPECT_EQ (setup.database->lastScanStats.empty, 1);
    EXPECT_EQ (setup.database->lastScanStats.succeeded, 0);
    EXPECT_TRUE (setup.database->knownList.getTypes().isEmpty());
    EXPECT_TRUE (setup.database->isCrashedFile (bundle.getFullPathName()));
    EXPECT_EQ (readBytes (setup.database->scannedBinaries.file), "");
}

TEST_F (PluginLoadCheckTest, BundleWithModuleInformationChangedAfterACleanScanIsRefused)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto bundle = copyBundle ("KorvaneTestModuleInfo", folder);

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    setup.database->scan ({});
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 1);
    ASSERT_EQ (setup.database->knownList.getNumTypes(), 1);
    const auto scanned = setup.database->knownList.getTypes().getFirst();

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (scanned, error)) << error;

    // Code that crashes on load in place of the binary; the module information still lists the
    // class, so only loading the code tells.
    putBinaryOf ("KorvaneTestCrashOnLoad", bundle);
    EXPECT_FALSE (host.loadPlugin (scanned, error));
    EXPECT_EQ (error, "The plugin has changed since it was scanned and failed when it was examined: " +
                          bundle.getFullPathName());
    EXPECT_EQ (host.instance, nullptr);
}

TEST_F (PluginLoadCheckTest, BinaryChangedWhileItWasExaminedIsRefused)
{
    // The child vouches for the file it opened, not for what stands at the path afterwards.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    const auto touching = writeScript (workFolder.getChildFile ("touching-scanner.sh"),
                                       "\"" + TestPaths::scanner().getFullPathName() + "\" \"$@\"\n" +
                                           "status=$?\ntouch -c \"" + binary.getFullPathName() + "\"\nexit $status");
    const ScopedLoadScanner scanner (touching);

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    EXPECT_EQ (error, "The plugin changed while it was examined: " + bundle.getFullPathName());
    EXPECT_EQ (host.instance, nullptr);
}

TEST_F (PluginLoadCheckTest, ApprovalLapsesWhenTheBinaryChangesBeforeItIsOpened)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);

    PluginLoadCheck::Approval approval;
    juce::String error;
    ASSERT_TRUE (PluginLoadCheck::mayLoad (host.formatManager, effectAt (bundle), error, approval)) << error;
    EXPECT_TRUE (PluginLoadCheck::isStillApproved (approval, error)) << error;

    putBinaryOf ("KorvaneTestCrashOnLoad", bundle);
    EXPECT_FALSE (PluginLoadCheck::isStillApproved (approval, error));
    EXPECT_EQ (error, "The plugin changed while it was being loaded: " + bundle.getFullPathName());
}

TEST_F (PluginLoadCheckTest, RecordOfAnEarlierVersionVouchesForNoBinary)
{
    // Earlier versions recorded size and modification time only, also for bundles whose types
    // their scan read from a module information file without opening the binary.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    putBinaryOf ("KorvaneTestCrashOnLoad", bundle);
    const auto fingerprint = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
    ASSERT_TRUE (fingerprint.has_value());

    PluginDatabase paths (host.formatManager);
    writeBytes (paths.scannedBinaries.file, (bundle.getFullPathName() + "\t" + juce::String (fingerprint->size) + "\t" +
                                             juce::String (fingerprint->modifiedMs) + "\r\n")
                                                .toStdString());

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    EXPECT_EQ (error, "The plugin failed when it was examined before loading: " + bundle.getFullPathName());
}

TEST_F (PluginLoadCheckTest, RecordOfAnEarlierVersionIsReadWhole)
{
    PluginDatabase paths (host.formatManager);
    const std::string earlier = "/plugins/A.vst3\t1000\t1700000000000\r\n"
                                "/plugins/B.vst3\t2000\t1700000000001\t66305:1234:1700000000001000000\r\n"
                                "/plugins/C\tD.vst3\t3000\t1700000000002\r\n";
    writeBytes (paths.scannedBinaries.file, earlier);

    ScannedBinaries record (paths.scannedBinaries.file, paths.knownPluginsFile);
    record.load();
    juce::String error;
    ASSERT_TRUE (record.save (error)) << error;

    // A TAB in a path is written escaped now, so that it reads back as that path only.
    EXPECT_EQ (readBytes (paths.scannedBinaries.file),
               "/plugins/A.vst3\t1000\t1700000000000\r\n"
               "/plugins/B.vst3\t2000\t1700000000001\t66305:1234:1700000000001000000\r\n"
               "/plugins/C\\tD.vst3\t3000\t1700000000002\r\n");
    EXPECT_EQ (record.compare ("/plugins/A.vst3"), ScannedBinaries::Comparison::unknown);
}

TEST_F (PluginLoadCheckTest, ScanRecordsABundleByItsCanonicalPath)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto bundle = copyBundle ("KorvaneTestEffect", folder);
    const auto linked = workFolder.getChildFile ("linked");
    ASSERT_TRUE (juce::File::createSymbolicLink (linked, folder.getFullPathName(), false));

    ScanSetup setup (juce::FileSearchPath (linked.getFullPathName()), TestPaths::scanner());
    setup.database->scan ({});
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 1);

    const auto line = readBytes (setup.database->scannedBinaries.file);
    EXPECT_EQ (line.substr (0, line.find ('\t')), bundle.getFullPathName().toStdString());
}

//==============================================================================
namespace
{
/** Another spelling of a bundle's path: the loader opens the same bundle. */
struct Spelling
{
    const char* name;
    std::function<juce::String (const juce::File& bundle, const juce::File& workFolder)> spell;
};

const Spelling kSpellings[] = {
    {"ThroughALinkedFolder",
     [] (const juce::File& bundle, const juce::File& workFolder)
     {
         const auto link = workFolder.getChildFile ("linked");
         EXPECT_TRUE (juce::File::createSymbolicLink (link, bundle.getParentDirectory().getFullPathName(), true));
         return link.getFullPathName() + "/" + bundle.getFileName();
     }},
    {"WithADotSegment", [] (const juce::File& bundle, const juce::File&)
     { return bundle.getParentDirectory().getFullPathName() + "/./" + bundle.getFileName(); }},
    {"WithARepeatedSeparator", [] (const juce::File& bundle, const juce::File&)
     { return bundle.getParentDirectory().getFullPathName() + "//" + bundle.getFileName(); }},
    {"WithAParentSegment",
     [] (const juce::File& bundle, const juce::File&)
     {
         const auto sibling = bundle.getSiblingFile ("sibling");
         EXPECT_TRUE (sibling.createDirectory());
         return sibling.getFullPathName() + "/../" + bundle.getFileName();
     }},
};

/** A bundle the scan saw fail, put on the crash list under its own path. */
struct CrashListedBundle
{
    const char* name;
    const char* fixture;
    bool hangs;
};

const CrashListedBundle kCrashListedBundles[] = {
    {"CrashesOnLoad", "KorvaneTestCrashOnLoad", false},
    {"HangsOnLoad", "KorvaneTestHangOnLoad", true},
};

class CrashListedBundleNamedOtherwise : public PluginLoadCheckTest,
                                        public ::testing::WithParamInterface<std::tuple<CrashListedBundle, Spelling>>
{
};

std::string crashListedName (const ::testing::TestParamInfo<std::tuple<CrashListedBundle, Spelling>>& info)
{
    return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name;
}

class ScannedBundleNamedOtherwise : public PluginLoadCheckTest, public ::testing::WithParamInterface<Spelling>
{
};

std::string spellingName (const ::testing::TestParamInfo<Spelling>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (CrashListedBundleNamedOtherwise, IsStillCrashListedAndRefused)
{
    const auto& [listed, spelling] = GetParam();
    const auto bundle = copyBundle (listed.fixture, workFolder.getChildFile ("plugins"));
    crashList (bundle);
    const auto path = spelling.spell (bundle, workFolder);
    ASSERT_NE (path, bundle.getFullPathName());

    PluginDatabase library (host.formatManager);
    library.loadDisabled();
    EXPECT_TRUE (library.isCrashedFile (path));

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (effectNamed (path), error));
    EXPECT_EQ (error, "The plugin failed when it was examined and has not changed since: " + path);
    EXPECT_EQ (host.instance, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Spellings, CrashListedBundleNamedOtherwise,
                          ::testing::Combine (::testing::ValuesIn (kCrashListedBundles),
                                              ::testing::ValuesIn (kSpellings)),
                          crashListedName);

TEST_P (ScannedBundleNamedOtherwise, LoadsAsTheScanVouchedForItWithoutAnotherExamination)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto bundle = copyBundle ("KorvaneTestEffect", folder);
    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    setup.database->scan ({});
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 1);

    const auto path = GetParam().spell (bundle, workFolder);
    ASSERT_NE (path, bundle.getFullPathName());

    // Any examination now fails: the load goes by the scan's record alone.
    const ScopedLoadScanner scanner (failingScanner (workFolder));

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectNamed (path), error)) << error;
    EXPECT_NE (host.instance, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Spellings, ScannedBundleNamedOtherwise, ::testing::ValuesIn (kSpellings), spellingName);

//==============================================================================
// An examination is paid once per unchanged binary: one that passed is recorded as a scan's would
// be, one that failed is crash-listed, and a scanner program that cannot examine anything is named
// rather than blamed on the plug-in.

namespace
{
/** Counts the scanner children that the loads of one test start, every one of them: the scanner
    program these loads run appends a line to a file, then runs the real one. */
class ExaminationMemory : public PluginLoadCheckTest
{
protected:
    void SetUp() override
    {
        PluginLoadCheckTest::SetUp();
        counter = workFolder.getChildFile ("children.txt");
        const auto counting = writeScript (workFolder.getChildFile ("counting-scanner.sh"),
                                           "echo started >> \"" + counter.getFullPathName() + "\"\nexec \"" +
                                               TestPaths::scanner().getFullPathName() + "\" \"$@\"");
        previousScanner = PluginLoadCheck::replaceScannerProgram (counting);
    }

    void TearDown() override
    {
        PluginLoadCheck::replaceScannerProgram (previousScanner);
        PluginLoadCheckTest::TearDown();
    }

    int children() const
    {
        juce::StringArray lines;
        counter.readLines (lines);
        lines.removeEmptyStrings();
        return lines.size();
    }

    /** The record line of a bundle as this version writes it, for its binary as it is now. */
    static std::string recordLine (const juce::File& bundle)
    {
        const auto fingerprint = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
        EXPECT_TRUE (fingerprint.has_value());

        if (!fingerprint.has_value())
            return {};

        return (bundle.getFullPathName() + "\t" + juce::String (fingerprint->size) + "\t" +
                juce::String (fingerprint->modifiedMs) + "\t" + juce::String (fingerprint->device) + ":" +
                juce::String (fingerprint->inode) + ":" + juce::String (fingerprint->changedNs) + "\r\n")
            .toStdString();
    }

    /** Where the bundles whose scanner child is to fail on purpose are kept. */
    juce::File brokenOnPurpose() const { return workFolder.getChildFile ("broken-on-purpose"); }

    juce::File counter;
    juce::File previousScanner;
};
} // namespace

TEST_F (ExaminationMemory, SecondLoadOfAnExaminedNeverScannedBundleStartsNoChild)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    PluginDatabase paths (host.formatManager);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1);
    EXPECT_EQ (readBytes (paths.scannedBinaries.file), recordLine (bundle));

    host.unloadPlugin();
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_NE (host.instance, nullptr);
    EXPECT_EQ (children(), 1) << "the record vouches for the binary the first load's child opened";
}

TEST_F (ExaminationMemory, EarlierFormatLineIsRewrittenInFullByAnExamination)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto fingerprint = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
    ASSERT_TRUE (fingerprint.has_value());

    // Another bundle's line, of this version, stays as it is.
    const std::string other = "/plugins/Other.vst3\t2000\t1700000000001\t66305:1234:1700000000001000000\r\n";
    PluginDatabase paths (host.formatManager);
    writeBytes (paths.scannedBinaries.file,
                other + (bundle.getFullPathName() + "\t" + juce::String (fingerprint->size) + "\t" +
                         juce::String (fingerprint->modifiedMs) + "\r\n")
                            .toStdString());

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1) << "an earlier version's line vouches for nothing";

    const auto rewritten = recordLine (bundle);
    const auto record = readBytes (paths.scannedBinaries.file);
    EXPECT_EQ (record,
               bundle.getFullPathName() < juce::String ("/plugins/Other.vst3") ? rewritten + other : other + rewritten);

    host.unloadPlugin();
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1);
}

TEST_F (ExaminationMemory, HangingBundleRestoredTwicePaysTheLimitOnce)
{
    const auto previousLimit = PluginLoadCheck::replaceExaminationTimeLimit (1000);
    const auto bundle = copyBundle ("KorvaneTestHangOnLoad", brokenOnPurpose());
    auto description = TestPlugins::describe ("KorvaneTestEffect");
    description.fileOrIdentifier = bundle.getFullPathName();

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (description, error));
    EXPECT_EQ (error, "The plugin failed when it was examined before loading: " + bundle.getFullPathName());
    const auto firstLoad = children();
    EXPECT_GE (firstLoad, 1);

    PluginDatabase library (host.formatManager);
    library.loadDisabled();
    EXPECT_TRUE (library.isCrashedFile (bundle.getFullPathName())) << "crash-listed as a scan's child would be";

    EXPECT_FALSE (host.loadPlugin (description, error));
    EXPECT_EQ (error, "The plugin failed when it was examined and has not changed since: " + bundle.getFullPathName());
    EXPECT_EQ (children(), firstLoad) << "refused without a new child";
    EXPECT_EQ (host.instance, nullptr);
    PluginLoadCheck::replaceExaminationTimeLimit (previousLimit);
}

TEST_F (ExaminationMemory, CrashListedBundleIsRefusedAtOnceUntilItsBinaryChanges)
{
    // A sound bundle that crashed a scan once (a loaded machine): refused as long as it is the same
    // file, examined again once it is replaced, and then taken off the list.
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    crashList (bundle);

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    EXPECT_EQ (error, "The plugin failed when it was examined and has not changed since: " + bundle.getFullPathName());
    EXPECT_EQ (children(), 0);

    // The same bytes, put in place as another file: told from the one that failed by which file
    // it is, whatever the clocks say.
    PluginDatabase library (host.formatManager);
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    writeBytes (binary, readBytes (binary));

    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1);
    library.loadDisabled();
    EXPECT_FALSE (library.isCrashedFile (bundle.getFullPathName()));

    host.unloadPlugin();
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1);
}

TEST_F (ExaminationMemory, DroppedFileStartsOneChild)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (bundle, error)) << error;
    EXPECT_NE (host.instance, nullptr);
    EXPECT_EQ (children(), 1);
}

TEST_F (ExaminationMemory, DroppedCrashListedFileIsRefusedWithoutAChild)
{
    const auto bundle = copyBundle ("KorvaneTestCrashOnLoad", brokenOnPurpose());

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (bundle, error));
    EXPECT_EQ (error, "No valid plugin found in: " + bundle.getFullPathName());
    const auto firstDrop = children();

    EXPECT_FALSE (host.loadPlugin (bundle, error));
    EXPECT_EQ (error, "The plugin failed when it was examined and has not changed since: " + bundle.getFullPathName());
    EXPECT_EQ (children(), firstDrop);
}

//==============================================================================
// A verdict belongs to the binary that earned it, whoever writes the library's files and however
// close in time, and no write drops a verdict someone else recorded meanwhile.

namespace
{
/** The modification time of a file, to the nanosecond. */
timespec modificationTimeOf (const juce::File& file)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    return info.st_mtim;
}

/** Sets both times of a file to the same instant. */
void setTimes (const juce::File& file, const timespec& time)
{
    const timespec times[2] = {time, time};
    EXPECT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

/** Writes over a file's bytes in place, as a copy onto it does: the same file, other content. */
void overwriteInPlace (const juce::File& file, const std::string& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    out.close();
    EXPECT_FALSE (out.fail());
}

std::optional<PluginBinaryFile::Fingerprint> binaryOfBundle (const juce::File& bundle)
{
    return PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
}
} // namespace

TEST_F (ExaminationMemory, BinaryRewrittenWithinOneClockTickOfTheListIsExaminedAgain)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    const auto failedAt = modificationTimeOf (binary);
    crashList (bundle);

    // The same bytes put in place as an installer does, and every time a clock tells made one
    // instant: the binary's and the crash list's are those of the binary that failed.
    writeBytes (binary, readBytes (binary));
    PluginDatabase paths (host.formatManager);
    setTimes (binary, failedAt);
    setTimes (paths.crashedFile, failedAt);

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), 1) << "another file than the one that failed is examined";

    PluginDatabase library (host.formatManager);
    library.loadDisabled();
    EXPECT_FALSE (library.isCrashedFile (bundle.getFullPathName()));
}

TEST_F (ExaminationMemory, RepairedPluginLoadsAfterAnUnrelatedCrashListWrite)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", brokenOnPurpose());
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    const auto working = readBytes (binary);
    putBinaryOf ("KorvaneTestCrashOnLoad", bundle);

    juce::String error;
    {
        const PlannedChildCrash childDiesOfIt;
        EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    }
    EXPECT_EQ (error, "The plugin failed when it was examined before loading: " + bundle.getFullPathName());
    const auto afterFailure = children();

    // The user copies the working plug-in over its binary; the bundle's folder keeps its time.
    const auto bundleTime = bundle.getLastModificationTime();
    overwriteInPlace (binary, working);
    ASSERT_EQ (bundle.getLastModificationTime(), bundleTime);

    // Then anything rewrites the crash list: here another plug-in fails.
    const auto other = copyBundle ("KorvaneTestInstrument", workFolder);
    crashList (other);

    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
    EXPECT_EQ (children(), afterFailure + 1);

    PluginDatabase library (host.formatManager);
    library.loadDisabled();
    EXPECT_FALSE (library.isCrashedFile (bundle.getFullPathName()));
    EXPECT_TRUE (library.isCrashedFile (other.getFullPathName())) << "the other failure stays";
}

TEST_F (ExaminationMemory, ScanEndingAfterAnotherProgramRecordedAPassAndAFailureKeepsBoth)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto scannedEffect = copyBundle ("KorvaneTestEffect", folder);
    const auto scannedInstrument = copyBundle ("KorvaneTestInstrument", folder);
    const auto passed = copyBundle ("KorvaneTestEffect", workFolder.getChildFile ("passed-elsewhere"));
    const auto failed = copyBundle ("KorvaneTestEffect", workFolder.getChildFile ("failed-elsewhere"));

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    std::atomic<bool> recorded{false};

    // While the scan runs, after its first item: another program records what its examinations
    // found, through the library's own classes.
    setup.database->scan (
        [&] (double, const juce::String& file)
        {
            if (file.isEmpty() || recorded.exchange (true))
                return;

            PluginDatabase other (setup.formatManager);
            expectWritten (
                [&] (juce::String& error)
                { return other.recordExamination (passed.getFullPathName(), true, binaryOfBundle (passed), error); });
            expectWritten (
                [&] (juce::String& error)
                { return other.recordExamination (failed.getFullPathName(), false, binaryOfBundle (failed), error); });
        },
        true);

    ASSERT_TRUE (recorded.load());
    ASSERT_EQ (setup.database->lastScanStats.succeeded, 2);

    ScannedBinaries record (setup.database->scannedBinaries.file, setup.database->knownPluginsFile);
    record.load();

    for (const auto& bundle : {scannedEffect, scannedInstrument, passed})
        EXPECT_EQ (record.compare (bundle.getFullPathName()), ScannedBinaries::Comparison::unchanged)
            << bundle.getFullPathName();

    // And so they are paid for once: the pass loads, the failure is refused, neither with a child.
    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (passed), error)) << error;
    EXPECT_FALSE (host.loadPlugin (effectAt (failed), error));
    EXPECT_EQ (error, "The plugin failed when it was examined and has not changed since: " + failed.getFullPathName());
    EXPECT_EQ (children(), 0);
}

TEST_F (ExaminationMemory, CancelledScanKeepsTheVerdictsOfWhatItDidNotExamine)
{
    const auto folder = workFolder.getChildFile ("plugins");
    const auto markers = workFolder.getChildFile ("markers");
    ASSERT_TRUE (markers.createDirectory());

    // Children that never answer: only the cancel ends them, unexamined.
    const auto scanner = writeScript (workFolder.getChildFile ("silent-scanner.sh"),
                                      "[ \"$2\" = - ] && { echo '<PLUGINS/>'; exit 0; }\ntouch \"" +
                                          markers.getFullPathName() + "/$$\"\nexec sleep 600");
    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), scanner);
    auto& database = *setup.database;

    // Six bundles, more than the scan's four workers take at once, each on the crash list and in
    // the record already.
    for (int i = 0; i < 6; ++i)
    {
        const auto item = folder.getChildFile ("Item" + juce::String (i) + ".vst3");
        ASSERT_TRUE (item.createDirectory());
        database.markCrashedFile (item.getFullPathName());
        database.scannedBinaries.record (item.getFullPathName(), {1000 + i, 1700000000000, 66305, (juce::uint64) i, 1});
    }

    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });
    expectWritten ([&] (juce::String& error) { return database.scannedBinaries.save (error); });
    const auto crashListBefore = readBytes (database.crashedFile);
    const auto recordBefore = readBytes (database.scannedBinaries.file);
    ASSERT_NE (crashListBefore, "");

    // A fresh scan, as the browser starts, closed once four children wait.
    auto state = std::make_shared<PluginScanState>();
    auto thread = std::make_unique<ScanThread> (database, state);
    thread->startThread (juce::Thread::Priority::low);
    const bool fourRunning =
        runMessageLoopUntil ([&] { return markers.getNumberOfChildFiles (juce::File::findFiles) >= 4; }, 120000);
    thread->signalThreadShouldExit();
    thread.reset();

    ASSERT_TRUE (fourRunning);
    EXPECT_EQ (readScanReport (database.scanLogFile).head.back(), "(scan cancelled)");
    EXPECT_EQ (readBytes (database.crashedFile), crashListBefore);
    EXPECT_EQ (readBytes (database.scannedBinaries.file), recordBefore);
}

TEST_F (ExaminationMemory, BundlePathWithALineBreakCannotVouchForAnother)
{
    const auto victim = copyBundle ("KorvaneTestEffect", workFolder.getChildFile ("victim"));
    const auto victimBinary = binaryOfBundle (victim);
    ASSERT_TRUE (victimBinary.has_value());

    // Folders named so that the path of the bundle inside them holds, between two line breaks,
    // the victim's record line as this version writes one.
    const auto forgedLine = victim.getFullPathName() + "\t" + juce::String (victimBinary->size) + "\t" +
                            juce::String (victimBinary->modifiedMs) + "\t" + juce::String (victimBinary->device) + ":" +
                            juce::String (victimBinary->inode) + ":" + juce::String (victimBinary->changedNs);
    const juce::File forgingFolder (workFolder.getFullPathName() + "/forged\n" + forgedLine + "\n");
    ASSERT_TRUE (forgingFolder.createDirectory());
    const auto forging = copyBundle ("KorvaneTestEffect", forgingFolder);

    PluginLoadCheck::Approval approval;
    juce::String error;
    ASSERT_TRUE (PluginLoadCheck::mayLoad (host.formatManager, effectAt (forging), error, approval)) << error;
    ASSERT_EQ (children(), 1);

    PluginDatabase paths (host.formatManager);
    ScannedBinaries record (paths.scannedBinaries.file, paths.knownPluginsFile);
    record.load();
    EXPECT_EQ (record.compare (forging.getFullPathName()), ScannedBinaries::Comparison::unchanged)
        << "its line reads back as its own path";
    EXPECT_EQ (record.compare (victim.getFullPathName()), ScannedBinaries::Comparison::unknown);

    EXPECT_TRUE (host.loadPlugin (effectAt (victim), error)) << error;
    EXPECT_EQ (children(), 2) << "the victim is examined, not vouched for by another bundle's line";
}

namespace
{
/** A scanner program that cannot examine anything, made in a folder. */
struct BrokenScanner
{
    const char* name;
    std::function<juce::File (const juce::File& folder)> make;
    const char* problem; // what the refusal and the scan say of it, before the program's path
};

const BrokenScanner kBrokenScanners[] = {
    {"Missing", [] (const juce::File& folder) { return folder.getChildFile ("Contents/Resources/KorvaneScanner"); },
     "Korvane's scanner program is missing (looked for it at "},
    {"NotExecutable",
     [] (const juce::File& folder)
     {
         const auto copy = folder.getChildFile ("KorvaneScanner");
         EXPECT_TRUE (folder.createDirectory());
         EXPECT_TRUE (TestPaths::scanner().copyFileTo (copy));
         EXPECT_TRUE (copy.setExecutePermission (false));
         return copy;
     },
     "Korvane's scanner program could not be started ("},
    {"PrintsNothing", [] (const juce::File& folder) { return failingScanner (folder); },
     "Korvane's scanner program gave no answer ("},
};

class BrokenScannerTest : public PluginLoadCheckTest, public ::testing::WithParamInterface<BrokenScanner>
{
};

std::string brokenScannerName (const ::testing::TestParamInfo<BrokenScanner>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (BrokenScannerTest, LoadIsRefusedNamingTheScannerAndBlamesNoPlugin)
{
    const auto bundle = copyBundle ("KorvaneTestEffect", workFolder);
    const auto program = GetParam().make (workFolder.getChildFile ("scanner"));

    juce::String error;
    {
        const ScopedLoadScanner scanner (program);
        EXPECT_FALSE (host.loadPlugin (effectAt (bundle), error));
    }

    EXPECT_EQ (error, GetParam().problem + program.getFullPathName() +
                          "), so the plugin was not examined and is not loaded: " + bundle.getFullPathName());

    PluginDatabase library (host.formatManager);
    library.loadDisabled();
    EXPECT_FALSE (library.isCrashedFile (bundle.getFullPathName()));
    EXPECT_FALSE (library.crashedFile.exists());

    EXPECT_TRUE (host.loadPlugin (effectAt (bundle), error)) << error;
}

TEST_P (BrokenScannerTest, RescanKeepsTheLibraryTheRecordAndTheCrashList)
{
    const auto folder = workFolder.getChildFile ("plugins");
    copyBundle ("KorvaneTestEffect", folder);
    copyBundle ("KorvaneTestInstrument", folder);
    copyBundle ("KorvaneTestCrashOnLoad", folder.getChildFile ("broken-on-purpose"));

    ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
    auto& database = *setup.database;
    database.scan ({}, true);
    ASSERT_EQ (database.lastScanStats.succeeded, 2);
    ASSERT_EQ (database.lastScanStats.empty, 1);
    expectWritten ([&] (juce::String& error) { return database.save (error); });

    const auto library = readBytes (database.knownPluginsFile);
    const auto record = readBytes (database.scannedBinaries.file);
    const auto crashList = readBytes (database.crashedFile);
    ASSERT_NE (record, "");
    ASSERT_NE (crashList, "");
    const auto types = database.knownList.getNumTypes();

    database.scannerProgram = GetParam().make (workFolder.getChildFile ("scanner"));
    database.scan ({}, true);

    EXPECT_EQ (database.lastScanScannerProblem, GetParam().problem + database.scannerProgram.getFullPathName() + ")");
    EXPECT_EQ (database.knownList.getNumTypes(), types);
    EXPECT_EQ (readBytes (database.knownPluginsFile), library);
    EXPECT_EQ (readBytes (database.scannedBinaries.file), record);
    EXPECT_EQ (readBytes (database.crashedFile), crashList);
}

INSTANTIATE_TEST_SUITE_P (Scanners, BrokenScannerTest, ::testing::ValuesIn (kBrokenScanners), brokenScannerName);
