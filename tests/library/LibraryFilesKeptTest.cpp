// What a scan writes into the library reads back at the sizes real libraries reach and in any
// script; a library file that cannot be read is moved aside unchanged, the user hears of it
// once, and nothing Korvane writes afterwards replaces it; whatever stands at a file's place
// that is not a regular file (a FIFO, a link to a device) is unreadable and never waited on.

#include "LibraryTestSupport.h"
#include "library/LibraryLimits.h"
#include "library/SubprocessScanner.h"
#include "support/ExpectWritten.h"
#include "support/FifoWatchdog.h"
#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sys/stat.h>

using namespace LibraryTest;

namespace
{
// Empties the library folder around each test. Unlike a database held by the fixture, the ones
// here are made in the test bodies, so a test can put a file in place first and open the library
// several times, as successive runs of the program would.
class LibraryFilesKept : public ::testing::Test
{
protected:
    void SetUp() override { libraryFolder().deleteRecursively(); }
    void TearDown() override { libraryFolder().deleteRecursively(); }

    juce::AudioPluginFormatManager formatManager;
};

// ---------------------------------------------------------------------------------------------
// Round trips at the sizes of real libraries.

struct LibraryShape
{
    // Becomes the last part of the GoogleTest name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int bundles;
    int typesPerBundle;
    const char* script; // UTF-8 text put in every name and in the folder, or "" for ASCII
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo (const LibraryShape& shape, std::ostream* out)
{
    *out << shape.name;
}

// The total is bundles times types per bundle: 6000 x 5 gives 30000, and 3 x 4000 gives 12000
// entries crowded into three files. The non-ASCII cases need fewer types, as their text takes
// several UTF-8 bytes per character and is repeated in the name, the maker and the path.
const LibraryShape kShapes[] = {
    {"Types20000", 4000, 5, ""},
    {"Types30000", 6000, 5, ""},
    {"Entries12000FromThreeBundles", 3, 4000, ""},
    {"Russian3000", 3000, 1, "\xd0\xa1\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb5\xd0\xb7\xd0\xb0\xd1\x82\xd0\xbe\xd1\x80"},
    {"Japanese4000", 4000, 1, "\xe3\x82\xb7\xe3\x83\xb3\xe3\x82\xb5\xe3\x82\xa4\xe3\x82\xb6\xe3\x83\xbc"},
};

class LibraryRoundTrip : public LibraryFilesKept, public ::testing::WithParamInterface<LibraryShape>
{
};
} // namespace

TEST_P (LibraryRoundTrip, WhatASaveWritesLoadsWhole)
{
    const auto& shape = GetParam();
    const juce::String script = juce::CharPointer_UTF8 (shape.script);
    const auto folder = "/home/user/.vst3/" + script + "/Plug-ins " + script + "/";

    // Built as a saved list is read back, in one pass: adding tens of thousands of types one by
    // one costs JUCE's list the square of their number.
    PluginDatabase written (formatManager);
    std::set<juce::String> keys;
    juce::XmlElement list ("KNOWNPLUGINS");

    // Both loops count down while prepending, so the finished document runs upwards from bundle 0,
    // type 0. Prepending also avoids walking JUCE's linked list of children to its end for every
    // entry.
    for (int bundle = shape.bundles; --bundle >= 0;)
    {
        for (int type = shape.typesPerBundle; --type >= 0;)
        {
            auto description = makeDescription (script + " Synth " + juce::String (type),
                                                folder + script + " " + juce::String (bundle) + ".vst3", type % 2 == 0,
                                                "Instrument|Synth", script + " Audio");
            // Types of one bundle share its path, and JUCE takes two descriptions with equal path
            // and ids for the same plug-in. Numbering them from 1 within each bundle keeps all of
            // them; types of different bundles may share a number, since their paths differ.
            description.uniqueId = type + 1;
            list.prependChildElement (description.createXml().release());
            keys.insert (pluginKey (description));
        }
    }

    written.knownList.recreateFromXml (list);
    const auto total = shape.bundles * shape.typesPerBundle;
    // Proves that no entry was merged as a duplicate or dropped before the round trip starts;
    // otherwise a later mismatch could not be blamed on saving or loading.
    ASSERT_EQ (total, written.knownList.getNumTypes());
    written.disabled = keys;
    written.userTouched = keys;
    expectWritten ([&] (juce::String& error) { return written.save (error); });
    expectWritten ([&] (juce::String& error) { return written.saveDisabled (error); });

    PluginDatabase read (formatManager);
    read.load();
    read.loadDisabled();

    // A file refused for its size would be moved aside and reported, so both signs must stay
    // clear.
    EXPECT_FALSE (read.knownPluginsUnreadable);
    EXPECT_TRUE (read.unreadableFiles.empty());
    EXPECT_EQ (total, read.knownList.getNumTypes());

    // Compared as sets of keys, so the order in which the list holds its types after loading
    // doesn't matter.
    std::set<juce::String> readKeys;

    for (const auto& type : read.knownList.getTypes())
        readKeys.insert (pluginKey (type));

    EXPECT_EQ (keys, readKeys);
    EXPECT_EQ (keys, read.disabled);
    EXPECT_EQ (keys, read.userTouched);
}

INSTANTIATE_TEST_SUITE_P (Library, LibraryRoundTrip, ::testing::ValuesIn (kShapes),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (LibraryLimits, OnePluginFilesDocumentFitsTheLibraryManyTimes)
{
    // Checked at compile time: ten plug-in files that each report the most types, in the largest
    // documents, still fit in one library, and a text list has room for one line per type. Raising
    // a per-file limit alone can therefore stop the build here.
    static_assert (LibraryLimits::maxTypes >= 10 * LibraryLimits::maxTypesPerFile);
    static_assert (LibraryLimits::maxLibraryBytes >= 10 * LibraryLimits::maxDocumentBytes);
    static_assert (LibraryLimits::maxListLines >= LibraryLimits::maxTypes);

    // The most types one file may report, as the scanner program prints them, in Japanese.
    const juce::String script = juce::CharPointer_UTF8 ("\xe3\x82\xb7\xe3\x83\xb3\xe3\x82\xb5");
    juce::XmlElement document ("PLUGINS");

    for (int i = LibraryLimits::maxTypesPerFile; --i >= 0;)
    {
        // All entries share one path, as types of a single file do, so the differing uniqueId
        // values 1 to maxTypesPerFile are what keeps them apart.
        auto description = makeDescription (script + juce::String (i), "/p/" + script + ".vst3");
        description.uniqueId = i + 1;
        document.prependChildElement (description.createXml().release());
    }

    const auto text = document.toString();
    // A precondition: with more bytes than this the read below would be testing the size limit and
    // not the number of types.
    ASSERT_LE ((size_t) text.getNumBytesAsUTF8(), LibraryLimits::maxDocumentBytes);

    juce::OwnedArray<juce::PluginDescription> results;
    EXPECT_TRUE (
        SubprocessScanner::readDocument (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), results));
    EXPECT_EQ (LibraryLimits::maxTypesPerFile, results.size());
}

// ---------------------------------------------------------------------------------------------
// Refused files are kept byte for byte.

namespace
{
struct RefusedFile
{
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes; // built inside the test
};

void PrintTo (const RefusedFile& refused, std::ostream* out)
{
    *out << refused.name;
}

// The loop includes the limit itself, so it writes one line too many: a limit of 3 would give 4
// lines. Each line is short, valid UTF-8, which leaves the count as the reason for refusal.
std::string linesBeyondTheLimit()
{
    std::string text;

    for (int i = 0; i <= LibraryLimits::maxListLines; ++i)
        text += "k\r\n";

    return text;
}

// The byte 0xE9 followed by a dot is a broken UTF-8 sequence, and 0xFF never occurs in UTF-8. In
// the disabled list the first line is sound, so that case also shows that one bad line refuses the
// whole file and not just itself.
const RefusedFile kRefusedFiles[] = {
    {"KnownPluginsWithADocumentType", "known_plugins.xml",
     [] { return std::string ("<!DOCTYPE x><KNOWNPLUGINS><PLUGIN name=\"a\"/></KNOWNPLUGINS>"); }},
    {"KnownPluginsCutShort", "known_plugins.xml",
     [] { return std::string ("<?xml version=\"1.0\"?>\n<KNOWNPLUGINS>\n  <PLUGIN name=\"a\" format=\"VST3\""); }},
    {"KnownPluginsOfAnotherKind", "known_plugins.xml", [] { return std::string ("<favorites/>"); }},
    {"DisabledWithALineNotUtf8", "disabled_plugins.txt",
     [] { return std::string ("VST3|/p/A.vst3|A\r\nVST3|/p/Caf\xe9.vst3|B\r\n"); }},
    {"UserTouchedBeyondItsLines", "user_touched_plugins.txt", linesBeyondTheLimit},
    {"CrashListWithALineNotUtf8", "scanner_crashed.txt", [] { return std::string ("/p/\xff.vst3\t1\r\n"); }},
};

class RefusedLibraryFile : public LibraryFilesKept, public ::testing::WithParamInterface<RefusedFile>
{
};
} // namespace

TEST_P (RefusedLibraryFile, IsKeptAsideByteForByteAndToldOnce)
{
    const auto file = libraryFolder().getChildFile (GetParam().fileName);
    const auto bytes = GetParam().bytes();
    writeBytes (file, bytes);

    PluginDatabase database (formatManager);
    database.load();
    database.loadDisabled();

    // Asked for after the load, when the kept file already exists, so the name must not change
    // once it is taken.
    const auto kept = UnreadableFile::asideNameFor (file);
    EXPECT_EQ (bytes, readBytes (kept));
    EXPECT_FALSE (file.exists());
    // The flag stands for the plug-in list alone; a refused text list must leave it false and
    // shows up in the message instead.
    EXPECT_EQ (file.getFileName() == "known_plugins.xml", database.knownPluginsUnreadable);

    const auto message = database.takeUnreadableFilesMessage();
    EXPECT_TRUE (message.contains (file.getFileName() + " - kept as " + kept.getFileName())) << message;
    // Taking the message also clears it, so a second call has nothing left to report.
    EXPECT_EQ (juce::String(), database.takeUnreadableFilesMessage()) << "told once";

    // The user's usual steps write every file of the library again.
    database.knownList.addType (makeDescription ("New", "/p/New.vst3"));
    database.disabled.insert ("VST3|/p/New.vst3|New");
    expectWritten ([&] (juce::String& error) { return database.save (error); });
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });
    database.markCrashedFile (file.getFullPathName());
    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });

    // The saves have put new files at the usual names; the kept one must still hold the refused
    // bytes.
    EXPECT_EQ (bytes, readBytes (kept));

    PluginDatabase next (formatManager);
    next.load();
    next.loadDisabled();
    EXPECT_EQ (juce::String(), next.takeUnreadableFilesMessage()) << "the next opening finds nothing to tell";
    // Only "New" is there: the entry "a" from a refused document must not come back from the kept
    // file.
    EXPECT_EQ (1, next.knownList.getNumTypes());
}

