#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Asked before a plug-in's code is loaded into this process, by every load: a state's restore,
    a preset, the browser and the random dice all go through PluginHost::loadPlugin.

    The plug-in's binary is looked at first (PluginBinaryFile): a file the loader would block on
    or die of is refused at once. Then what the scan learnt is asked: a bundle on the crash list,
    or whose binary has changed since a scan examined it, is examined again in the scanner
    program, and is loaded only when the scanner finds its plug-in types there. A bundle the
    scan never saw is looked at only as above. The examination takes as long as the scanner
    needs, at most its time limit; everything else is a few file reads.
*/
class PluginLoadCheck
{
public:
    /** True when the plug-in may be loaded here; otherwise false with the reason in errorText,
        for the user. formats: the manager that will create the instance. */
    static bool mayLoad (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                         juce::String& errorText);

    /** The plug-in types in a file as the scanner program lists them, so that listing them loads
        nothing into this process. */
    static void findTypesOutOfProcess (juce::AudioPluginFormatManager& formats, const juce::String& fileOrIdentifier,
                                       juce::OwnedArray<juce::PluginDescription>& results);

    /** The scanner program these examinations run; when empty (as in the product), the one
        beside this plug-in. Returns the one it replaces. For test programs, before any load. */
    static juce::File replaceScannerProgram (juce::File program);
};
