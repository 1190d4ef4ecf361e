/*
 * Replaces the scan-folder chooser for an object's lifetime, then reinstates the one it displaced.
 */
#include "support/ScopedScanFolders.h"

#include <utility>

ScopedScanFolders::ScopedScanFolders (const juce::FileSearchPath& folders)
    : ScopedScanFolders ([folders] (juce::AudioPluginFormat&, const juce::File&) { return folders; })
{
}

ScopedScanFolders::ScopedScanFolders (ScanFolders::Chooser chooser)
    : previous (ScanFolders::replaceChooser (std::move (chooser)))
{
}

ScopedScanFolders::~ScopedScanFolders()
{
    // Overlapping objects must end in reverse order, or a displaced chooser comes back.
    ScanFolders::replaceChooser (std::move (previous));
}
