#pragma once

#include "library/PluginScanState.h"

#include <juce_core/juce_core.h>

#include <memory>

class PluginDatabase;

/** Runs PluginDatabase::scan on a thread of its own ("ScanThread") and publishes its
    progress into a PluginScanState. The scan starts afresh: once the scanner program is known
    to work, the crash list is cleared, so that nothing is skipped.

    Asking the thread to exit cancels the scan: no new item is started and the scanner
    children still running are killed. Destroying the object waits for the scan, and so for
    every thread the scan started, to end, since they all use the database and the state.
*/
class ScanThread : public juce::Thread
{
public:
    ScanThread (PluginDatabase& databaseToScan, std::shared_ptr<PluginScanState> stateToUpdate);
    ~ScanThread() override;

    void run() override;

    PluginDatabase& database;
    std::shared_ptr<PluginScanState> state;

private:
    JUCE_DECLARE_NON_COPYABLE (ScanThread)
};
