/*
 * Runs a plug-in scan from the permission question to the closing message. runScan creates a state
 * object shared with a background thread and starts a timer; each tick copies progress from that
 * state into the controls. When the thread reports that it has finished, finishScan removes it,
 * saves the library, applies the disable rules and re-enables the controls. The message boxes are
 * asynchronous, so none of these steps blocks the message thread while the user decides.
 */
#include "library/ui/PluginBrowserContent.h"

#include "edition/Edition.h"
#include "library/PluginDatabase.h"

namespace
{
// Adds a plain "s" for each count but one: 0 gives "0 plugins", 1 gives "1 plugin".
juce::String counted (int count, const juce::String& word)
{
    return juce::String (count) + " " + word + (count == 1 ? "" : "s");
}
} // namespace

// The edition picks which kind is counted in the second line, but both totals follow in brackets.
// With 30 effects and 12 instruments in an edition that hosts instruments, that line counts 12 and
// ends in "(30 fx, 12 instr)". One empty and one startFailed add the paragraph about 2 plugins
// that could not be scanned.
juce::String PluginBrowserContent::scanCompletionMessage (const ScanStats& stats)
{
    const bool instruments = Edition::current().hostsInstruments;
    const int kindCount = instruments ? stats.instruments : stats.effects;
    const int failed = stats.empty + stats.startFailed;

    auto message = "Scanned " + counted (stats.enumerated, "plugin") + ".\n" +
                   counted (kindCount, Edition::current().scanKindWord) + " available (" +
                   juce::String (stats.effects) + " fx, " + juce::String (stats.instruments) + " instr).";

    if (failed > 0)
        message << "\n\n"
                << counted (failed, "plugin")
                << " could not be scanned (see scan_log.txt in the Korvane app-support folder).";

    return message;
}

void PluginBrowserContent::runScan()
{
    if (scanThread != nullptr && scanThread->isThreadRunning())
        return;

    if (!database.hasDriveAccessGranted())
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle ("Allow Plugin Scan")
                                 .withMessage ("Korvane needs to scan your plugin folders for VST3 and AU plugins.\n\n"
                                               "This is a one-time permission - Korvane will remember your choice.")
                                 .withButton ("Allow & Scan")
                                 .withButton ("Cancel")
                                 .withAssociatedComponent (this);

        juce::AlertWindow::showAsync (options,
                                      [self = juce::Component::SafePointer<PluginBrowserContent> (this)] (int result)
                                      {
                                          // The box outlives this call, so the browser may be gone
                                          // by the time an answer comes; the SafePointer is then
                                          // null. Zero is taken as a refusal and leaves everything
                                          // unchanged.
                                          if (self == nullptr || result == 0)
                                              return;

                                          // Without the marker the question would only come back.
                                          if (juce::String error; !self->database.setDriveAccessGranted (error))
                                          {
                                              self->showFolderUnavailable (error);
                                              return;
                                          }

                                          // Starting again from the top repeats the check for a
                                          // running scan and reads the format switches as they are
                                          // now, not as they were when the question appeared.
                                          self->runScan();
                                      });
        return;
    }

    // The choice of formats is copied before the thread starts, and setScanningUI then disables
    // the switches, so it stays fixed during the scan.
    database.scanVST3 = vst3Toggle.getToggleState();
    database.scanAU = auToggle.getToggleState();
    database.scanCLAP = clapToggle.getToggleState();

    // Each scan gets a new state object, so an earlier scan's finished flag or progress cannot be
    // mistaken for this one's.
    scanState = std::make_shared<PluginScanState>();
    // Assigning the new thread directly would construct it while the old object still existed;
    // resetting first keeps the two from overlapping on the same database.
    scanThread.reset();
    scanThread = std::make_unique<ScanThread> (database, scanState);
    scanThread->startThread (juce::Thread::Priority::low);

    setScanningUI (true);
    startTimer (100);
}

