#include "ScannerProcess.h"
#include "TestBundles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
// Bundles are copied here first: the scanner must find them under a non-ASCII path.
const char* const kUnicodeFolderName = "Plug-\xc3\xafns \xce\xa9";

struct FixtureCase
{
    const char* fixture;
    int expectedTypes;
};

const FixtureCase kFixtures[]{
    {"KorvaneTestEffect", 1},     {"KorvaneTestInstrument", 1}, {"KorvaneTestWide", 1},
    {"KorvaneTestTwoClasses", 2}, {"KorvaneTestThrowing", 1},   {"KorvaneTestModuleInfo", 1},
};

void PrintTo (const FixtureCase& testCase, std::ostream* stream)
{
    *stream << testCase.fixture;
}

class ScannerFixtures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestBundles::makeFolder ("fixtures");
        unicodeFolder = folder.getChildFile (juce::CharPointer_UTF8 (kUnicodeFolderName));
        unicodeFolder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File copyFixture (const juce::String& name) const
    {
        const auto copy = TestBundles::copyFixture (name, unicodeFolder);
        EXPECT_TRUE (copy.isDirectory()) << "missing fixture " << name;
        return copy;
    }

    juce::File folder, unicodeFolder;
};

class ScannerDescribesFixture : public ScannerFixtures, public ::testing::WithParamInterface<FixtureCase>
{
};

std::vector<std::unique_ptr<juce::PluginDescription>> readDescriptions (const juce::XmlElement& root)
{
    std::vector<std::unique_ptr<juce::PluginDescription>> result;

    for (auto* child : root.getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        EXPECT_TRUE (description->loadFromXml (*child));
        result.push_back (std::move (description));
    }

    return result;
}

// What the scanner describes must be what JUCE's format describes in this process for the same
// file. The exception is lastInfoUpdateTime: the format stamps each description with the time
// it made it, so the two runs differ; the scanner's must lie within the scanner's run.
void expectSameDescription (const juce::PluginDescription& scanned, const juce::PluginDescription& inProcess,
                            juce::int64 runStartMs, juce::int64 runEndMs)
{
    EXPECT_TRUE (scanned.isDuplicateOf (inProcess));
    EXPECT_EQ (inProcess.name, scanned.name);
    EXPECT_EQ (inProcess.descriptiveName, scanned.descriptiveName);
    EXPECT_EQ (inProcess.pluginFormatName, scanned.pluginFormatName);
    EXPECT_EQ (inProcess.category, scanned.category);
    EXPECT_EQ (inProcess.manufacturerName, scanned.manufacturerName);
    EXPECT_EQ (inProcess.version, scanned.version);
    EXPECT_EQ (inProcess.fileOrIdentifier, scanned.fileOrIdentifier);
    EXPECT_EQ (inProcess.lastFileModTime, scanned.lastFileModTime);
    EXPECT_EQ (inProcess.deprecatedUid, scanned.deprecatedUid);
    EXPECT_EQ (inProcess.uniqueId, scanned.uniqueId);
    EXPECT_EQ (inProcess.isInstrument, scanned.isInstrument);
    EXPECT_EQ (inProcess.numInputChannels, scanned.numInputChannels);
    EXPECT_EQ (inProcess.numOutputChannels, scanned.numOutputChannels);
    EXPECT_EQ (inProcess.hasSharedContainer, scanned.hasSharedContainer);
    EXPECT_EQ (inProcess.hasARAExtension, scanned.hasARAExtension);

    EXPECT_GE (scanned.lastInfoUpdateTime.toMilliseconds(), runStartMs);
    EXPECT_LE (scanned.lastInfoUpdateTime.toMilliseconds(), runEndMs);
}

TEST_P (ScannerDescribesFixture, AsJucesFormatDoesInProcess)
{
    const auto bundle = copyFixture (GetParam().fixture);
    const auto path = bundle.getFullPathName();

    const auto before = juce::Time::getCurrentTime().toMilliseconds();
    const auto run = runScanner ({"--plugin-scanner", "VST3", path});
    const auto after = juce::Time::getCurrentTime().toMilliseconds();

    ASSERT_TRUE (run.started);
    ASSERT_TRUE (run.endedByItself);
    EXPECT_EQ (0u, run.exitCode);

    const auto root = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, root);
    ASSERT_TRUE (root->hasTagName ("PLUGINS"));
    const auto scanned = readDescriptions (*root);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> inProcess;
    format.findAllTypesForFile (inProcess, path);

    ASSERT_EQ (GetParam().expectedTypes, inProcess.size());
    ASSERT_EQ ((size_t) inProcess.size(), scanned.size());

    for (int i = 0; i < inProcess.size(); ++i)
    {
        SCOPED_TRACE (inProcess[i]->name);
        EXPECT_EQ (path, scanned[(size_t) i]->fileOrIdentifier);
        expectSameDescription (*scanned[(size_t) i], *inProcess[i], before, after);
    }

    // The bytes are exactly JUCE's default text form of those descriptions; a VST3 description's
    // descriptive name is its name, so that attribute is left out.
    juce::XmlElement rebuilt ("PLUGINS");

    for (const auto& description : scanned)
        rebuilt.addChildElement (description->createXml().release());

    EXPECT_EQ (rebuilt.toString(), run.outputText());
    EXPECT_FALSE (run.outputText().contains ("descriptiveName"));
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ScannerDescribesFixture, ::testing::ValuesIn (kFixtures),
                          [] (const ::testing::TestParamInfo<FixtureCase>& info)
                          { return std::string (info.param.fixture); });

