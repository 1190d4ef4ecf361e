// The library's files and the scanner's output may be damaged, or planted to hurt. What would
// make JUCE's parser overflow the stack or run for minutes is read as an unreadable file: the
// known plug-ins keep the list they had, a key or crash list that no library could fill reads
// as empty, and a scanner document is bad output. Files of real, large libraries still read.

#include "LibraryTestSupport.h"
#include "library/SubprocessScanner.h"
#include "support/ExpectWritten.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace LibraryTest;

namespace
{
constexpr const char* kPluginEntry =
    R"(<PLUGIN name="Stand-in" format="VST3" category="Fx" manufacturer="Tests" version="1.0" file="/p/Stand-in.vst3" )"
    R"(uniqueId="1" isInstrument="0" fileTime="0" infoUpdateTime="0" numInputs="2" numOutputs="2" isShell="0" )"
    R"(hasARAExtension="0" uid="1"/>)";

constexpr HostileXml::Reader kLibrary{"KNOWNPLUGINS", "", kPluginEntry, ""};

class LibraryFiles : public ::testing::Test
{
protected:
    void SetUp() override { libraryFolder().deleteRecursively(); }
    void TearDown() override { libraryFolder().deleteRecursively(); }

    juce::AudioPluginFormatManager formatManager;
    PluginDatabase database{formatManager};
};

class HostileLibraryFile : public LibraryFiles, public ::testing::WithParamInterface<HostileXml::Kind>
{
};

std::string nameOf (const ::testing::TestParamInfo<HostileXml::Kind>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostileLibraryFile, KnownPluginsKeepTheListTheyHad)
{
    database.knownList.addType (makeDescription ("Alpha", "/p/Alpha.vst3", true, "Synth", "Maker"));
    expectWritten ([&] (juce::String& error) { return database.save (error); });
    const auto hostile =
        HostileXml::insert (readBytes (database.knownPluginsFile), "KNOWNPLUGINS", GetParam().make (kLibrary));
    ASSERT_FALSE (hostile.empty());
    writeBytes (database.knownPluginsFile, hostile);

    PluginDatabase fresh (formatManager);
    fresh.knownList.addType (makeDescription ("Kept", "/p/Kept.vst3"));
    fresh.load();

    ASSERT_EQ (1, fresh.knownList.getNumTypes());
    EXPECT_EQ (juce::String ("Kept"), fresh.knownList.getTypes()[0].name);
}

TEST_P (HostileLibraryFile, ScannerDocumentIsBadOutput)
{
    const auto hostile = HostileXml::insert ("<PLUGINS>" + std::string (kPluginEntry) + "</PLUGINS>", "PLUGINS",
                                             GetParam().make (kLibrary));
    ASSERT_FALSE (hostile.empty());

    juce::OwnedArray<juce::PluginDescription> results;
    EXPECT_FALSE (SubprocessScanner::readDocument (juce::MemoryBlock (hostile.data(), hostile.size()), results));
    EXPECT_TRUE (results.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Library, HostileLibraryFile, ::testing::ValuesIn (HostileXml::kinds), nameOf);

namespace
{
struct ListCase
{
    const char* name;
    std::string (*make)(); // built by the test that reads it
};

void PrintTo (const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

/** Lines each of which every list would take: a key, or a path and its time. */
std::string lines (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "/p/" + std::to_string (i) + "\t0\r\n";

    return text;
}

// Beyond what a list of a library's plug-in types can hold, one line per type.
const ListCase kListCases[] = {
    {"MillionLines", [] { return lines (1000000); }},
    {"TwentyMegabyteLine", [] { return "/p/" + std::string ((size_t) 20 << 20, 'x') + "\t0\r\n"; }},
};

class OversizedList : public LibraryFiles, public ::testing::WithParamInterface<ListCase>
{
protected:
    /** Writes the bytes as the named list, reads the lists afresh and counts that one's entries. */
    size_t entriesRead (const juce::File& file)
    {
        writeBytes (file, bytes);

        PluginDatabase fresh (formatManager);
        fresh.loadDisabled();
        file.deleteFile();

        if (file == database.disabledFile)
            return fresh.disabled.size();

        if (file == database.userTouchedFile)
            return fresh.userTouched.size();

        return fresh.crashed.size();
    }

    const std::string bytes = GetParam().make();
};
} // namespace

TEST_P (OversizedList, ReadsAsEmpty)
{
    EXPECT_EQ (0u, entriesRead (database.disabledFile));
    EXPECT_EQ (0u, entriesRead (database.userTouchedFile));
    EXPECT_EQ (0u, entriesRead (database.crashedFile));
}

INSTANTIATE_TEST_SUITE_P (Library, OversizedList, ::testing::ValuesIn (kListCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LibraryFiles, ALibraryOfThousandsOfPluginsReadsWhole)
{
    std::set<juce::String> keys;

    for (int i = 0; i < 2000; ++i)
    {
        const auto description = makeDescription ("Plug & \"" + juce::String (i) + "\"",
                                                  "/usr/lib/vst3/Maker's <" + juce::String (i) + ">.vst3", i % 2 == 0,
                                                  "Fx|Reverb", "Maker & Sons", juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
        database.knownList.addType (description);
        keys.insert (pluginKey (description));
    }

    database.disabled = keys;
    database.userTouched = keys;
    expectWritten ([&] (juce::String& error) { return database.save (error); });
    expectWritten ([&] (juce::String& error) { return database.saveDisabled (error); });

    PluginDatabase reread (formatManager);
    reread.load();
    reread.loadDisabled();
    EXPECT_EQ (2000, reread.knownList.getNumTypes());
    EXPECT_EQ (keys, reread.disabled);
    EXPECT_EQ (keys, reread.userTouched);

    // The same types as one scanner document, as the scanner prints them.
    juce::XmlElement document ("PLUGINS");

    for (const auto& type : database.knownList.getTypes())
        document.addChildElement (type.createXml().release());

    const auto text = document.toString();
    juce::OwnedArray<juce::PluginDescription> results;
    EXPECT_TRUE (
        SubprocessScanner::readDocument (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), results));
    EXPECT_EQ (2000, results.size());
}
