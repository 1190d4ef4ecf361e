// The scanner program's standard output as the scan reads it: the plug-in types it names.
#include "FuzzHome.h"
#include "library/SubprocessScanner.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::OwnedArray<juce::PluginDescription> found;
    SubprocessScanner::readDocument (juce::MemoryBlock (data, size), found);
    return 0;
}
