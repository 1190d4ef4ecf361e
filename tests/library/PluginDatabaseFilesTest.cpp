/*
 * Checks what PluginDatabase leaves on disk, byte by byte, and what it makes of files that are
 * absent, damaged or written by hand. The tests share one fixture, which gives them an absent
 * library folder, a scratch folder for bundles and a database. Most follow one path: fill the
 * database's public lists or write raw bytes into its files, call a save or load, then compare the
 * bytes, the lists, or a second database that reads the same folder. Filling a list or calling
 * `setDisabled` writes nothing by itself, so a second database sees a change only after the
 * matching save.
 */
#include "LibraryTestSupport.h"
#include "support/ExpectWritten.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace LibraryTest;

namespace
{
// Keeps tests apart although they share one real library folder: it is deleted both before and
// after each test, so a test may rely on the folder being absent until something is written. Two
// tests running at once in the same user data folder would delete each other's files.
class PluginDatabaseFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        libraryFolder().deleteRecursively();
        // `createTempFile` only picks an unused name and creates nothing, so the folder has to be
        // made in a step of its own.
        workFolder = juce::File::createTempFile ("library-files");
        workFolder.createDirectory();
    }

    void TearDown() override
    {
        workFolder.deleteRecursively();
        libraryFolder().deleteRecursively();
    }

    juce::File workFolder;
    // Must stay declared above `database`, which is constructed from it: members are initialised
    // in the order of declaration and destroyed in reverse.
    juce::AudioPluginFormatManager formatManager;
    PluginDatabase database{formatManager};
};

TEST_F (PluginDatabaseFiles, FilesLiveInTheKorvaneFolderOfTheUserDataFolder)
{
    const auto folder = libraryFolder();
    EXPECT_EQ (database.knownPluginsFile, folder.getChildFile ("known_plugins.xml"));
    EXPECT_EQ (database.disabledFile, folder.getChildFile ("disabled_plugins.txt"));
    EXPECT_EQ (database.userTouchedFile, folder.getChildFile ("user_touched_plugins.txt"));
    EXPECT_EQ (database.crashedFile, folder.getChildFile ("scanner_crashed.txt"));
    EXPECT_EQ (database.scanLogFile, folder.getChildFile ("scan_log.txt"));
    EXPECT_FALSE (folder.exists()) << "constructing the database reads and writes nothing";
}

TEST_F (PluginDatabaseFiles, WithoutFolderOrFilesEverythingStartsEmpty)
{
    database.load();
    database.loadDisabled();

    EXPECT_TRUE (database.isEmpty());
    EXPECT_TRUE (database.disabled.empty());
    EXPECT_TRUE (database.userTouched.empty());
    EXPECT_TRUE (database.crashed.empty());
    EXPECT_FALSE (database.hasDriveAccessGranted());
    EXPECT_FALSE (libraryFolder().exists());
}

TEST_F (PluginDatabaseFiles, PluginKeyJoinsFormatFileAndNameWithBars)
{
    // The bar in the name is deliberate: it goes into the key unescaped. Splitting this key at its
    // bars gives four pieces instead of three, so a key is to be compared whole and not taken
    // apart.
    const auto description = makeDescription ("Pad | Lead", "/plugins/My Synth.vst3");
    EXPECT_EQ (pluginKey (description), "VST3|/plugins/My Synth.vst3|Pad | Lead");
}

