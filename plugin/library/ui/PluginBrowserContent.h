#pragma once

#include "library/PluginScanState.h"
#include "library/ScanThread.h"
#include "library/ui/ColHeaderBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class PluginDatabase;
struct ScanStats;

/** The plug-in browser's content: format switches and the Scan button, the search box, the
    sortable list of scanned plug-in types with their enable switches, the count and the Load
    button. Runs the scan and shows its progress; remembers its filters and sort order in
    "browser_state.xml".

    Everything runs on the message thread except the scan, which shares only scanState with
    it. A running scan's threads use the database and scanState, so the destructor cancels
    the scan and waits for them to end. */
class PluginBrowserContent : public juce::Component, public juce::ListBoxModel, public juce::Timer
{
public:
    explicit PluginBrowserContent (PluginDatabase& databaseToShow);
    ~PluginBrowserContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void returnKeyPressed (int lastRowSelected) override;
    void backgroundClicked (const juce::MouseEvent& event) override;

    /** Starts a scan of the plug-in folders, first asking for the user's consent when it was
        never given. Does nothing while a scan runs. */
    void runScan();

    /** Rebuilds the shown rows from the library, the format switches, the edition's kind, the
        search text and the sort order, and the count below them. */
    void rebuildFiltered();
    void refresh() { rebuildFiltered(); }

    void setScanningUI (bool scanning);
    void loadFilterState();
    void saveFilterState();

    /** Hands the row's plug-in to onPluginChosen, then hides the browser window. */
    void loadRow (int row);

    /** One click on a row's enable switch: acts on every selected row when the clicked one is
        among two or more selected, else on the clicked row alone; saves the key files. */
    void handlePluginToggle (int row, bool enabled);

    bool isScanning() const { return scanThread != nullptr; }

    /** The completion message of a scan with these counters. */
    static juce::String scanCompletionMessage (const ScanStats& stats);

    std::function<void (const juce::PluginDescription&)> onPluginChosen;
    PluginDatabase& database;
    std::vector<juce::PluginDescription> filtered;

    juce::Label formatsLabel;
    juce::ToggleButton vst3Toggle{"VST3"};
    juce::ToggleButton auToggle{"AU"};
    juce::ToggleButton clapToggle{"CLAP"};
    juce::TextButton scanButton{"Scan"};
    bool showInstr = true;
    bool showFx = false;
    juce::TextEditor searchBox;
    ColHeaderBar header;
    juce::ListBox listBox{"plugins"};
    juce::Label countLabel;
    juce::TextButton loadButton{"Load"};

    std::shared_ptr<PluginScanState> scanState;
    std::unique_ptr<ScanThread> scanThread;

private:
    void finishScan();

    /** Tells the user that the library's folder cannot be created or written to, and why. */
    void showFolderUnavailable (const juce::String& reason);

    /** Tells the user that a file of the library was not written (asynchronous message box). */
    void showWriteFailure (const juce::String& message);

    bool stateFileUnreadable = false; // "browser_state.xml" was there but could not be read

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserContent)
};

/** "browser_state.xml" in the plug-in library's folder. */
juce::File getBrowserStateFile();
