#include "library/PluginLoadCheck.h"
#include "support/ScopedScanFolders.h"
#include "support/TemporaryHome.h"
#include "support/TestDisplay.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    TemporaryHome home;

    // The machine's plug-in folders hold whatever its owner installed: no scan a test starts,
    // the window's included, may find those plug-ins.
    const ScopedScanFolders scanFolders (juce::FileSearchPath (TestPaths::userPluginFolder().getFullPathName()));

    // A test program is no plug-in bundle: loads that examine a plug-in first run the built scanner.
    PluginLoadCheck::replaceScannerProgram (TestPaths::scanner());

    testing::InitGoogleTest (&argc, argv);
    prepareTestDisplay();

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
