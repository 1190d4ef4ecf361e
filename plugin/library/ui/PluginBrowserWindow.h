#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PluginBrowserContent;
class PluginDatabase;

/** The "Load Plugin" window around the plug-in browser. Made once by its owner and kept:
    closing it only hides it, so the list, the filters and the selection stay as they were.
    The chosen plug-in goes to the callback given at construction before the window hides.

    Its owner shows it with setVisible (true) and toFront (true), and starts a scan through
    content->runScan() when the library is empty. The owner must destroy it before the
    database; destroying it cancels a running scan and waits for its threads. */
class PluginBrowserWindow : public juce::DocumentWindow
{
public:
    PluginBrowserWindow (PluginDatabase& database, std::function<void (const juce::PluginDescription&)> onChosen);
    ~PluginBrowserWindow() override;

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    PluginBrowserContent* content = nullptr; // owned as the content component

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserWindow)
};