TEST_F (PluginDatabaseFiles, KnownPluginsRoundTripThroughTheirXmlFile)
{
    database.knownList.addType (makeDescription ("Alpha", "/p/Alpha.vst3", true, "Synth", "Maker"));
    database.knownList.addType (makeDescription ("Beta", "/p/Beta.vst3", false, "Fx", "Maker"));
    expectWritten ([&] (juce::String& error) { return database.save (error); });

    const auto xml = juce::XmlDocument::parse (database.knownPluginsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KNOWNPLUGINS");
    EXPECT_EQ (xml->getNumChildElements(), 2);
    // `rfind` with position 0 can match only at the very start, so this is a "starts with" test; a
    // byte order mark or blank before the declaration would fail it.
    EXPECT_EQ (readBytes (database.knownPluginsFile).rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    PluginDatabase reread (formatManager);
    reread.load();
    ASSERT_EQ (reread.knownList.getNumTypes(), 2);

    for (auto& type : database.knownList.getTypes())
    {
        // Looked up by file rather than by index, so the test does not depend on the order in
        // which types are read back.
        const auto found = reread.knownList.getTypeForFile (type.fileOrIdentifier);
        ASSERT_NE (found, nullptr) << type.name;
        EXPECT_EQ (found->name, type.name);
        EXPECT_EQ (found->isInstrument, type.isInstrument);
        EXPECT_EQ (found->manufacturerName, type.manufacturerName);
    }
}

TEST_F (PluginDatabaseFiles, UnreadableKnownPluginsFileLeavesTheListAsItWas)
{
    // Damage of different kinds: no content at all, text without markup, and a document cut off in
    // the middle of an attribute. A load has to come through each without touching the list.
    const std::string contents[] = {"", "not xml at all", "<KNOWNPLUGINS><PLUGIN name=", "\xff\xfe\x00garbage"};

    for (auto& content : contents)
    {
        writeBytes (database.knownPluginsFile, content);

        // A filled list, so that a load that empties it or adds to it shows.
        PluginDatabase fresh (formatManager);
        fresh.knownList.addType (makeDescription ("Kept", "/p/Kept.vst3"));
        fresh.load();

        ASSERT_EQ (fresh.knownList.getNumTypes(), 1) << content;
        EXPECT_EQ (fresh.knownList.getTypes()[0].name, "Kept") << content;
    }
}

TEST_F (PluginDatabaseFiles, KnownPluginsFileThatIsNotUtf8LeavesTheListAsItWas)
{
    database.knownList.addType (makeDescription ("Alpha", "/p/Alpha.vst3", true, "Synth", "Maker"));
    expectWritten ([&] (juce::String& error) { return database.save (error); });
    const auto good = readBytes (database.knownPluginsFile);
    // Two ways to break the encoding of an otherwise good document. The stray `\xc3` announces a
    // two-byte character, but the "A" of "Alpha" follows it. The appended `\xe2\x80` is the first
    // two bytes of a three-byte character that never ends; it stands after the closing tag, so the
    // encoding has to be checked to the last byte and not just as far as the XML reaches.
    auto strayLead = good;
    strayLead.insert (strayLead.find ("Alpha"), "\xc3");

    for (const auto& content : {good + "\xe2\x80", strayLead})
    {
        writeBytes (database.knownPluginsFile, content);

        PluginDatabase fresh (formatManager);
        // Named differently from the "Alpha" in the file, so the checks below can tell a list left
        // alone from one replaced by the file's content.
        fresh.knownList.addType (makeDescription ("Before", "/p/Before.vst3", true, "Synth", "Maker"));
        fresh.load();
        ASSERT_EQ (fresh.knownList.getNumTypes(), 1);
        EXPECT_EQ (fresh.knownList.getTypes()[0].name, "Before");
    }
}

TEST_F (PluginDatabaseFiles, KeyListsAreWrittenSortedCaseSensitivelyWithCrLf)
{
    // Two keys differ only in the case of their last letter. In byte order "B" (0x42) comes before
    // "b" (0x62), so the expected file has `|B` ahead of `|b`; a comparison that ignored case
    // would treat the two as one key and lose a plug-in.
    database.disabled = {"VST3|/p/b.vst3|b", "VST3|/p/b.vst3|B", "AudioUnit|aumu,Abcd,Manu|Zed", "VST3|/p/a.vst3|a"};
    database.userTouched = {"VST3|/p/only.vst3|Only"};
    // One `saveDisabled` call writes both lists, each to its own file. Every line ends in CR LF,
    // the last one included.
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });

    EXPECT_EQ (readBytes (database.disabledFile),
               "AudioUnit|aumu,Abcd,Manu|Zed\r\nVST3|/p/a.vst3|a\r\nVST3|/p/b.vst3|B\r\nVST3|/p/b.vst3|b\r\n");
    EXPECT_EQ (readBytes (database.userTouchedFile), "VST3|/p/only.vst3|Only\r\n");
}

