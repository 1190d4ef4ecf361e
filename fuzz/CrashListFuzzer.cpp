// The library's crash list ("scanner_crashed.txt") as the plug-in database loads it. The
// entries read must survive the database's own save and load.
#include "FuzzHome.h"
#include "library/PluginDatabase.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioPluginFormatManager formats;

    PluginDatabase database (formats);
    FuzzHome::writeInput (database.crashedFile, data, size);
    database.loadDisabled();

    for (const auto& entry : database.crashed)
        database.isCrashedFile (entry.first);

    juce::String ignoredError;
    database.saveCrashedFiles (ignoredError);

    PluginDatabase reloaded (formats);
    reloaded.loadDisabled();

    if (reloaded.crashed != database.crashed)
        FuzzHome::fail ("the crash list does not survive a save and a load");

    return 0;
}
