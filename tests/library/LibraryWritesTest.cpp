// Every file of the plug-in library lands whole or not at all: a write that fails on a full disk
// or in a read-only folder leaves the old file byte for byte and says why; two programs, and two
// windows in one program, that switch plug-ins on and off keep each other's changes; and a file
// that cannot be a library is refused after its first bytes.

#include "LibraryTestSupport.h"
#include "library/LibraryLimits.h"
#include "library/PluginBinaryFile.h"
#include "support/LittleRoomChild.h"
#include "support/TestPaths.h"
#include "support/WriteFailure.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace LibraryTest;

namespace
{
/** The library's files with content of some kilobytes each, as the library writes them. */
void writeFullLibrary (PluginDatabase& database, const juce::File& bundle)
{
    for (int i = 0; i < 20; ++i)
        database.knownList.addType (makeDescription ("Old " + juce::String (i), "/p/Old" + juce::String (i) + ".vst3"));

    for (int i = 0; i < 20; ++i)
        database.setDisabled (makeDescription ("Old " + juce::String (i), "/p/Old" + juce::String (i) + ".vst3"), true);

    juce::String error;
    ASSERT_TRUE (database.save (error)) << error;
    ASSERT_TRUE (database.saveDisabled (error)) << error;

    database.markCrashedFile (bundle.getFullPathName());
    ASSERT_TRUE (database.saveCrashedFiles (error)) << error;

    const auto binary = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
    ASSERT_TRUE (binary.has_value());
    database.scannedBinaries.record (bundle.getFullPathName(), *binary);
    ASSERT_TRUE (database.scannedBinaries.save (error)) << error;

    LibraryTest::writeBytes (database.scanLogFile, std::string (9218, 'l'));
}

/** The names and bytes of every file in the folder, hidden ones too. */
std::map<juce::String, std::string> folderContent (const juce::File& folder)
{
    std::map<juce::String, std::string> content;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        content[entry.getFile().getFileName()] = readBytes (entry.getFile());

    return content;
}

struct WriterCase
{
    const char* name;
    const char* file; // the file the writer writes, in the library's folder

    /** Runs the writer; false with the reason when it says it did not write. */
    std::function<bool (PluginDatabase&, const juce::File& bundle, juce::String& error)> write;

    /** Files the writer may still replace with no bytes, which fit on any disk. */
    std::vector<juce::String> mayEmpty = {};
};

void PrintTo (const WriterCase& c, std::ostream* out)
{
    *out << c.name;
}

const WriterCase kWriterCases[] = {
    {"KnownPlugins", "known_plugins.xml",
     [] (PluginDatabase& database, const juce::File&, juce::String& error)
     {
         database.knownList.addType (makeDescription ("New", "/p/New.vst3"));
         return database.save (error);
     }},
    {"DisabledKeys", "disabled_plugins.txt",
     [] (PluginDatabase& database, const juce::File&, juce::String& error)
     {
         database.setDisabled (makeDescription ("New", "/p/New.vst3"), true);
         return database.saveDisabled (error);
     }},
    {"EnabledKeys", "disabled_plugins.txt",
     [] (PluginDatabase& database, const juce::File&, juce::String& error)
     {
         database.setDisabled (makeDescription ("Old 3", "/p/Old3.vst3"), false);
         return database.saveDisabled (error);
     }},
    {"AutoDisabledKeys", "disabled_plugins.txt",
     [] (PluginDatabase& database, const juce::File&, juce::String& error)
     {
         database.knownList.addType (makeDescription ("Spectrum", "/p/Spectrum.vst3", false, "Analyzer"));
         return database.applyAutoDisableRules (error);
     }},
    {"CrashList", "scanner_crashed.txt",
     [] (PluginDatabase& database, const juce::File& bundle, juce::String& error)
     {
         database.markCrashedFile (bundle.getParentDirectory().getFullPathName());
         return database.saveCrashedFiles (error);
     }},
    {"ScannedBinaries", "scanned_binaries.txt",
     [] (PluginDatabase& database, const juce::File& bundle, juce::String& error)
     {
         const auto binary = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));

         if (!binary.has_value())
         {
             error = "no binary in " + bundle.getFullPathName();
             return false;
         }

         database.scannedBinaries.record (bundle.getFullPathName(), *binary);
         return database.scannedBinaries.save (error);
     }},
    {"ScanLog",
     "scan_log.txt",
     [] (PluginDatabase& database, const juce::File&, juce::String& error)
     {
         database.scan (nullptr);
         error = database.lastScanWriteErrors.joinIntoString ("\n");
         return database.lastScanWriteErrors.isEmpty();
     },
     // What a scan that examined nothing with success leaves of them, as on a full disk the
     // scanner programs it starts fail too.
     {"scanned_binaries.txt", "scanner_crashed.txt"}},
};

