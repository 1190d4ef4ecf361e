// "browser_state.xml" as the plug-in browser reads it when it opens.
#include "FuzzHome.h"
#include "library/PluginDatabase.h"
#include "library/ui/PluginBrowserContent.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioPluginFormatManager formats;
    static PluginDatabase database (formats);

    FuzzHome::writeInput (getBrowserStateFile(), data, size);

    PluginBrowserContent browser (database);
    return 0;
}