TEST_F (PluginDatabaseFiles, KeyListsWriteUtf8WithoutByteOrderMark)
{
    // `CharPointer_UTF8` tells JUCE how to read the bytes; its plain `const char*` constructor is
    // meant for ASCII. The two bytes `\xc3\xa9` are one character in memory and must come out as
    // the same two bytes.
    database.disabled = {juce::String (juce::CharPointer_UTF8 ("VST3|/p/Caf\xc3\xa9.vst3|Caf\xc3\xa9"))};
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });

    EXPECT_EQ (readBytes (database.disabledFile), "VST3|/p/Caf\xc3\xa9.vst3|Caf\xc3\xa9\r\n");
}

TEST_F (PluginDatabaseFiles, AnEmptySetIsWrittenAsAnEmptyFile)
{
    database.disabled = {"VST3|/p/a.vst3|a"};
    database.userTouched = {"VST3|/p/a.vst3|a"};
    // Fills both files first, so that the second save has old content to remove. If saving skipped
    // an empty set, the old key would still be in the file and would return at the next load.
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });

    database.disabled.clear();
    database.userTouched.clear();
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });

    EXPECT_TRUE (database.disabledFile.existsAsFile());
    EXPECT_TRUE (database.userTouchedFile.existsAsFile());
    EXPECT_EQ (readBytes (database.disabledFile), "");
    EXPECT_EQ (readBytes (database.userTouchedFile), "");
}

TEST_F (PluginDatabaseFiles, KeyListsReadBackTrimmedWithoutBlankOrRepeatedLines)
{
    // Mixes the line ends a hand-edited file may have: CR LF, a lone LF and a lone CR. The lone CR
    // after `c` ends its line, the three blanks behind it make a blank line that is dropped, and
    // the last line has no line end at all. `a` appears twice, once with blanks around it, and is
    // one key after trimming: five lines with text or blanks become three keys.
    writeBytes (database.disabledFile,
                "  VST3|/p/a.vst3|a  \r\n\r\n\tVST3|/p/b.vst3|b\nVST3|/p/c.vst3|c\r   \nVST3|/p/a.vst3|a");
    writeBytes (database.userTouchedFile, "\r\n \r\nVST3|/p/t.vst3|t\r\n");

    database.loadDisabled();

    EXPECT_EQ (database.disabled, (std::set<juce::String>{"VST3|/p/a.vst3|a", "VST3|/p/b.vst3|b", "VST3|/p/c.vst3|c"}));
    EXPECT_EQ (database.userTouched, (std::set<juce::String>{"VST3|/p/t.vst3|t"}));
}

TEST_F (PluginDatabaseFiles, AKeyListWithALineThatIsNotUtf8IsKeptAsideWhole)
{
    // Such a line names no key JUCE's text can hold, but its bytes are the user's: the list is
    // unreadable, and kept aside rather than written over without that line.
    const std::string disabledBytes =
        "VST3|/p/a.vst3|a\r\nVST3|/p/\xc3x.vst3|x\r\nVST3|/p/b.vst3|b\r\nVST3|/p/c.vst3|c\xe2\x80";
    // `\xf0` opens a four-byte character but CR follows. The second line is sound, yet it is not
    // loaded either: one bad line makes the whole list unreadable.
    const std::string touchedBytes = "VST3|/p/t.vst3|t\xf0\r\nVST3|/p/u.vst3|u\r\n";
    writeBytes (database.disabledFile, disabledBytes);
    writeBytes (database.userTouchedFile, touchedBytes);

    database.loadDisabled();

    EXPECT_TRUE (database.disabled.empty());
    EXPECT_TRUE (database.userTouched.empty());
    // The copy must equal the original bytes, sound lines and broken ones alike, since the sets in
    // memory are now empty and the next save would write them as empty files.
    EXPECT_EQ (disabledBytes, readBytes (libraryFolder().getChildFile ("disabled_plugins.unreadable.txt")));
    EXPECT_EQ (touchedBytes, readBytes (libraryFolder().getChildFile ("user_touched_plugins.unreadable.txt")));
}

TEST_F (PluginDatabaseFiles, LoadingReplacesWhatWasInMemory)
{
    database.disabled = {"stale"};
    database.userTouched = {"stale"};
    database.crashed = {{"/stale", ExaminationVerdicts::Entry{1, std::nullopt, false}}};

    // No file exists here, and that counts as an empty list: all three collections are cleared by
    // this one call. `load` differs for an unreadable XML file, where the list in memory stays.
    database.loadDisabled();

    EXPECT_TRUE (database.disabled.empty());
    EXPECT_TRUE (database.userTouched.empty());
    EXPECT_TRUE (database.crashed.empty());
}