class LibraryWriterFails : public ::testing::TestWithParam<std::tuple<WriterCase, WriteFailure>>
{
protected:
    void SetUp() override
    {
        libraryFolder().deleteRecursively();
        workFolder.createDirectory();
    }

    void TearDown() override
    {
        workFolder.deleteRecursively();
        libraryFolder().deleteRecursively();
    }

    const juce::File workFolder = juce::File::createTempFile ("library-writes");
    juce::AudioPluginFormatManager formatManager;
};
} // namespace

TEST_P (LibraryWriterFails, LeavesEveryFileByteForByteAndTellsWhy)
{
    const auto& [writer, failure] = GetParam();
    const auto bundle = copyBundle ("KorvaneTestInstrument", workFolder);
    const ScopedScanFolders scanFolders (juce::FileSearchPath (workFolder.getFullPathName()));
    formatManager.addFormat (new juce::VST3PluginFormat());

    {
        PluginDatabase before (formatManager);
        writeFullLibrary (before, bundle);
    }

    PluginDatabase database (formatManager);
    database.scannerProgram = TestPaths::scanner();
    database.load();
    database.loadDisabled();
    database.scannedBinaries.load();

    const auto folder = libraryFolder();
    const auto filesBefore = folderContent (folder);
    const auto disabledBefore = database.disabled;
    juce::String error;
    bool written = true;

    {
        const auto failing = failure.make (folder);
        written = writer.write (database, bundle, error);
    }

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (folder.getChildFile (writer.file).getFullPathName())) << error;
    EXPECT_TRUE (error.contains (std::strerror (failure.errorNumber))) << error;
    auto filesAfter = folderContent (folder);

    for (const auto& name : writer.mayEmpty)
        if (filesAfter[name].empty())
            filesAfter[name] = filesBefore.at (name);

    EXPECT_EQ (filesBefore, filesAfter);

    // What the window shows follows the files.
    EXPECT_EQ (disabledBefore, database.disabled);
}

INSTANTIATE_TEST_SUITE_P (Library, LibraryWriterFails,
                          ::testing::Combine (::testing::ValuesIn (kWriterCases), ::testing::ValuesIn (kWriteFailures)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + "On" + std::get<1> (info.param).name;
                          });

namespace
{
class LibraryFolder : public ::testing::Test
{
protected:
    void SetUp() override { libraryFolder().deleteRecursively(); }
    void TearDown() override { libraryFolder().deleteRecursively(); }

    static juce::PluginDescription plugin (const juce::String& name)
    {
        return makeDescription (name, "/p/" + name + ".vst3");
    }

    static std::set<juce::String> keysOf (const juce::StringArray& names)
    {
        std::set<juce::String> keys;

        for (const auto& name : names)
            keys.insert (pluginKey (plugin (name)));

        return keys;
    }

    juce::AudioPluginFormatManager formatManager;
};

/** One side's switches in turn: plug-in "<side> <i>" off, and at the end its first one on again. */
bool switchOneOf (PluginDatabase& database, const juce::String& side, int i, int steps)
{
    juce::String error;

    if (i < steps)
        database.setDisabled (
            makeDescription (side + " " + juce::String (i), "/p/" + side + " " + juce::String (i) + ".vst3"), true);
    else
        database.setDisabled (makeDescription (side + " 0", "/p/" + side + " 0.vst3"), false);

    return database.saveDisabled (error);
}

constexpr int kSteps = 20;

/** What the files must hold after both sides' switches. */
juce::StringArray everyoneSwitchedOff (std::initializer_list<const char*> sides)
{
    juce::StringArray names;

    for (auto* side : sides)
        for (int i = 1; i < kSteps; ++i)
            names.add (juce::String (side) + " " + juce::String (i));

    return names;
}

juce::StringArray everyoneTouched (std::initializer_list<const char*> sides)
{
    juce::StringArray names;

    for (auto* side : sides)
        for (int i = 0; i < kSteps; ++i)
            names.add (juce::String (side) + " " + juce::String (i));

    return names;
}
} // namespace

