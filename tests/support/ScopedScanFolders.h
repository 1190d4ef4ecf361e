#pragma once

#include "library/ScanFolders.h"

/** While it exists, every scan of the process searches only the folders given here, whichever
    window or test starts it; the folders before it come back when it goes. */
class ScopedScanFolders
{
public:
    /** The same folders for every format. */
    explicit ScopedScanFolders (const juce::FileSearchPath& folders);

    /** The folders the chooser picks for each format. */
    explicit ScopedScanFolders (ScanFolders::Chooser chooser);

    ~ScopedScanFolders();

    ScopedScanFolders (const ScopedScanFolders&) = delete;
    ScopedScanFolders& operator= (const ScopedScanFolders&) = delete;

private:
    ScanFolders::Chooser previous;
};
