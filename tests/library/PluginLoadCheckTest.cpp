// Before a plug-in's code is let into this process, its binary is looked at and what the scan
// learnt is asked. A binary the loader would block on or die of is refused at once; a bundle the
// scan saw crash, or whose binary has changed since the scan, is examined in the scanner program
// first and loaded only when the scanner finds its types. This test process hosts the loads: a
// check that let a bad one through would take it down.

#include "LibraryTestSupport.h"
#include "support/ExpectWritten.h"

#include "engine/PluginHost.h"
#include "library/PluginBinaryFile.h"
#include "library/PluginLoadCheck.h"
#include "library/SubprocessScanner.h"
#include "support/TestPaths.h"
#include "support/TestPlugins.h"
#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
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

TEST_F (PluginLoadCheckTest, CrashListedBundleIsExaminedFirstAndLoadsOnlyWhenTheScannerFindsItsTypes)
{
    // A bundle that crashed a scan once (a loaded machine, a plug-in fixed in place) loads when it
    // no longer crashes the scanner; one that still does never reaches this process.
    const auto sound = copyBundle ("KorvaneTestEffect", workFolder);
    const auto crashing = copyBundle ("KorvaneTestCrashOnLoad", workFolder);
    crashList (sound);
    crashList (crashing);

    juce::String error;
    EXPECT_TRUE (host.loadPlugin (effectAt (sound), error)) << error;
    EXPECT_NE (host.instance, nullptr);

    auto description = TestPlugins::describe ("KorvaneTestEffect");
    description.fileOrIdentifier = crashing.getFullPathName();
    EXPECT_FALSE (host.loadPlugin (description, error));
    EXPECT_TRUE (error.endsWith (crashing.getFullPathName())) << error;
    EXPECT_EQ (host.instance, nullptr);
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

    // The scan's record: the bundle, the size and the modification time of its binary.
    const auto fingerprint = PluginBinaryFile::fingerprintOf (binary);
    ASSERT_TRUE (fingerprint.has_value());
    EXPECT_EQ (readBytes (setup.database->scannedBinaries.file),
               (bundle.getFullPathName() + "\t" + juce::String (fingerprint->size) + "\t" +
                juce::String (fingerprint->modifiedMs) + "\r\n")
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
