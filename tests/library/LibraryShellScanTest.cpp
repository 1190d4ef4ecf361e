// Real scans of shells, each one plug-in file declaring thousands of types, in a folder whose
// name is neither ASCII nor short: whatever the scanner program reports, the library saves and
// reads back whole; a file declaring more types than one file may gives the most it may.

#include "LibraryTestSupport.h"
#include "library/LibraryLimits.h"
#include "support/ExpectWritten.h"
#include "support/TestPaths.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

using namespace LibraryTest;

namespace
{
class ShellScan : public ::testing::Test
{
protected:
    void TearDown() override
    {
        workFolder.deleteRecursively();
        libraryFolder().deleteRecursively();
    }

    /** Scans the folder with the built scanner program, saves the library and reads it afresh;
        returns the number of types read back. */
    int scanSaveAndLoad (const juce::File& folder, int expectedTypes)
    {
        ScanSetup setup (juce::FileSearchPath (folder.getFullPathName()), TestPaths::scanner());
        setup.database->scan (nullptr);
        EXPECT_EQ (expectedTypes, setup.database->knownList.getNumTypes());
        expectWritten ([&] (juce::String& error) { return setup.database->save (error); });

        PluginDatabase read (setup.formatManager);
        read.load();
        EXPECT_FALSE (read.knownPluginsUnreadable);
        EXPECT_TRUE (read.unreadableFiles.empty());
        return read.knownList.getNumTypes();
    }

    const juce::File workFolder = juce::File::createTempFile ("shell-scan");
};
} // namespace

TEST_F (ShellScan, ThreeShellsOf4000TypesInACyrillicAndJapaneseFolderReadBackWhole)
{
    const TestPlugins::ScopedEnvironment classes ("KORVANE_TEST_SHELL_CLASSES", "4000");
    const auto folder = workFolder.getChildFile (juce::CharPointer_UTF8 (
        "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xb3\xd0\xb8\xd0\xbd\xd1\x8b \xe3\x82\xb7\xe3\x83\xb3\xe3\x82\xb5"));

    for (auto* copy : {"A", "B", "C"})
        copyBundle ("KorvaneTestShell", folder.getChildFile (copy));

    EXPECT_EQ (12000, scanSaveAndLoad (folder, 12000));
}

TEST_F (ShellScan, AFileDeclaringMoreTypesThanOneFileMayGivesTheMostItMay)
{
    const TestPlugins::ScopedEnvironment classes ("KORVANE_TEST_SHELL_CLASSES",
                                                  juce::String (LibraryLimits::maxTypesPerFile + 1));
    const auto folder = workFolder.getChildFile ("plugins");
    copyBundle ("KorvaneTestShell", folder);

    EXPECT_EQ (LibraryLimits::maxTypesPerFile, scanSaveAndLoad (folder, LibraryLimits::maxTypesPerFile));
}

TEST_F (ShellScan, AScanStopsAddingWhereTheLibraryIsFullAndWhatItSavesReadsBack)
{
    // One file more than the library has room for, each declaring the most one file may.
    const TestPlugins::ScopedEnvironment classes ("KORVANE_TEST_SHELL_CLASSES",
                                                  juce::String (LibraryLimits::maxTypesPerFile));
    const auto folder = workFolder.getChildFile ("plugins");
    const auto files = LibraryLimits::maxTypes / LibraryLimits::maxTypesPerFile + 1;

    for (int i = 0; i < files; ++i)
        copyBundle ("KorvaneTestShell", folder.getChildFile (juce::String (i)));

    EXPECT_EQ (LibraryLimits::maxTypes, scanSaveAndLoad (folder, LibraryLimits::maxTypes));

    int full = 0;

    for (const auto& line : readScanReport (libraryFolder().getChildFile ("scan_log.txt")).body)
        if (juce::String (line).startsWith ("LIBRARY_FULL\t"))
            ++full;

    // Files scanned side by side may each have had some of their types left out.
    EXPECT_GE (full, 1) << "no file whose types did not fit is named in the report";
}
