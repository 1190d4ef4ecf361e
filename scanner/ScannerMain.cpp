#include "DockIcon.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>

// Examines one plug-in file in a process of its own and prints the plug-in types it holds as
// one XML document. The library's scan starts this once per file, so a plug-in that crashes
// or hangs while it is loaded takes down only this process.
//
//     KorvaneScanner --plugin-scanner <format name> <file or identifier>
//
// The exit status is always 0: the reader judges the run by the output alone, and a crash
// leaves the output empty because nothing is written until the document is complete.
int main (int argc, char* argv[])
{
    if (argc != 4 || juce::String::fromUTF8 (argv[1]) != "--plugin-scanner")
        return 0;

    const auto formatName = juce::String::fromUTF8 (argv[2]);
    const auto fileOrIdentifier = juce::String::fromUTF8 (argv[3]);

    // A plug-in that crashes this process must not bring up the system's crash dialog.
    ::setenv ("CrashReporterDialogType", "none", 1);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    DockIcon::setVisible (false);

    juce::AudioPluginFormatManager formatManager;
    formatManager.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    formatManager.addFormat (new juce::AudioUnitPluginFormat());
#endif

    juce::OwnedArray<juce::PluginDescription> descriptions;

    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() == formatName)
        {
            format->findAllTypesForFile (descriptions, fileOrIdentifier);
            break;
        }
    }

    juce::XmlElement root ("PLUGINS");

    for (auto* description : descriptions)
        root.addChildElement (description->createXml().release());

    // One write of the whole document, so that the reader sees all of it or nothing.
    const auto text = root.toString();
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);

    return 0;
}
