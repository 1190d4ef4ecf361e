#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The folders every scan of this process searches for plug-ins of a format.

    The product never sets a chooser, and its scans search PluginDatabase::searchPathFor: the
    machine's plug-in folders and the user's. A test program sets one before its first scan, so
    that no scan it starts, whichever window starts it, finds the plug-ins installed on the
    machine it runs on. */
class ScanFolders
{
public:
    using Chooser = std::function<juce::FileSearchPath (juce::AudioPluginFormat& format, const juce::File& homeFolder)>;

    /** The chooser's folders when one is set, otherwise PluginDatabase::searchPathFor's.
        Called on a scan's thread. */
    static juce::FileSearchPath forFormat (juce::AudioPluginFormat& format, const juce::File& homeFolder);

    /** Sets the chooser for the whole process and returns the one it replaces; an empty one
        gives the scans their standard folders back. Not to be called while a scan runs. */
    static Chooser replaceChooser (Chooser chooser);
};