TEST_F (PluginDatabaseFiles, SetDisabledRecordsTheUsersChoiceWithoutWritingFiles)
{
    const auto description = makeDescription ("Alpha", "/p/Alpha.vst3");

    database.setDisabled (description, true);
    EXPECT_TRUE (database.isDisabled (description));
    EXPECT_EQ (database.userTouched.count (pluginKey (description)), 1u);

    // Switching back on removes the key from `disabled` but leaves it in `userTouched`. That set
    // records that the user decided, not what was decided, and it is what later keeps
    // `applyAutoDisableRules` away from the plug-in.
    database.setDisabled (description, false);
    EXPECT_FALSE (database.isDisabled (description));
    EXPECT_EQ (database.userTouched.count (pluginKey (description)), 1u);

    EXPECT_FALSE (database.disabledFile.exists());
    EXPECT_FALSE (database.userTouchedFile.exists());
}

// One crash list file and what should be read from it. `expected` maps each path to its bundle
// time in milliseconds; a time that is missing or not a number is expected as 0, while a line that
// names no path leaves no entry.
struct CrashListReadCase
{
    const char* what;
    std::string content;
    std::map<juce::String, juce::int64> expected;
};

/** The bundle times of the crash list's entries. */
std::map<juce::String, juce::int64> bundleTimesOf (const ExaminationVerdicts::Entries& entries)
{
    // Leaves out the rest of each entry, so the table of cases need only state paths and times.
    std::map<juce::String, juce::int64> times;

    for (const auto& [path, entry] : entries)
        times[path] = entry.bundleModifiedMs;

    return times;
}

TEST_F (PluginDatabaseFiles, CrashListLinesAreReadByTheirFirstTab)
{
    // The first tab ends the path, and the time is the number that leads the remaining text:
    // `7\t8` gives 7, `soon` gives 0. In a path, `\s`, `\t`, `\n` and `\\` stand for blank, tab,
    // line feed and backslash, so `\sp/a` reads as " p/a" and its blank survives the trimming. An
    // unknown escape or a lone final backslash voids the line. Bytes that are not UTF-8 void the
    // whole list, sound lines too. The garbage case gives its length, 5, because it begins with a
    // zero byte, where a plain literal would end.
    const CrashListReadCase cases[] = {
        {"path and time", "/p/a.vst3\t1700000000123\r\n", {{"/p/a.vst3", 1700000000123}}},
        {"line ending right after the tab", "/p/a.vst3\t\r\n", {{"/p/a.vst3", 0}}},
        {"time without a leading number", "/p/a.vst3\tsoon\r\n", {{"/p/a.vst3", 0}}},
        {"tab first", "\t/p/a.vst3\t5\r\n", {}},
        {"no tab", "/p/a.vst3 5\r\n", {}},
        {"only blanks before the tab", "   \t5\r\n", {}},
        {"blanks around path and time", "  /p/a.vst3  \t  42  \n", {{"/p/a.vst3", 42}}},
        {"a later line for the same path wins", "/p/a.vst3\t1\r\n/p/a.vst3\t2\r\n", {{"/p/a.vst3", 2}}},
        {"second tab stays in the time text", "/p/a.vst3\t7\t8\n", {{"/p/a.vst3", 7}}},
        {"mixed line ends", "/p/a\t1\r/p/b\t2\n/p/c\t3\r\n", {{"/p/a", 1}, {"/p/b", 2}, {"/p/c", 3}}},
        {"binary garbage", std::string ("\x00\x01\xff\t\xfe", 5), {}},
        {"a last line ending inside a multi-byte sequence makes the list unreadable",
         "/p/a.vst3\t1\r\n/p/b.vst3\t2\xe2\x80",
         {}},
        {"a stray lead byte makes the list unreadable", "/p/\xc3x.vst3\t1\r\n/p/b.vst3\t2\r\n", {}},
        {"this version's line of a failed binary", "/p/a.vst3\t5\t100\t6\t1:2:3\r\n", {{"/p/a.vst3", 5}}},
        {"this version's line of a bundle without a binary", "/p/a.vst3\t5\t-\r\n", {{"/p/a.vst3", 5}}},
        {"escaped path", "\\sp/a\\tb\\\\c\\nd.vst3\\s\t5\r\n", {{" p/a\tb\\c\nd.vst3 ", 5}}},
        {"an escape no version writes names nothing", "/p/a\\x.vst3\t5\r\n/p/b.vst3\\\t6\r\n", {}},
    };

    for (auto& testCase : cases)
    {
        writeBytes (database.crashedFile, testCase.content);
        // The same database serves all cases; this works because each load replaces the entries of
        // the case before.
        database.loadDisabled();
        EXPECT_EQ (bundleTimesOf (database.crashed), testCase.expected) << testCase.what;
    }
}