INSTANTIATE_TEST_SUITE_P (Library, RefusedLibraryFile, ::testing::ValuesIn (kRefusedFiles),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---------------------------------------------------------------------------------------------
// What is not a regular file is unreadable, and never waited on.

namespace
{
// Three things that can stand at a file's place. Opening a FIFO for reading normally blocks until
// a writer appears, reading /dev/zero never reaches an end, and a folder has no bytes to read at
// all.
enum class NotAFile
{
    fifo,
    linkToDevZero,
    folder
};

struct NotAFileCase
{
    const char* name;
    const char* fileName;
    NotAFile kind;
};

void PrintTo (const NotAFileCase& c, std::ostream* out)
{
    *out << c.name;
}

// The FIFO and the link are tried at all four library files, the folder only at the plug-in list.
const NotAFileCase kNotAFileCases[] = {
    {"KnownPluginsFifo", "known_plugins.xml", NotAFile::fifo},
    {"KnownPluginsLinkToDevZero", "known_plugins.xml", NotAFile::linkToDevZero},
    {"KnownPluginsFolder", "known_plugins.xml", NotAFile::folder},
    {"DisabledFifo", "disabled_plugins.txt", NotAFile::fifo},
    {"DisabledLinkToDevZero", "disabled_plugins.txt", NotAFile::linkToDevZero},
    {"UserTouchedFifo", "user_touched_plugins.txt", NotAFile::fifo},
    {"UserTouchedLinkToDevZero", "user_touched_plugins.txt", NotAFile::linkToDevZero},
    {"CrashListFifo", "scanner_crashed.txt", NotAFile::fifo},
    {"CrashListLinkToDevZero", "scanner_crashed.txt", NotAFile::linkToDevZero},
};

// The ASSERT macros return from this helper only, so after a failure here the calling test still
// runs on.
void makeNotAFile (const juce::File& file, NotAFile kind)
{
    // SetUp deleted the library folder, and neither mkfifo nor a symbolic link creates missing
    // parents.
    file.getParentDirectory().createDirectory();

    if (kind == NotAFile::fifo)
        ASSERT_EQ (0, ::mkfifo (file.getFullPathName().toRawUTF8(), 0644));
    else if (kind == NotAFile::linkToDevZero)
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    else
        ASSERT_TRUE (file.createDirectory().wasOk());
}

class NotALibraryFile : public LibraryFilesKept, public ::testing::WithParamInterface<NotAFileCase>
{
};
} // namespace

TEST_P (NotALibraryFile, IsUnreadableAndKeptAside)
{
    const auto file = libraryFolder().getChildFile (GetParam().fileName);
    makeNotAFile (file, GetParam().kind);

    PluginDatabase database (formatManager);
    // Put in before loading, so the count of 1 below shows that an unreadable file leaves the list
    // in memory alone; a load that cleared it first would give 0.
    database.knownList.addType (makeDescription ("Kept", "/p/Kept.vst3"));

    // Both loads run under the check, since it depends on the case which of them meets the odd
    // file. Without it, a blocking open would hang the whole test program instead of failing one
    // test.
    EXPECT_TRUE (returnsWithoutAWriter (file,
                                        [&]
                                        {
                                            database.load();
                                            database.loadDisabled();
                                        }));

    EXPECT_EQ (1, database.knownList.getNumTypes());
    EXPECT_TRUE (database.disabled.empty());
    EXPECT_TRUE (database.crashed.empty());
    // Exactly one entry: the two loads don't report the same file twice, and the library files
    // that simply don't exist are not counted as unreadable.
    ASSERT_EQ (1u, database.unreadableFiles.size());
    EXPECT_EQ (file, database.unreadableFiles[0].file);

    const auto kept = database.unreadableFiles[0].keptAs;
    EXPECT_EQ (UnreadableFile::asideNameFor (file), kept);
    // The thing itself must have been moved, not what it leads to: the link stays a link and the
    // folder a folder, while for a FIFO both comparisons expect false. Copying the content instead
    // would never finish for /dev/zero.
    EXPECT_EQ (GetParam().kind == NotAFile::linkToDevZero, kept.isSymbolicLink());
    EXPECT_EQ (GetParam().kind == NotAFile::folder, kept.isDirectory());
}

INSTANTIATE_TEST_SUITE_P (Library, NotALibraryFile, ::testing::ValuesIn (kNotAFileCases),
                          [] (const auto& info) { return std::string (info.param.name); });