void PluginBrowserContent::showFolderUnavailable (const juce::String& reason)
{
    const auto folder = database.knownPluginsFile.getParentDirectory();

    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "Plugin Folder Unavailable",
        "Korvane could not create or write to its plugin library folder, so it cannot remember your permission "
        "or what a scan finds:\n\n" +
            folder.getFullPathName() + "\n\n" + reason +
            "\n\nPlease make sure this path is a folder you can write to (not a file), then scan again.",
        {}, this, juce::ModalCallbackFunction::create ([] (int) {}));
}

void PluginBrowserContent::showWriteFailure (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Plugin Library Not Saved", message,
                                            {}, this, juce::ModalCallbackFunction::create ([] (int) {}));
}

// The search box stays usable during a scan. Turning the mode off also rebuilds the list, which
// replaces the file name that timerCallback left in the count label.
void PluginBrowserContent::setScanningUI (bool scanning)
{
    for (auto* control : std::initializer_list<juce::Component*>{&scanButton, &vst3Toggle, &auToggle, &clapToggle,
                                                                 &header, &listBox, &loadButton})
        control->setEnabled (!scanning);

    if (!scanning)
    {
        scanButton.setButtonText ("Scan");
        rebuildFiltered();
    }
}

void PluginBrowserContent::timerCallback()
{
    // A tick without a scan state has nothing to report and ends the polling.
    if (scanState == nullptr)
    {
        stopTimer();
        return;
    }

    // Progress runs as a fraction, so 0.426 is shown as "Scanning 43%".
    scanButton.setButtonText ("Scanning " + juce::String (juce::roundToInt (scanState->progress.load() * 100.0)) + "%");

    juce::String file;
    {
        // The lock is held just long enough to copy the string. The label is updated after the
        // block, so the scan never spins while the interface does its work.
        const juce::SpinLock::ScopedLockType sl (scanState->lock);
        file = scanState->currentFile;
    }

    if (file.isNotEmpty())
        countLabel.setText (file, juce::dontSendNotification);

    // This has to be the last step of the tick, because finishScan releases scanState.
    if (scanState->finished.load())
        finishScan();
}

// Ends the scan on the message thread. The thread is removed before the database is read or saved,
// so nothing is still writing to it, and removing it is also what makes isScanning return false.
void PluginBrowserContent::finishScan()
{
    stopTimer();

    // finished is the thread's last step, so this wait is short.
    scanThread.reset();
    scanState.reset();

    // Nothing was examined, and nothing changed: there is nothing to save.
    if (database.lastScanScannerProblem.isNotEmpty())
    {
        setScanningUI (false);
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Scan Stopped",
            "The scan did not run: " + database.lastScanScannerProblem +
                ".\n\nYour plugin library, its record of scanned plugins and its crash list were left as they were. "
                "Reinstalling Korvane puts the scanner program back in its place.",
            {}, this, juce::ModalCallbackFunction::create ([] (int) {}));
        return;
    }

    juce::String libraryError;
    const bool saved = database.save (libraryError);

    // The files the scan wrote itself, then the key lists the rules change.
    auto otherErrors = database.lastScanWriteErrors;

    // Because saved is tested first, the rules are not applied when the library itself could not
    // be written. A failure here joins the other write errors and does not stop the completion
    // message.
    if (juce::String error; saved && !database.applyAutoDisableRules (error))
        otherErrors.add (error);

    setScanningUI (false);
    rebuildFiltered();

    if (!saved)
    {
        // The library's own error is put ahead of the lesser ones, since it explains the message's
        // opening sentence.
        otherErrors.insert (0, libraryError);
        showWriteFailure ("Korvane scanned your plugins but could not save its plugin library, so it will not "
                          "remember what the scan found:\n\n" +
                          otherErrors.joinIntoString ("\n"));
        return;
    }

    auto message = scanCompletionMessage (database.lastScanStats);

    if (!otherErrors.isEmpty())
        message << "\n\nKorvane could not save these files of its plugin library:\n\n"
                << otherErrors.joinIntoString ("\n");

    // With no callback JUCE would run this box in a modal loop of its own, inside this timer
    // callback; an empty one keeps it asynchronous.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Scan Complete", message, {}, this,
                                            juce::ModalCallbackFunction::create ([] (int) {}));
}