TEST_F (ScannerFixtures, TwoClassesGiveTwoPluginElements)
{
    const auto bundle = copyFixture ("KorvaneTestTwoClasses");
    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});

    ASSERT_TRUE (run.endedByItself);
    const auto root = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, root);
    ASSERT_EQ (2, root->getNumChildElements());

    for (auto* plugin : root->getChildIterator())
    {
        EXPECT_TRUE (plugin->hasTagName ("PLUGIN"));
        EXPECT_EQ (bundle.getFullPathName(), plugin->getStringAttribute ("file"));
    }

    EXPECT_NE (root->getChildElement (0)->getStringAttribute ("name"),
               root->getChildElement (1)->getStringAttribute ("name"));
}

// The crashing module alone, and in a bundle whose module information file lists a class, which
// JUCE's format would list without loading the module.
class ScannerLoadsCrashingModule : public ScannerFixtures, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ScannerLoadsCrashingModule, EndsTheProcessWithNothingPrinted)
{
    const auto bundle = copyFixture (GetParam());
    const juce::StringArray arguments{"--plugin-scanner", "VST3", bundle.getFullPathName()};

    // Started the way the library starts it: nothing on standard output, which is all the
    // scan goes by (juce::ChildProcess cannot tell a death by signal from a clean exit).
    const auto run = runScanner (arguments);
    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.endedByItself);
    EXPECT_TRUE (run.outputIsEmpty()) << run.outputText();

    // The operating system's own account: the process did not end as the program ends, with
    // status 0. The signal ends it, or, where a crash handler catches the signal (a sanitizer
    // build's does), an exit with a failure status.
    const auto end = runScannerAndWait (arguments);
    ASSERT_TRUE (end.started);
    EXPECT_TRUE (end.killedBySignal || (end.exited && end.exitStatus != 0)) << "exit status " << end.exitStatus;
    EXPECT_TRUE (end.output.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ScannerLoadsCrashingModule,
                          ::testing::Values ("KorvaneTestCrashOnLoad", "KorvaneTestModuleInfoCrash"),
                          [] (const ::testing::TestParamInfo<const char*>& info) { return std::string (info.param); });

TEST_F (ScannerFixtures, ModuleInformationGivesTheTypesOnceTheirClassesWereCreated)
{
    const auto bundle = copyFixture ("KorvaneTestModuleInfo");
    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});

    ASSERT_TRUE (run.endedByItself);
    const auto root = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, root) << run.outputText();
    const auto scanned = readDescriptions (*root);
    ASSERT_EQ (scanned.size(), 1u);

    // The types are the ones JUCE lists from that file, which tells no channel counts; the
    // module's own class reports two inputs and two outputs.
    EXPECT_EQ (scanned[0]->name, "KorvaneTestModuleInfo");
    EXPECT_EQ (scanned[0]->category, "Fx");
    EXPECT_EQ (scanned[0]->numInputChannels, 0);
    EXPECT_EQ (scanned[0]->numOutputChannels, 0);
}

TEST_F (ScannerFixtures, ModuleInformationListingAClassTheModuleLacksGivesNoType)
{
    const auto bundle = copyFixture ("KorvaneTestModuleInfo");
    const auto moduleInfo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    const auto listed = moduleInfo.loadFileAsString();
    ASSERT_TRUE (listed.contains ("A461106DAB734385B08397343D5DE10A"));
    ASSERT_TRUE (moduleInfo.replaceWithText (
        listed.replace ("A461106DAB734385B08397343D5DE10A", "0123456789ABCDEF0123456789ABCDEF")));

    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});

    ASSERT_TRUE (run.endedByItself);
    const auto root = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, root) << run.outputText();
    EXPECT_TRUE (root->hasTagName ("PLUGINS"));
    EXPECT_EQ (root->getNumChildElements(), 0);
}

TEST_F (ScannerFixtures, HangingModulePrintsNothingUntilKilled)
{
    const auto bundle = copyFixture ("KorvaneTestHangOnLoad");

    // A short stand-in for the scan's watchdog.
    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()}, 1000);

    ASSERT_TRUE (run.started);
    EXPECT_FALSE (run.endedByItself);
    EXPECT_TRUE (run.outputIsEmpty()) << run.outputText();
}
// These plug-ins print as they load and unload (the flood: 100 MB); the document must come out
// exactly as for a quiet plug-in, with nothing before or after it.
class ScannerKeepsPluginOutputOut : public ScannerFixtures, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ScannerKeepsPluginOutputOut, DocumentIsAllThatIsPrinted)
{
    const auto bundle = copyFixture (GetParam());
    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});

    ASSERT_TRUE (run.started);
    ASSERT_TRUE (run.endedByItself);
    EXPECT_LT (run.output.getSize(), (size_t) 4096);

    const auto root = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, root) << run.outputText().substring (0, 200);
    ASSERT_TRUE (root->hasTagName ("PLUGINS"));
    const auto scanned = readDescriptions (*root);
    ASSERT_EQ (scanned.size(), 1u);
    EXPECT_EQ (scanned[0]->name, GetParam());

    juce::XmlElement rebuilt ("PLUGINS");
    rebuilt.addChildElement (scanned[0]->createXml().release());
    const auto expected = rebuilt.toString();
    ASSERT_EQ (run.output.getSize(), (size_t) expected.getNumBytesAsUTF8());
    EXPECT_EQ (std::memcmp (run.output.getData(), expected.toRawUTF8(), run.output.getSize()), 0);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ScannerKeepsPluginOutputOut,
                          ::testing::Values ("KorvaneTestChatty", "KorvaneTestPrintsNul", "KorvaneTestFloods"),
                          [] (const ::testing::TestParamInfo<const char*>& info) { return std::string (info.param); });
} // namespace