TEST_F (PluginDatabaseFiles, EveryPathReadsBackAsItselfFromTheCrashListAndTheScanRecord)
{
    // What a line cannot hold as it is, next to what it can.
    const char* const names[] = {"Line\nBreak.vst3",        "Carriage\rReturn.vst3", "Tab\tInside.vst3",
                                 "Back\\slash.vst3",        "Back\\n Escaped.vst3",  " Blanks Around.vst3 ",
                                 "Plain Name \xc3\xa9.vst3"};

    for (auto* name : names)
    {
        const auto bundle = workFolder.getChildFile (juce::String::fromUTF8 (name));
        // The bundles have to exist on disk, because saving the crash list drops paths that do
        // not.
        ASSERT_TRUE (bundle.createDirectory()) << name;
        database.markCrashedFile (bundle.getFullPathName());
        // Five different numbers, so that a field read back into another's place shows in the
        // comparison.
        database.scannedBinaries.record (bundle.getFullPathName(), {1, 2, 3, 4, 5});
    }

    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });
    expectWritten ([&] (juce::String& error) { return database.scannedBinaries.save (error); });
    // Checked after the save, which prunes the list in memory as well: a smaller count would mean
    // that two names had merged or that a path was not found on disk.
    ASSERT_EQ (database.crashed.size(), std::size (names));

    PluginDatabase reread (formatManager);
    reread.loadDisabled();
    reread.scannedBinaries.load();

    EXPECT_EQ (reread.crashed, database.crashed);
    EXPECT_EQ (reread.scannedBinaries.entriesNow(), database.scannedBinaries.entriesNow());

    // Goes further than comparing entries: the path read back must also name the real bundle, with
    // the modification time that was recorded.
    for (const auto& [path, entry] : reread.crashed)
        EXPECT_TRUE (reread.isCrashedFile (path)) << path;
}

TEST_F (PluginDatabaseFiles, CrashListKeepsOnlyPathsThatExistInPathOrder)
{
    const auto bundle = workFolder.getChildFile ("b.vst3");
    const auto file = workFolder.getChildFile ("a.vst3");
    bundle.createDirectory();
    file.create();
    const auto gone = workFolder.getChildFile ("gone.vst3");
    const juce::String identifier = "AudioUnit:Synths/aumu,Abcd,Manu";

    // Marked with `b.vst3` ahead of `a.vst3`, so the sorted file below cannot come from the order
    // of marking. Marking accepts a path that is gone and an Audio Unit identifier, and records
    // time 0 for both; only the save sorts them out.
    for (auto& entry : {bundle.getFullPathName(), file.getFullPathName(), gone.getFullPathName(), identifier})
        database.markCrashedFile (entry);

    EXPECT_EQ (database.crashed[identifier].bundleModifiedMs, 0) << "an identifier names nothing on disk";
    EXPECT_EQ (database.crashed[gone.getFullPathName()].bundleModifiedMs, 0);

    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });

    // Neither has a binary inside: "-" says so.
    const auto expected =
        file.getFullPathName() + "\t" + juce::String (file.getLastModificationTime().toMilliseconds()) + "\t-\r\n" +
        bundle.getFullPathName() + "\t" + juce::String (bundle.getLastModificationTime().toMilliseconds()) + "\t-\r\n";
    EXPECT_EQ (readBytes (database.crashedFile), expected.toStdString());
    // Saving removes the dropped entries from memory too: four were marked, two remain.
    EXPECT_EQ (database.crashed.size(), 2u);
    EXPECT_EQ (database.crashed.count (identifier), 0u);
}