TEST_F (LibraryFolder, TwoWindowsInOneProgramSwitchingInTurnKeepEachOthersChanges)
{
    PluginDatabase first (formatManager), second (formatManager);
    first.loadDisabled();
    second.loadDisabled();

    for (int i = 0; i <= kSteps; ++i)
    {
        EXPECT_TRUE (switchOneOf (first, "A", i, kSteps));
        EXPECT_TRUE (switchOneOf (second, "B", i, kSteps));
    }

    PluginDatabase reread (formatManager);
    reread.loadDisabled();

    EXPECT_EQ (keysOf (everyoneSwitchedOff ({"A", "B"})), reread.disabled);
    EXPECT_EQ (keysOf (everyoneTouched ({"A", "B"})), reread.userTouched);

    // Each window's sets follow the files: the last to write shows everything.
    EXPECT_EQ (reread.disabled, second.disabled);
}

namespace
{
/** Runs `side`'s switches in a child process; with `turns`, one step each time the parent
    writes a byte to it, answered with a byte when done. */
pid_t startSwitchingProgram (const char* side, int turnsIn = -1, int turnsOut = -1)
{
    const auto child = ::fork();

    if (child != 0)
        return child;

    juce::AudioPluginFormatManager formats;
    PluginDatabase database (formats);
    database.loadDisabled();
    bool allWritten = true;

    for (int i = 0; i <= kSteps; ++i)
    {
        char turn = 0;

        if (turnsIn >= 0 && ::read (turnsIn, &turn, 1) != 1)
            ::_exit (3);

        allWritten = switchOneOf (database, side, i, kSteps) && allWritten;

        if (turnsOut >= 0 && ::write (turnsOut, &turn, 1) != 1)
            ::_exit (3);
    }

    ::_exit (allWritten ? 0 : 1);
}

bool endedWell (pid_t child)
{
    int status = 0;
    return ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

TEST_F (LibraryFolder, TwoProgramsSwitchingInTurnKeepEachOthersChanges)
{
    int toChild[2], fromChild[2];
    ASSERT_EQ (0, ::pipe (toChild));
    ASSERT_EQ (0, ::pipe (fromChild));

    PluginDatabase own (formatManager);
    own.loadDisabled();
    const auto other = startSwitchingProgram ("B", toChild[0], fromChild[1]);

    for (int i = 0; i <= kSteps; ++i)
    {
        EXPECT_TRUE (switchOneOf (own, "A", i, kSteps));

        char turn = 't';
        ASSERT_EQ (1, ::write (toChild[1], &turn, 1));
        ASSERT_EQ (1, ::read (fromChild[0], &turn, 1));
    }

    EXPECT_TRUE (endedWell (other));

    for (auto descriptor : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close (descriptor);

    PluginDatabase reread (formatManager);
    reread.loadDisabled();

    EXPECT_EQ (keysOf (everyoneSwitchedOff ({"A", "B"})), reread.disabled);
    EXPECT_EQ (keysOf (everyoneTouched ({"A", "B"})), reread.userTouched);
}

TEST_F (LibraryFolder, ProgramsSwitchingAllAtOnceKeepEachOthersChanges)
{
    std::vector<pid_t> programs;

    for (auto* side : {"A", "B", "C", "D"})
        programs.push_back (startSwitchingProgram (side));

    for (const auto program : programs)
        EXPECT_TRUE (endedWell (program));

    PluginDatabase reread (formatManager);
    reread.loadDisabled();

    EXPECT_EQ (keysOf (everyoneSwitchedOff ({"A", "B", "C", "D"})), reread.disabled);
    EXPECT_EQ (keysOf (everyoneTouched ({"A", "B", "C", "D"})), reread.userTouched);
}

TEST_F (LibraryFolder, AutomaticDisablingLeavesAPluginSwitchedOnElsewhereOn)
{
    PluginDatabase scanning (formatManager), elsewhere (formatManager);
    scanning.loadDisabled();
    elsewhere.loadDisabled();
    scanning.knownList.addType (plugin ("Span"));

    // Switched on by hand in another window after this one read the files.
    elsewhere.setDisabled (plugin ("Span"), false);
    juce::String error;
    ASSERT_TRUE (elsewhere.saveDisabled (error)) << error;

    ASSERT_TRUE (scanning.applyAutoDisableRules (error)) << error;

    EXPECT_FALSE (scanning.isDisabled (plugin ("Span")));

    PluginDatabase reread (formatManager);
    reread.loadDisabled();
    EXPECT_FALSE (reread.isDisabled (plugin ("Span")));
}

TEST_F (LibraryFolder, ASwitchWithRoomForOnlyOneKeyListChangesNeither)
{
    // Many plug-ins switched on by hand: the list of them is longer than the room left below.
    {
        PluginDatabase before (formatManager);

        for (int i = 0; i < 200; ++i)
            before.setDisabled (plugin ("Kept " + juce::String (i)), false);

        juce::String error;
        ASSERT_TRUE (before.saveDisabled (error)) << error;
        ASSERT_GT (before.userTouchedFile.getSize(), 4096);
        ASSERT_TRUE (before.disabledFile.deleteFile());
    }

    PluginDatabase database (formatManager);
    database.loadDisabled();
    const auto userTouchedBefore = readBytes (database.userTouchedFile);

    database.setDisabled (plugin ("Dragonfly Early Reflections"), true);
    juce::String error;
    bool saved = true;

    {
        // One page free: the new list of disabled plug-ins fits, the longer one does not.
        const FullDisk fullDisk (4096);
        saved = database.saveDisabled (error);
    }

    EXPECT_FALSE (saved);
    EXPECT_TRUE (error.contains (database.userTouchedFile.getFullPathName())) << error;
    EXPECT_TRUE (error.contains (std::strerror (EFBIG))) << error;

    // Neither file changed, so the words "the change was not made" are true: it is off nowhere,
    // and a scan's rules stay free to decide on it as before.
    EXPECT_FALSE (database.disabledFile.exists());
    EXPECT_EQ (userTouchedBefore, readBytes (database.userTouchedFile));
    EXPECT_FALSE (database.isDisabled (plugin ("Dragonfly Early Reflections")));
    EXPECT_EQ (0u, database.userTouched.count (pluginKey (plugin ("Dragonfly Early Reflections"))));

    PluginDatabase restarted (formatManager);
    restarted.loadDisabled();
    EXPECT_FALSE (restarted.isDisabled (plugin ("Dragonfly Early Reflections")));

    // With room again, the same switch lands in both.
    database.setDisabled (plugin ("Dragonfly Early Reflections"), true);
    ASSERT_TRUE (database.saveDisabled (error)) << error;
    restarted.reloadKeyLists();
    EXPECT_TRUE (restarted.isDisabled (plugin ("Dragonfly Early Reflections")));
    EXPECT_EQ (1u, restarted.userTouched.count (pluginKey (plugin ("Dragonfly Early Reflections"))));
}

TEST_F (LibraryFolder, AStaleTemporaryIsNotLoadedAndTheNextWriteRemovesIt)
{
    PluginDatabase database (formatManager);
    database.knownList.addType (plugin ("Kept"));
    juce::String error;
    ASSERT_TRUE (database.save (error)) << error;

    // What a program killed while it saved the library leaves: a library of its own, cut short.
    const auto child = ::fork();

    if (child == 0)
        ::_exit (0);

    ::waitpid (child, nullptr, 0);
    const auto stale =
        libraryFolder().getChildFile (".known_plugins.xml." + juce::String (child) + "-5a5a.korvane-tmp");
    auto cut = readBytes (database.knownPluginsFile);
    cut = cut.substr (0, cut.size() / 2);
    LibraryTest::writeBytes (stale, cut);
    ASSERT_TRUE (FileWriter::isTemporary (stale));

    PluginDatabase reader (formatManager);
    reader.load();
    reader.loadDisabled();
    EXPECT_EQ (1, reader.knownList.getNumTypes());
    EXPECT_FALSE (reader.knownPluginsUnreadable);
    EXPECT_TRUE (reader.unreadableFiles.empty());

    reader.setDisabled (plugin ("Kept"), true);
    ASSERT_TRUE (reader.saveDisabled (error)) << error;

    EXPECT_FALSE (stale.exists());
}

TEST_F (LibraryFolder, ALibraryOfZerosIsRefusedAfterItsFirstBytes)
{
    libraryFolder().createDirectory();
    const auto file = libraryFolder().getChildFile ("known_plugins.xml");
    ASSERT_TRUE (file.create().wasOk());

    // As large as a library may be, taking no room on the disk.
    ASSERT_EQ (0, ::truncate (file.getFullPathName().toRawUTF8(), (off_t) LibraryLimits::maxLibraryBytes));

    // Loaded with only a little room left: a reader that takes the file's size in memory fails.
    EXPECT_TRUE (passesWithLittleRoom ((size_t) 128 << 20,
                                       []
                                       {
                                           juce::AudioPluginFormatManager formats;
                                           PluginDatabase database (formats);
                                           database.load();
                                           return database.knownPluginsUnreadable && database.isEmpty();
                                       }));

    // Kept aside whole.
    EXPECT_EQ ((juce::int64) LibraryLimits::maxLibraryBytes, UnreadableFile::asideNameFor (file).getSize());
}
