#pragma once

#include "library/ExaminationVerdicts.h"
#include "library/ScanStats.h"
#include "library/ScannedBinaries.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

/** The plug-in library: the installed plug-in types, which of them are disabled, which the
    user has switched by hand, the plug-in files that made the scanner program produce
    nothing, and the counters of the last scan, together with the files that keep them.

    Lives with the main window, on the message thread. Only a scan touches it from other
    threads: the scan's workers add to knownList (which locks itself), and the scan thread reads
    and writes the crash list (under crashLock); everything else stays on the message thread.

    Other programs, and other instances in this one, change the same files: the library, the key
    lists, the crash list and the record of scanned binaries are written under one advisory lock
    (FileUpdateLock beside "known_plugins.xml"), and a change to a list or a record is applied to
    the file's current content.
*/
class PluginDatabase
{
public:
    explicit PluginDatabase (juce::AudioPluginFormatManager& formatManagerToUse);

    void load();

    /** Writes knownList to "known_plugins.xml" under the library's lock; false, with the reason
        in `error`, when it was not written. */
    bool save (juce::String& error);

    bool isEmpty() const;

    bool isDisabled (const juce::PluginDescription& description) const;
    void setDisabled (const juce::PluginDescription& description, bool shouldBeDisabled);
    void loadDisabled();

    /** Reads the two key files again, and only them, so that what another window or program
        switched since is followed; every switch made here is saved at once, so none is lost. */
    void reloadKeyLists();

    /** Applies the changes made to `disabled` and `userTouched` since the key files were last
        read or written to what the files hold now, under the library's lock, so that a change
        another program or instance made meanwhile stays; the two sets then hold what the files
        hold. False, with the reason in `error`, when a file was not written: the sets then hold
        the files' content without the change. */
    bool saveDisabled (juce::String& error);

    /** On the crash list, and still the file that failed (ExaminationVerdicts::failureStands); a
        path is matched in canonical form (CanonicalPath), so that no other spelling of a
        crash-listed bundle escapes it. */
    bool isCrashedFile (const juce::String& fileOrIdentifier) const;

    /** Puts the file or identifier on the crash list here, with its binary as it is now. */
    void markCrashedFile (const juce::String& fileOrIdentifier);
    void clearCrashedFiles();

    /** Applies the changes made to `crashed` since the crash list was last read or written to
        what the file holds now, under the library's lock, dropping paths that no longer exist;
        `crashed` then holds what the file holds. False, with the reason in `error`, when the
        crash list was not written. */
    bool saveCrashedFiles (juce::String& error);

    /** Records the verdict of an examination of the bundle whose binary was `binary` when it
        began, in the files as they are now and under the library's lock, so that a verdict
        another program or instance recorded meanwhile stays: a pass goes to the scan record and
        takes the bundle off the crash list, a failure goes on the crash list. False, with the
        reason in `error`, when a file was not written. */
    bool recordExamination (const juce::String& bundlePath, bool passed,
                            const std::optional<PluginBinaryFile::Fingerprint>& binary, juce::String& error);

    /** Disables the analysers and pitch correctors that nobody chose to keep, deciding on the key
        files' current content under the library's lock; false, with the reason in `error`,
        when the key files were not written. */
    bool applyAutoDisableRules (juce::String& error);

    bool hasDriveAccessGranted() const;

    /** False, with the reason in `error`, when the marker could not be made, as when the
        library's folder cannot be created or written to. */
    bool setDriveAccessGranted (juce::String& error);

    /** The text that tells the user which of the library's files could not be read and where
        they were kept, the first time it is asked for after they were found; "" otherwise. */
    juce::String takeUnreadableFilesMessage();

    /** Rebuilds knownList from the installed plug-ins, examining each file in the scanner
        program; returns when the scan is over. The callback, when set, is called from the
        scan's workers after each item and once more at the end with 1.0 and "". startAfresh:
        nothing on the crash list is skipped, and once the scan has examined every item, the
        crash list holds its failures alone, but for what another program recorded meanwhile.

        The scan's verdicts are merged into the crash list and the record of scanned binaries as
        they are at its end, under the library's lock: an entry another program recorded
        meanwhile stays, unless it is of an item the scan examined; entries of the items a
        cancelled scan did not examine stay as they were.

        When the scanner program cannot examine anything (lastScanScannerProblem), the scan
        stops before it changes anything: the library, the record of scanned binaries and the
        crash list stay as they were, and nothing is crash-listed. */
    void scan (std::function<void (double, const juce::String&)> progressCallback, bool startAfresh = false);

    /** The standard folders for a scan of the format (ScanFolders says which a scan searches):
        its own default locations, then the standard system and user folders of that format
        that they do not already name. */
    static juce::FileSearchPath searchPathFor (juce::AudioPluginFormat& format, const juce::File& homeFolder);

    bool scanVST3 = true;
    bool scanAU = true;
    bool scanCLAP = true; // no CLAP format is ever registered, so the scan skips it anyway
    ScanStats lastScanStats;

    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList knownList;
    juce::File knownPluginsFile;