TEST_F (PluginDatabaseFiles, CrashListRoundTripsThroughItsFile)
{
    const auto bundle = workFolder.getChildFile ("Crashy.vst3");
    bundle.createDirectory();
    database.markCrashedFile (bundle.getFullPathName());
    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });

    PluginDatabase reread (formatManager);
    reread.loadDisabled();

    EXPECT_EQ (reread.crashed, database.crashed);
    EXPECT_TRUE (reread.isCrashedFile (bundle.getFullPathName()));
}

TEST_F (PluginDatabaseFiles, AnEmptyCrashListIsWrittenAsAnEmptyFile)
{
    // An identifier is dropped when saving, which leaves nothing to write. The file must still be
    // there and empty, unlike after `clearCrashedFiles`, which deletes it.
    database.markCrashedFile ("AudioUnit:Effects/aufx,Abcd,Manu");
    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });

    EXPECT_TRUE (database.crashedFile.existsAsFile());
    EXPECT_EQ (readBytes (database.crashedFile), "");
}

TEST_F (PluginDatabaseFiles, CrashedFileCountsOnlyWhileUnchanged)
{
    const auto bundle = workFolder.getChildFile ("Crashy.vst3");
    bundle.createDirectory();
    const auto path = bundle.getFullPathName();

    EXPECT_FALSE (database.isCrashedFile (path)) << "never recorded";

    database.markCrashedFile (path);
    EXPECT_TRUE (database.isCrashedFile (path));

    // Sets the time explicitly instead of touching the bundle, so the change does not depend on
    // the clock or on how finely the file system keeps times.
    bundle.setLastModificationTime (bundle.getLastModificationTime() + juce::RelativeTime::seconds (5));
    EXPECT_FALSE (database.isCrashedFile (path)) << "modified since it was recorded";

    database.markCrashedFile (path);
    EXPECT_TRUE (database.isCrashedFile (path)) << "recorded again after the change";

    bundle.deleteRecursively();
    EXPECT_FALSE (database.isCrashedFile (path)) << "gone from disk";

    const juce::String identifier = "AudioUnit:Synths/aumu,Abcd,Manu";
    // The time recorded here is 0, which is also what JUCE reports for a file that does not exist.
    // Comparing times alone would therefore call it crashed; being on disk has to count
    // separately.
    database.markCrashedFile (identifier);
    EXPECT_FALSE (database.isCrashedFile (identifier)) << "an identifier names nothing on disk";
}

TEST_F (PluginDatabaseFiles, ClearingTheCrashListDeletesItsFile)
{
    const auto bundle = workFolder.getChildFile ("Crashy.vst3");
    bundle.createDirectory();
    database.markCrashedFile (bundle.getFullPathName());
    expectWritten ([&] (juce::String& error) { return database.saveCrashedFiles (error); });
    // Makes sure that there is a file to delete, or its absence below would prove nothing.
    ASSERT_TRUE (database.crashedFile.existsAsFile());

    database.clearCrashedFiles();

    EXPECT_TRUE (database.crashed.empty());
    EXPECT_FALSE (database.crashedFile.exists());
    EXPECT_FALSE (database.isCrashedFile (bundle.getFullPathName()));
}

// A plug-in described by the four texts given to `makeDescription`, and whether the rules should
// switch it off. The name also forms the file path and so the key, which means that two rows may
// not share a name.
struct AutoDisableCase
{
    const char* name;
    const char* descriptiveName;
    const char* category;
    const char* manufacturer;
    bool disabled;
};

