#include "library/ScanThread.h"

#include "library/PluginDatabase.h"

ScanThread::ScanThread (PluginDatabase& databaseToScan, std::shared_ptr<PluginScanState> stateToUpdate)
    : juce::Thread ("ScanThread")
    , database (databaseToScan)
    , state (std::move (stateToUpdate))
{
}

ScanThread::~ScanThread()
{
    // The exit request stops the enumeration at its next folder entry and has the workers kill
    // their current children, so this wait is short.
    stopThread (-1);
}

void ScanThread::run()
{
    auto* scanState = state.get();

    database.scan (
        [scanState] (double fraction, const juce::String& file)
        {
            scanState->progress.store (fraction);
            const juce::SpinLock::ScopedLockType sl (scanState->lock);
            scanState->currentFile = file;
        },
        true);

    scanState->finished.store (true);
}