    std::set<juce::String> disabled;
    std::set<juce::String> userTouched;
    juce::File disabledFile;
    juce::File userTouchedFile;

    ExaminationVerdicts::Entries crashed; // path or identifier -> the failure
    juce::File crashedFile;
    juce::CriticalSection crashLock;

    juce::File scanLogFile;

    /** Why files the last scan writes itself (crash list, record of binaries, report) were not
        written; set on the scan thread, read once the scan is over. */
    juce::StringArray lastScanWriteErrors;

    /** Why the last scan stopped before it began: the scanner program's own failure, naming
        where it was looked for (SubprocessScanner::programProblem); empty when it ran. */
    juce::String lastScanScannerProblem;

    /** The binaries scanner children opened with success, as the last scan's end left them. */
    ScannedBinaries scannedBinaries;

    /** The scanner program a scan runs; when empty, the one inside this plug-in's bundle or
        beside its executable. Tests point it at the program they built. */
    juce::File scannerProgram;

    /** How long a scanner child may run before it is killed. */
    int scannerTimeoutMs = 30000;

    /** A library file that was there but could not be read: moved aside to keptAs, or left in
        place (keptAs empty) when it could not be moved, and then never written over. */
    struct UnreadableFileNotice
    {
        juce::File file;
        juce::File keptAs;
    };

    std::vector<UnreadableFileNotice> unreadableFiles;

    /** False for a library that only looks, such as the one asked before a plug-in is loaded: it
        leaves a file it cannot read where it is, never writes it, and tells no one, so that the
        window's own library still finds it, keeps it aside and tells the user. */
    bool keepsUnreadableFilesAside = true;

    /** "known_plugins.xml" was there but could not be read: an empty list says nothing about
        what is installed, so nothing should scan by itself on the strength of it. */
    bool knownPluginsUnreadable = false;

private:
    void keepUnreadableFile (const juce::File& file);
    /** Under crashLock: the crash list as its file holds it now. */
    void readCrashedFiles();

    /** Under the library's lock: reads the crash list and the record of scanned binaries, lets
        `change` change them, and writes each that it changed, or that is to be written always;
        `crashed` and `scannedBinaries` then hold what the files hold. A crash list written leaves
        out what names nothing on disk. False, with the reasons in `errors`, when a file was not
        written. */
    bool updateVerdicts (const std::function<void (ExaminationVerdicts::Entries& failures,
                                                   ExaminationVerdicts::Entries& passes)>& change,
                         bool alwaysWriteFailures, bool alwaysWritePasses, juce::StringArray& errors);

    /** `crashed` and `scannedBinaries` as their files hold them now, without writing either. */
    void readVerdicts();

    /** Saves what was put on the crash list here and not saved yet, if anything. */
    bool saveUnsavedCrashes (juce::String& error);

    /** A scan's verdicts merged into the files; see scan. itemsExamined: the crash list is
        written even when nothing in it changed, as at the end of every scan that ran children. */
    void saveScanVerdicts (const std::set<juce::String>& examined, const ExaminationVerdicts::Entries& failures,
                           const ExaminationVerdicts::Entries& passes,
                           const ExaminationVerdicts::Entries& failuresBefore,
                           const ExaminationVerdicts::Entries& passesBefore, bool completed, bool startAfresh,
                           bool itemsExamined);

    bool mayReplace (const juce::File& file) const;
    juce::StringArray readListLines (const juce::File& file);
    void readKeyList (const juce::File& file, std::set<juce::String>& keys);
    static juce::MemoryBlock keyListText (const std::set<juce::String>& keys);

    /** Writes both key files, so that both change or neither does. */
    bool writeKeyLists (const std::set<juce::String>& disabledKeys, const std::set<juce::String>& userTouchedKeys,
                        juce::String& error);

    /** Under the library's lock: reads both key files and lets `change` change what they hold;
        when it says it changed something, writes both. The sets, and what they were last read
        or written as, then hold the files' content; when `change` changed nothing, nothing is
        written and the sets stay as they are. */
    bool updateKeyLists (
        const std::function<bool (std::set<juce::String>& disabledNow, std::set<juce::String>& userTouchedNow)>& change,
        juce::String& error);

    /** Applies the changes made to `disabled` and `userTouched` since the key files were last
        read or written here to the files' current content. */
    void applyUnsavedChanges (std::set<juce::String>& disabledNow, std::set<juce::String>& userTouchedNow) const;

    /** The text of the reason a file is not written because it could not be read. */
    static juce::String notOverwritten (const juce::File& file);

    // The key files' content as last read or written: what saveDisabled tells the user's
    // changes by.
    std::set<juce::String> disabledOnDisk;
    std::set<juce::String> userTouchedOnDisk;

    size_t unreadableFilesTold = 0;

    // The crash list's content as last read or written: what saveCrashedFiles tells the changes
    // made here by. Guarded by crashLock.
    ExaminationVerdicts::Entries crashedOnDisk;

    JUCE_DECLARE_NON_COPYABLE (PluginDatabase)
};

/** Identifies a plug-in type in the library's text files: format, file or identifier and
    name, joined by "|". */
juce::String pluginKey (const juce::PluginDescription& description);
