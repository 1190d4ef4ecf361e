// The library's key lists ("disabled_plugins.txt", "user_touched_plugins.txt") as the plug-in
// database loads them. The keys read must survive the database's own save and load.
#include "FuzzHome.h"
#include "library/PluginDatabase.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioPluginFormatManager formats;

    PluginDatabase database (formats);
    FuzzHome::writeInput (database.disabledFile, data, size);
    FuzzHome::writeInput (database.userTouchedFile, data, size);
    database.loadDisabled();
    juce::String ignoredError;
    database.saveDisabled (ignoredError);

    PluginDatabase reloaded (formats);
    reloaded.loadDisabled();

    if (reloaded.disabled != database.disabled || reloaded.userTouched != database.userTouched)
        FuzzHome::fail ("the key lists do not survive a save and a load");

    return 0;
}
