/*
 * Scans an empty plug-in folder with the scanner program and expects the second head line of the
 * report to name the FX edition.
 */
#include "LibraryTestSupport.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace LibraryTest;

namespace
{
TEST (PluginScanEffectEdition, ReportNamesTheEffectEdition)
{
    const auto pluginFolder = juce::File::createTempFile ("plugin-scan-fx");
    pluginFolder.createDirectory();
    ScanSetup setup (juce::FileSearchPath (pluginFolder.getFullPathName()), TestPaths::scanner());

    setup.database->scan ({});

    // Read into memory first, since the clean-up below deletes folders.
    const auto report = readScanReport (setup.database->scanLogFile);
    pluginFolder.deleteRecursively();
    libraryFolder().deleteRecursively();

    ASSERT_GE (report.head.size(), 2u);
    EXPECT_EQ (report.head[1], "product: FX");
}
} // namespace
