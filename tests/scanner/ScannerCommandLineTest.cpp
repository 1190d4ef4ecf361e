/*
 * Runs the scanner as a separate process and checks its exit code and what it prints for good and
 * bad command lines. The fixture makes a folder with one bundle that can be described; each test
 * builds its arguments, runs the scanner and reads the captured output. Three outcomes are told
 * apart: a described bundle gives one entry, a wrong set of arguments gives no output at all, and
 * a well-formed request that finds nothing gives an empty PLUGINS document. The exit code is 0 in
 * all three.
 */
#include "ScannerProcess.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Compared as a whole with the output, so the CR LF line ends and the blank line count too.
const char* const kEmptyDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINS/>\r\n";

// Stands for the path of a bundle that the scanner can describe.
const char* const kBundle = "<bundle>";

class ScannerCommandLine : public ::testing::Test
{
protected:
    // Made anew for each test and deleted after it, so the files one test adds are not seen by
    // another. The bundle declares a single audio class.
    void SetUp() override
    {
        folder = TestBundles::makeFolder ("command-line");
        bundle = TestBundles::writeModuleInfoBundle (
            folder, "Describable.vst3", "Quorvel",
            {{"Describable", "0123456789ABCDEF0123456789ABCDEF", "Audio Module Class", {"Fx"}}});
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The tables of cases are written with the marker because the real path is known only once
    // SetUp() has run. Other arguments pass through unchanged, in the same order.
    juce::StringArray arguments (const std::vector<juce::String>& pattern) const
    {
        juce::StringArray result;

        for (const auto& argument : pattern)
            result.add (argument == kBundle ? bundle.getFullPathName() : argument);

        return result;
    }

    juce::File folder, bundle;
};

TEST_F (ScannerCommandLine, WellFormedCommandLineDescribesTheBundle)
{
    const auto run = runScanner (arguments ({"--plugin-scanner", "VST3", kBundle}));

    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.endedByItself);
    EXPECT_EQ (0u, run.exitCode);

    const auto xml = juce::parseXML (run.outputText());
    ASSERT_NE (nullptr, xml);
    EXPECT_TRUE (xml->hasTagName ("PLUGINS"));
    // One entry for the one class that SetUp() wrote into the bundle.
    EXPECT_EQ (1, xml->getNumChildElements());
}

TEST_F (ScannerCommandLine, WrongArgumentsPrintNothingAndExitZero)
{
    struct Case
    {
        const char* label;
        std::vector<juce::String> pattern;
    };

    // Except in the rows that stop short of a file, the bundle is a good one, so only the form of
    // the arguments can be the reason for the silence.
    const std::vector<Case> cases{
        {"no arguments", {}},
        {"only the switch", {"--plugin-scanner"}},
        {"no file", {"--plugin-scanner", "VST3"}},
        {"one argument too many", {"--plugin-scanner", "VST3", kBundle, "VST3"}},
        {"shortened switch", {"--plugin-scan", "VST3", kBundle}},
        {"switch in upper case", {"--PLUGIN-SCANNER", "VST3", kBundle}},
        {"switch without dashes", {"plugin-scanner", "VST3", kBundle}},
        {"switch not first", {"VST3", "--plugin-scanner", kBundle}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.label);
        const auto run = runScanner (arguments (testCase.pattern));

        ASSERT_TRUE (run.started);
        EXPECT_TRUE (run.endedByItself);
        EXPECT_EQ (0u, run.exitCode);
        EXPECT_TRUE (run.outputIsEmpty()) << run.outputText();
    }
}

TEST_F (ScannerCommandLine, FormatNameMatchingNoFormatGivesEmptyPlugins)
{
    // The format name must match exactly: another case, a space at either end or a shortened name
    // selects no format, though the bundle itself could be described.
    const std::vector<juce::String> formatNames
    {
        "vst3", "Vst3", "VST3 ", " VST3", "VST", "CLAP",
#if !JUCE_MAC
            // No Audio Unit format exists on this platform.
            "AudioUnit",
#endif
    };

    for (const auto& formatName : formatNames)
    {
        SCOPED_TRACE ("format name \"" + formatName + "\"");
        const auto run = runScanner (arguments ({"--plugin-scanner", formatName, kBundle}));

        ASSERT_TRUE (run.started);
        EXPECT_TRUE (run.endedByItself);
        EXPECT_EQ (0u, run.exitCode);
        EXPECT_EQ (juce::String (kEmptyDocument), run.outputText());
    }
}

TEST_F (ScannerCommandLine, FileWithoutPluginTypesGivesEmptyPlugins)
{
    folder.getChildFile ("Hollow.vst3").createDirectory();
    folder.getChildFile ("Plain.vst3").replaceWithText ("not a plug-in");

    const auto corrupt = folder.getChildFile ("Corrupt.vst3/Contents/Resources/moduleinfo.json");
    corrupt.getParentDirectory().createDirectory();
    // The JSON breaks off inside the first class, and the bundle has no library to fall back on.
    corrupt.replaceWithText ("{ \"Name\": \"Corrupt\", \"Classes\": [ { \"CID\": ");

    TestBundles::writeModuleInfoBundle (
        folder, "ControllerOnly.vst3", "Quorvel",
        {{"Controller", "00112233445566778899AABBCCDDEEFF", "Component Controller Class", {"Fx"}}}, false);

    const auto fakeLibrary = folder.getChildFile ("Fake.vst3/Contents/x86_64-linux/Fake.so");
    fakeLibrary.getParentDirectory().createDirectory();
    fakeLibrary.replaceWithText ("not a shared library");

    // A full copy of the good bundle, so the missing extension is the only difference that can
    // make it yield nothing.
    const auto withoutExtension = folder.getChildFile ("Describable.bundle");
    bundle.copyDirectoryTo (withoutExtension);

    struct Case
    {
        const char* label;
        juce::File file;
    };

    const std::vector<Case> cases{
        {"missing bundle", folder.getChildFile ("Missing.vst3")},
        {"empty bundle folder", folder.getChildFile ("Hollow.vst3")},
        {"plain file", folder.getChildFile ("Plain.vst3")},
        {"corrupt module information and no code", folder.getChildFile ("Corrupt.vst3")},
        {"module information without an audio class", folder.getChildFile ("ControllerOnly.vst3")},
        {"library that does not load", folder.getChildFile ("Fake.vst3")},
        {"describable bundle without the .vst3 extension", withoutExtension},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.label);
        // These cases hold real paths already, so the marker is not needed.
        const auto run = runScanner ({"--plugin-scanner", "VST3", testCase.file.getFullPathName()});

        ASSERT_TRUE (run.started);
        EXPECT_TRUE (run.endedByItself);
        EXPECT_EQ (0u, run.exitCode);
        EXPECT_EQ (juce::String (kEmptyDocument), run.outputText());
    }
}
} // namespace
