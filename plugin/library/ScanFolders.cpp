/*
 * Answers where a scan should look from one process-wide chooser, with a mutex guarding both the
 * reading and the swapping of it.
 */
#include "library/ScanFolders.h"

#include "library/PluginDatabase.h"

#include <mutex>
#include <utility>

namespace
{
std::mutex chooserLock;

ScanFolders::Chooser& chooser()
{
    static ScanFolders::Chooser instance;
    return instance;
}
} // namespace

juce::FileSearchPath ScanFolders::forFormat (juce::AudioPluginFormat& format, const juce::File& homeFolder)
{
    Chooser current;

    {
        // The copy is called after this lock is released, so a chooser may itself call
        // replaceChooser without deadlock.
        const std::lock_guard<std::mutex> lock (chooserLock);
        current = chooser();
    }

    return current ? current (format, homeFolder) : PluginDatabase::searchPathFor (format, homeFolder);
}

ScanFolders::Chooser ScanFolders::replaceChooser (Chooser replacement)
{
    const std::lock_guard<std::mutex> lock (chooserLock);
    return std::exchange (chooser(), std::move (replacement));
}
