#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The progress of one running scan, shared by the scan thread and whoever shows it.
    Made fresh for each scan. finished is stored only after the scan has written the
    database's lastScanStats, so a reader that sees it set may read those. */
struct PluginScanState
{
    std::atomic<double> progress{0.0}; // fraction of the queued items done, 0 to 1
    std::atomic<bool> finished{false};
    juce::SpinLock lock;      // guards currentFile
    juce::String currentFile; // the item finished last; "" at the very end
};
