#include "ScannerProcess.h"
#include "TestBundles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// A class id whose normalised hash is 0xffffffff, i.e. a unique id of -1; its bytes are all
// below 0x80, so the deprecated id does not depend on whether char is signed.
const char* const kMinusOneClassId = "000000000000000004252D707F7F7F6F";

// 2021-01-01 00:00:00 UTC in milliseconds, hexadecimal 176bb3e7000.
constexpr juce::int64 kBundleTime = 1609459200000;

class ScannerOutput : public ::testing::Test
{
protected:
    void SetUp() override { folder = TestBundles::makeFolder ("output"); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

TEST_F (ScannerOutput, DocumentHasJucesDefaultTextFormat)
{
    // A non-ASCII folder name: the path must reach the scanner intact and come back escaped.
    const auto unicodeFolder = folder.getChildFile (juce::CharPointer_UTF8 ("\xc5\x9c"
                                                                            "can f\xc3\xafxtures \xe2\x80\x94 Golden"));
    unicodeFolder.createDirectory();

    const auto bundle = TestBundles::writeModuleInfoBundle (unicodeFolder, "Golden.vst3", "Quorvel & Co <Test>",
                                                            {{juce::CharPointer_UTF8 ("Golden S\xc3\xbfnth"),
                                                              kMinusOneClassId,
                                                              "Audio Module Class",
                                                              {"Instrument", "Synth"}}});
    ASSERT_TRUE (bundle.setLastModificationTime (juce::Time (kBundleTime)));

    const auto before = juce::Time::getCurrentTime().toMilliseconds();
    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});
    const auto after = juce::Time::getCurrentTime().toMilliseconds();

    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.endedByItself);
    EXPECT_EQ (0u, run.exitCode);

    // The one value that depends on when the scan ran: the moment the format described the file.
    const auto text = run.outputText();
    const auto infoUpdateTime =
        text.fromFirstOccurrenceOf ("infoUpdateTime=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto infoUpdateMs = infoUpdateTime.getHexValue64();
    EXPECT_GE (infoUpdateMs, before);
    EXPECT_LE (infoUpdateMs, after);

    const auto escapedPath = folder.getFullPathName() + "/&#348;can f&#239;xtures &#8212; Golden/Golden.vst3";

    // Wrapping: a line of attributes is continued under the first attribute once what it holds
    // passes 60 characters; hence the file path, longer than that alone, stands on its own line.
    const auto expected =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "\r\n"
                      "<PLUGINS>\r\n"
                      "  <PLUGIN name=\"Golden S&#255;nth\" format=\"VST3\" category=\"Instrument|Synth\"\r\n"
                      "          manufacturer=\"Quorvel &amp; Co &lt;Test&gt;\" version=\"1.2.3\"\r\n"
                      "          file=\"") +
        escapedPath +
        "\"\r\n"
        "          uniqueId=\"ffffffff\" isInstrument=\"1\" fileTime=\"176bb3e7000\" infoUpdateTime=\"" +
        infoUpdateTime +
        "\"\r\n"
        "          numInputs=\"0\" numOutputs=\"0\" isShell=\"0\" hasARAExtension=\"0\"\r\n"
        "          uid=\"97fb47f4\"/>\r\n"
        "</PLUGINS>\r\n";

    EXPECT_EQ (expected, text);

    // Read back, the description names the bundle at its real, non-ASCII path.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (nullptr, xml);
    ASSERT_NE (nullptr, xml->getFirstChildElement());

    juce::PluginDescription description;
    ASSERT_TRUE (description.loadFromXml (*xml->getFirstChildElement()));
    EXPECT_EQ (bundle.getFullPathName(), description.fileOrIdentifier);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("Golden S\xc3\xbfnth")), description.name);
    EXPECT_EQ (description.name, description.descriptiveName);
    EXPECT_EQ (-1, description.uniqueId);
    EXPECT_EQ (kBundleTime, description.lastFileModTime.toMilliseconds());
}

TEST_F (ScannerOutput, EveryAudioClassOfABundleIsOnePluginInClassOrder)
{
    const auto bundle = TestBundles::writeModuleInfoBundle (
        folder, "Pair.vst3", "Quorvel",
        {{"Pair Synth", "11111111222222223333333344444444", "Audio Module Class", {"Instrument", "Synth"}},
         {"Pair Controller", "55555555666666667777777788888888", "Component Controller Class", {"Fx"}},
         {"Pair Delay", "99999999AAAAAAAABBBBBBBBCCCCCCCC", "Audio Module Class", {"Fx", "Delay"}}});

    const auto run = runScanner ({"--plugin-scanner", "VST3", bundle.getFullPathName()});
    ASSERT_TRUE (run.started);
    EXPECT_EQ (0u, run.exitCode);

    const auto xml = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, xml);
    ASSERT_TRUE (xml->hasTagName ("PLUGINS"));
    ASSERT_EQ (2, xml->getNumChildElements());

    struct Expected
    {
        const char* name;
        const char* category;
        const char* isInstrument;
    };

    const Expected expected[]{{"Pair Synth", "Instrument|Synth", "1"}, {"Pair Delay", "Fx|Delay", "0"}};

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto* plugin = xml->getChildElement (i);
        EXPECT_TRUE (plugin->hasTagName ("PLUGIN"));
        EXPECT_EQ (juce::String (expected[i].name), plugin->getStringAttribute ("name"));
        EXPECT_EQ (juce::String (expected[i].category), plugin->getStringAttribute ("category"));
        EXPECT_EQ (juce::String (expected[i].isInstrument), plugin->getStringAttribute ("isInstrument"));
        EXPECT_EQ (bundle.getFullPathName(), plugin->getStringAttribute ("file"));
    }
}
} // namespace