TEST_F (PluginDatabaseFiles, AutoDisableRulesAreCaseInsensitiveSubstringTests)
{
    // Most rows that go off have one telling text, so each shows which field is searched: the
    // category for "Meter", the manufacturer for "Tuner", the descriptive name for "ME".
    // "ANALYSER" and "CELEMONY" show that case does not matter. The rows that stay on mark the
    // limits: "Auto-Tune" and "AutoTune" match but "Auto Tune" with a blank does not, and "Analog"
    // is not taken for an analyzer.
    const AutoDisableCase cases[] = {
        {"Spanish Guitar", "", "Instrument", "Strings Inc", true},
        {"Meter", "", "Fx|Spectrum Analyzer", "Tools", true},
        {"Meter 2", "", "ANALYSER", "Tools", true},
        {"Tuner", "", "Fx", "Antares Audio Technologies", true},
        {"Pitch", "", "Fx", "CELEMONY Software", true},
        {"ME", "Melodyne Essential", "Fx", "Someone", true},
        {"Insight 2", "", "Fx", "iZotope", true},
        {"Metric AB", "", "Fx", "ADPTR", true},
        {"Auto-Tune Pro", "", "Fx", "Someone", true},
        {"AutoTune Access", "", "Fx", "Someone", true},
        {"Auto Tune", "", "Fx", "Someone", false},
        {"Clean Synth", "Clean Synth", "Instrument|Synth", "Maker", false},
        {"Analog Pad", "", "Instrument", "Maker", false},
    };

    for (auto& testCase : cases)
        database.knownList.addType (makeDescription (testCase.name, juce::String ("/p/") + testCase.name + ".vst3",
                                                     true, testCase.category, testCase.manufacturer,
                                                     testCase.descriptiveName));

    expectWritten ([&] (juce::String& error) { return database.applyAutoDisableRules (error); });

    for (auto& testCase : cases)
    {
        // Builds the key by hand in the form `pluginKey` gives, for example
        // `VST3|/p/Tuner.vst3|Tuner`.
        const auto key = juce::String ("VST3|/p/") + testCase.name + ".vst3|" + testCase.name;
        EXPECT_EQ (database.disabled.count (key) == 1, testCase.disabled) << testCase.name;
    }

    EXPECT_TRUE (database.userTouched.empty()) << "the rules are not the user's choice";
    EXPECT_TRUE (database.disabledFile.existsAsFile());
    // The file exists although its set is empty, as both key lists are saved together.
    EXPECT_TRUE (database.userTouchedFile.existsAsFile());
}

TEST_F (PluginDatabaseFiles, AutoDisableLeavesUserChoicesAndDisabledTypesAlone)
{
    // Both types carry the category "Analyzer", which the rules match, so only the state set up
    // below can keep them from being changed.
    const auto switchedOn = makeDescription ("SpanPro", "/p/SpanPro.vst3", false, "Analyzer");
    const auto alreadyOff = makeDescription ("Span", "/p/Span.vst3", false, "Analyzer");
    database.knownList.addType (switchedOn);
    database.knownList.addType (alreadyOff);
    database.setDisabled (switchedOn, false);
    // Put into the set directly, because `setDisabled` would also record a user's choice. This way
    // the type is merely off already, and the rules have nothing to add for it.
    database.disabled.insert (pluginKey (alreadyOff));

    expectWritten ([&] (juce::String& error) { return database.applyAutoDisableRules (error); });

    EXPECT_FALSE (database.isDisabled (switchedOn)) << "a type the user switched on stays on";
    EXPECT_TRUE (database.isDisabled (alreadyOff));
    EXPECT_FALSE (database.disabledFile.exists()) << "nothing changed, so nothing is written";
    EXPECT_FALSE (database.userTouchedFile.exists());
}

TEST_F (PluginDatabaseFiles, AutoDisableWritesNothingWhenNoTypeMatches)
{
    database.knownList.addType (makeDescription ("Clean Synth", "/p/Clean.vst3", true, "Synth", "Maker"));

    expectWritten ([&] (juce::String& error) { return database.applyAutoDisableRules (error); });

    EXPECT_TRUE (database.disabled.empty());
    // Looks at the folder rather than the files: even creating it would count as a write.
    EXPECT_FALSE (libraryFolder().exists());
}

TEST_F (PluginDatabaseFiles, ConsentMarkerIsAnEmptyFileBesideTheLibrary)
{
    EXPECT_FALSE (database.hasDriveAccessGranted());

    expectWritten ([&] (juce::String& error) { return database.setDriveAccessGranted (error); });

    const auto marker = libraryFolder().getChildFile ("drive_access_granted");
    EXPECT_TRUE (marker.existsAsFile());
    // The file's existence is the whole record; there is no content to read or to check.
    EXPECT_EQ (marker.getSize(), 0);
    EXPECT_TRUE (database.hasDriveAccessGranted());
    // A fresh database answers without any load call, so the consent is looked up on disk and not
    // in a loaded list.
    EXPECT_TRUE (PluginDatabase (formatManager).hasDriveAccessGranted()) << "remembered across windows";
}
} // namespace
