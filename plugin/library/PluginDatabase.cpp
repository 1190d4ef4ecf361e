/*
 * Holds the plug-in library in memory and carries it to and from the files of one folder. The type
 * list is loaded and saved whole, so load has to come before save, or an empty list replaces the
 * file. The key lists and the examination verdicts are merged instead: under the file lock their
 * files are read again, a callback changes copies of what they hold, and the memory takes over
 * whatever the files hold at the end. For that, each set edited here has a twin with its content
 * as last read or written, and the difference between the two is what is still unsaved. A file
 * that could not be read is noted, and the writers ask mayReplace before they touch it.
 */
#include "library/PluginDatabase.h"

#include "library/CanonicalPath.h"
#include "library/LibraryLimits.h"
#include "text/FileUpdateLock.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/Utf8Text.h"
#include "text/XmlGuard.h"

namespace
{
// Analysers and pitch correctors make no sound worth mutating, so a scan switches them off
// unless the user has chosen otherwise. Substring tests, case ignored.
const char* const kCategoryTokens[] = {"analyzer", "analyser"};
// A short token also matches inside a longer word: a type named "Lifespan" is caught by "span".
const char* const kNameTokens[] = {"span", "insight", "metric ab", "auto-tune", "autotune", "melodyne"};
const char* const kManufacturerTokens[] = {"celemony", "antares"};

// N is deduced from the array, so a token added to a list needs no count changed here.
template <size_t N>
bool containsAnyToken (const juce::String& text, const char* const (&tokens)[N])
{
    for (auto* token : tokens)
        if (text.containsIgnoreCase (token))
            return true;

    return false;
}

// One match in one field is enough: a type whose manufacturer matches is caught whatever its name
// and category say.
bool matchesAutoDisableRules (const juce::PluginDescription& type)
{
    return containsAnyToken (type.category, kCategoryTokens) || containsAnyToken (type.name, kNameTokens) ||
           containsAnyToken (type.descriptiveName, kNameTokens) ||
           containsAnyToken (type.manufacturerName, kManufacturerTokens);
}

// The root, and one element per type: everything a scan may put in the library
// (LibraryLimits), with each character reference costing its own length.
const XmlGuard::Limits kKnownPluginsLimits{LibraryLimits::maxLibraryBytes, LibraryLimits::maxTypes + 1, 64, 64, 256,
                                           LibraryLimits::maxLibraryBytes};

juce::File getLibraryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Korvane");
}

} // namespace

// The key holds the path, so a plug-in that moves gets a new key and the switches kept under the
// old one no longer apply to it. The name tells apart several types of one file:
// "VST3|/p/A.vst3|One" and "VST3|/p/A.vst3|Two" are switched separately. The key files hold these
// texts, so another layout would match none of the lines already written.
juce::String pluginKey (const juce::PluginDescription& description)
{
    return description.pluginFormatName + "|" + description.fileOrIdentifier + "|" + description.name;
}

// Settles the paths; the type list stays empty until load, the key lists and the crash list until
// loadDisabled.
PluginDatabase::PluginDatabase (juce::AudioPluginFormatManager& formatManagerToUse)
    : formatManager (formatManagerToUse)
    , knownPluginsFile (getLibraryFolder().getChildFile ("known_plugins.xml"))
    , disabledFile (getLibraryFolder().getChildFile ("disabled_plugins.txt"))
    , userTouchedFile (getLibraryFolder().getChildFile ("user_touched_plugins.txt"))
    , crashedFile (getLibraryFolder().getChildFile ("scanner_crashed.txt"))
    , scanLogFile (getLibraryFolder().getChildFile ("scan_log.txt"))
    , scannedBinaries (getLibraryFolder().getChildFile ("scanned_binaries.txt"),
                       getLibraryFolder().getChildFile ("known_plugins.xml"))
{
}

// Ends in one of three ways: the list is rebuilt from the file, a missing file leaves the list as
// it is, or a file that is there but unusable sets knownPluginsUnreadable and is handed to
// keepUnreadableFile.
void PluginDatabase::load()
{
    auto status = FileBytes::Status::missing;
    const auto text = XmlGuard::readFile (knownPluginsFile, kKnownPluginsLimits, &status);

    if (text.has_value())
    {
        juce::XmlDocument document (*text);

        // JUCE returns what it could read of a cut or broken file: such a file is not ours whole.
        if (const auto xml = document.getDocumentElement();
            xml != nullptr && document.getLastParseError().isEmpty() && xml->hasTagName ("KNOWNPLUGINS"))
        {
            knownList.recreateFromXml (*xml);
            return;
        }

        // The bytes could be read but are not one whole KNOWNPLUGINS document. Counting that as
        // unreadable keeps the next save from replacing the file as if it had been missing.
        status = FileBytes::Status::unreadable;
    }

    if (status == FileBytes::Status::unreadable)
    {
        knownPluginsUnreadable = true;
        keepUnreadableFile (knownPluginsFile);
    }
}

// The file's current content is not merged, unlike that of the key lists: knownList as it stands
// here replaces it.
bool PluginDatabase::save (juce::String& error)
{
    if (!mayReplace (knownPluginsFile))
    {
        error = notOverwritten (knownPluginsFile);
        return false;
    }

    // The lock lies beside the library file, so the folder has to exist before the lock is taken.
    knownPluginsFile.getParentDirectory().createDirectory();
    const FileUpdateLock lock (knownPluginsFile);

    if (!lock.isHeld())
    {
        error = lock.error;
        return false;
    }

    auto xml = knownList.createXml();

    // An empty root of the name load asks for reads back as an empty library, not as an unreadable
    // file.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("KNOWNPLUGINS");

    return FileWriter::writeXml (knownPluginsFile, *xml, error);
}

juce::String PluginDatabase::notOverwritten (const juce::File& file)
{
    return file.getFullPathName() + ": Korvane could not read this file and will not write over it";
}

bool PluginDatabase::isEmpty() const
{
    return knownList.getNumTypes() == 0;
}

bool PluginDatabase::isDisabled (const juce::PluginDescription& description) const
{
    return disabled.count (pluginKey (description)) > 0;
}

// Changes memory alone; saveDisabled has to follow. A reloadKeyLists in between would drop the
// switch.
void PluginDatabase::setDisabled (const juce::PluginDescription& description, bool shouldBeDisabled)
{
    const auto key = pluginKey (description);

    if (shouldBeDisabled)
        disabled.insert (key);
    else
        disabled.erase (key);

    // Recorded for both directions, so that applyAutoDisableRules leaves alone what the user
    // switched on as well as what was switched off.
    userTouched.insert (key);
}

juce::StringArray PluginDatabase::readListLines (const juce::File& file)
{
    juce::StringArray lines;

    if (Utf8Text::readLines (file, LibraryLimits::maxLibraryBytes, LibraryLimits::maxListLines,
                             LibraryLimits::maxLineBytes, lines) == FileBytes::Status::unreadable)
        keepUnreadableFile (file);

    return lines;
}

// The old content goes first, so a missing file gives an empty set. Blank lines are skipped and a
// key listed twice counts once.
void PluginDatabase::readKeyList (const juce::File& file, std::set<juce::String>& keys)
{
    keys.clear();

    for (auto& line : readListLines (file))
    {
        const auto key = line.trim();

        if (key.isNotEmpty())
            keys.insert (key);
    }
}

// The set is sorted, so the same keys give the same bytes whatever order they were switched in. An
// empty set gives an empty text.
juce::MemoryBlock PluginDatabase::keyListText (const std::set<juce::String>& keys)
{
    // A stream: appending to a string looks for its end each time, which adds up to the square
    // of the list's length.
    juce::MemoryOutputStream text;

    for (auto& key : keys)
        text << key << "\r\n";

    return text.getMemoryBlock();
}

// The caller holds the library's lock. Both files are checked before either is written, so a
// refusal for the second leaves the first untouched.
bool PluginDatabase::writeKeyLists (const std::set<juce::String>& disabledKeys,
                                    const std::set<juce::String>& userTouchedKeys, juce::String& error)
{
    for (const auto& file : {disabledFile, userTouchedFile})
    {
        if (!mayReplace (file))
        {
            error = notOverwritten (file);
            return false;
        }
    }

    // Both or neither: a plug-in switched off but not recorded as switched by hand would be
    // switched back on by the next scan's rules.
    const auto disabledText = keyListText (disabledKeys);
    // Both texts are kept in named blocks because writeTogether is given pointers into them, which
    // have to stay valid for the whole call.
    const auto userTouchedText = keyListText (userTouchedKeys);

    return FileWriter::writeTogether ({{disabledFile, disabledText.getData(), disabledText.getSize()},
                                       {userTouchedFile, userTouchedText.getData(), userTouchedText.getSize()}},
                                      error);
}

// The read, the change and the write happen under one lock, so another program that takes the same
// lock cannot write between them and have its change lost.
bool PluginDatabase::updateKeyLists (
    const std::function<bool (std::set<juce::String>& disabledNow, std::set<juce::String>& userTouchedNow)>& change,
    juce::String& error)
{
    knownPluginsFile.getParentDirectory().createDirectory();
    const FileUpdateLock lock (knownPluginsFile);

    if (!lock.isHeld())
    {
        error = lock.error;
        return false;
    }

    // What the files hold now, which another program may have changed since they were read.
    std::set<juce::String> disabledNow, userTouchedNow;
    // Reading can itself find a file unreadable. If it was moved aside, its keys count as none and
    // a new file may be written; if it was left in place, writeKeyLists refuses.
    readKeyList (disabledFile, disabledNow);
    readKeyList (userTouchedFile, userTouchedNow);

    // The change works on copies, so the content as read is still at hand when the write fails.
    auto disabledAfter = disabledNow;
    auto userTouchedAfter = userTouchedNow;

    // Leaving here skips the assignments below, so switches not saved yet remain in the sets and
    // can still be saved later.
    if (!change (disabledAfter, userTouchedAfter))
        return true;

    const bool written = writeKeyLists (disabledAfter, userTouchedAfter, error);

    if (written)
    {
        disabledNow = disabledAfter;
        userTouchedNow = userTouchedAfter;
    }

    // Set and twin become equal even after a failed write. The change is then gone from memory
    // too, and isDisabled answers by what the files hold rather than by a switch that was never
    // stored.
    disabled = disabledOnDisk = disabledNow;
    userTouched = userTouchedOnDisk = userTouchedNow;
    return written;
}

// A three-way merge. With {A, B} last seen on disk, {B, C} here and {A, B, D} in the file now, A
// was removed here and C added, so the file gets {B, C, D}: D, which another program added, stays.
void PluginDatabase::applyUnsavedChanges (std::set<juce::String>& disabledNow,
                                          std::set<juce::String>& userTouchedNow) const
{
    // The changes made here, as the sets differ from what the files last held here.
    const auto apply =
        [] (const std::set<juce::String>& changed, const std::set<juce::String>& onDisk, std::set<juce::String>& now)
    {
        // A key last seen on disk but no longer here was removed here. A key that only the file
        // has now is in neither set, so nothing touches it.
        for (const auto& key : onDisk)
            if (changed.count (key) == 0)
                now.erase (key);

        for (const auto& key : changed)
            if (onDisk.count (key) == 0)
                now.insert (key);
    };

    apply (disabled, disabledOnDisk, disabledNow);
    apply (userTouched, userTouchedOnDisk, userTouchedNow);
}

// Both twins are set as well, so no difference is left, and switches made here but not saved are
// dropped.
void PluginDatabase::reloadKeyLists()
{
    readKeyList (disabledFile, disabled);
    readKeyList (userTouchedFile, userTouched);
    disabledOnDisk = disabled;
    userTouchedOnDisk = userTouched;
}

void PluginDatabase::loadDisabled()
{
    reloadKeyLists();

    const juce::ScopedLock sl (crashLock);
    readCrashedFiles();
}

// An unreadable crash list is kept aside and noted here, which readVerdicts does not do.
void PluginDatabase::readCrashedFiles()
{
    crashed = crashedOnDisk =
        ExaminationVerdicts::parse (ExaminationVerdicts::Kind::failures, readListLines (crashedFile));
}

bool PluginDatabase::saveDisabled (juce::String& error)
{
    return updateKeyLists (
        [this] (std::set<juce::String>& disabledNow, std::set<juce::String>& userTouchedNow)
        {
            applyUnsavedChanges (disabledNow, userTouchedNow);
            // Reports a change in every case, so both files are written even when no switch
            // differs.
            return true;
        },
        error);
}

// The notice's keptAs decides what may follow: with a path the original place is free and may be
// written again; empty, as for a library that only looks, it makes mayReplace refuse the file.
void PluginDatabase::keepUnreadableFile (const juce::File& file)
{
    // Moved aside at once, so that no later write in this run or the next can replace it.
    unreadableFiles.push_back ({file, keepsUnreadableFilesAside ? UnreadableFile::keepAside (file) : juce::File()});
}

bool PluginDatabase::mayReplace (const juce::File& file) const
{
    for (auto& notice : unreadableFiles)
        if (notice.file == file && notice.keptAs == juce::File())
            return false;

    return true;
}

// unreadableFilesTold counts the notices already reported. After a message about two files, a
// third found later is reported alone, since the loop then starts at index 2.
juce::String PluginDatabase::takeUnreadableFilesMessage()
{
    if (unreadableFilesTold >= unreadableFiles.size())
        return {};

    juce::String message ("Korvane could not read these files of its plugin library and has not changed them:\n");

    for (auto i = unreadableFilesTold; i < unreadableFiles.size(); ++i)
    {
        const auto& notice = unreadableFiles[i];
        message << "\n" << notice.file.getFileName();

        if (notice.keptAs != juce::File())
            message << " - kept as " << notice.keptAs.getFileName();
        else
            message << " - left where it is; Korvane will not write over it";
    }

    message << "\n\nFolder: " << knownPluginsFile.getParentDirectory().getFullPathName();
    unreadableFilesTold = unreadableFiles.size();
    return message;
}

bool PluginDatabase::isCrashedFile (const juce::String& fileOrIdentifier) const
{
    // Held until the entry has been judged, because a scan's thread may change the map and leave
    // the iterator pointing at an erased entry.
    const juce::ScopedLock sl (crashLock);
    const auto entry = ExaminationVerdicts::find (crashed, fileOrIdentifier);
    return entry != crashed.end() && ExaminationVerdicts::failureStands (fileOrIdentifier, entry->second, crashedFile);
}

// Replaces an earlier entry of the same spelling. Only memory changes; saveCrashedFiles or
// saveUnsavedCrashes brings it to the file.
void PluginDatabase::markCrashedFile (const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (crashLock);
    crashed[fileOrIdentifier] =
        ExaminationVerdicts::failure (fileOrIdentifier, ExaminationVerdicts::binaryNow (fileOrIdentifier));
}

// Nothing is merged: deleting the file also drops entries that other programs put there. A crash
// list that may not be replaced stays on disk, and only memory is emptied.
void PluginDatabase::clearCrashedFiles()
{
    const juce::ScopedLock sl (crashLock);
    crashed.clear();
    // Emptied together with crashed, so that saveUnsavedCrashes finds no difference between the
    // two and writes nothing.
    crashedOnDisk.clear();

    if (mayReplace (crashedFile))
    {
        const FileUpdateLock lock (knownPluginsFile);
        crashedFile.deleteFile();
    }
}

bool PluginDatabase::saveCrashedFiles (juce::String& error)
{
    ExaminationVerdicts::Entries changed, base;

    {
        // Both maps are copied under one hold of the lock, so their difference belongs to a single
        // moment. The file work then runs without crashLock, which isCrashedFile also needs.
        const juce::ScopedLock sl (crashLock);
        changed = crashed;
        base = crashedOnDisk;
    }

    juce::StringArray errors;
    const auto written = updateVerdicts ([&] (ExaminationVerdicts::Entries& failures, ExaminationVerdicts::Entries&)
                                         { ExaminationVerdicts::applyChanges (base, changed, failures); },
                                         true, false, errors);
    error = errors.joinIntoString ("\n");
    return written;
}

// A failure leaves an earlier pass in the scan record as it is. Neither file is forced, so one
// that the verdict does not change is not rewritten.
bool PluginDatabase::recordExamination (const juce::String& bundlePath, bool passed,
                                        const std::optional<PluginBinaryFile::Fingerprint>& binary, juce::String& error)
{
    juce::StringArray errors;
    const auto written = updateVerdicts (
        [&] (ExaminationVerdicts::Entries& failures, ExaminationVerdicts::Entries& passes)
        {
            // Under whichever spelling it was listed.
            ExaminationVerdicts::eraseAll (failures, {bundlePath});

            if (!passed)
            {
                failures[bundlePath] = ExaminationVerdicts::failure (bundlePath, binary);
                return;
            }

            // A pass is recorded only for a path with a known binary. An identifier that is no
            // absolute path, or a bundle without a fingerprint, just comes off the crash list.
            if (binary.has_value() && juce::File::isAbsolutePath (bundlePath))
                passes[CanonicalPath::of (bundlePath)] = ExaminationVerdicts::pass (*binary);
        },
        false, false, errors);
    error = errors.joinIntoString ("\n");
    return written;
}

// The status of the read is ignored: an unreadable crash list is neither moved nor noted here.
// Entries marked here and not saved are replaced, so saveUnsavedCrashes has to come first if they
// are to last.
void PluginDatabase::readVerdicts()
{
    juce::StringArray lines;
    Utf8Text::readLines (crashedFile, LibraryLimits::maxLibraryBytes, LibraryLimits::maxListLines,
                         LibraryLimits::maxLineBytes, lines);

    {
        const juce::ScopedLock sl (crashLock);
        crashed = crashedOnDisk = ExaminationVerdicts::parse (ExaminationVerdicts::Kind::failures, lines);
    }

    scannedBinaries.load();
}

bool PluginDatabase::saveUnsavedCrashes (juce::String& error)
{
    {
        const juce::ScopedLock sl (crashLock);

        // The lock's scope ends before saveCrashedFiles, so it is not held while that waits for
        // the library's file lock.
        if (crashed == crashedOnDisk)
            return true;
    }

    return saveCrashedFiles (error);
}

bool PluginDatabase::updateVerdicts (
    const std::function<void (ExaminationVerdicts::Entries& failures, ExaminationVerdicts::Entries& passes)>& change,
    bool alwaysWriteFailures, bool alwaysWritePasses, juce::StringArray& errors)
{
    using Entries = ExaminationVerdicts::Entries;

    crashedFile.getParentDirectory().createDirectory();
    const FileUpdateLock lock (knownPluginsFile);

    // Without the lock `change` is never called and crashed stays as it is, so its unsaved entries
    // can be saved by a later call.
    if (!lock.isHeld())
    {
        errors.add (lock.error);
        return false;
    }

    // What the files hold now, which another program may have changed since they were read. A
    // crash list that cannot be read is left to the window's library to keep aside and tell:
    // reading it here, perhaps on a scan's thread, tells no one.
    juce::StringArray lines;
    // The status is kept for the write below: if the file could not be read, the lines do not
    // stand for its content, and writing them back would destroy it.
    const auto crashListStatus = Utf8Text::readLines (crashedFile, LibraryLimits::maxLibraryBytes,
                                                      LibraryLimits::maxListLines, LibraryLimits::maxLineBytes, lines);
    Entries failuresNow = ExaminationVerdicts::parse (ExaminationVerdicts::Kind::failures, lines);
    Entries passesNow;
    scannedBinaries.readFile (passesNow);

    // `change` gets copies, so that comparing them with the originals shows which file needs
    // writing, and the originals remain the truth about a file whose write fails.
    auto failures = failuresNow;
    auto passes = passesNow;
    change (failures, passes);

    bool written = true;

    if (alwaysWriteFailures || failures != failuresNow)
    {
        // Comes after the comparison, so entries that name nothing on disk do not cause a write by
        // themselves; they go when the list is written anyway.
        ExaminationVerdicts::dropWhatNamesNothing (failures);
        juce::String error;

        if (crashListStatus == FileBytes::Status::unreadable || !mayReplace (crashedFile))
            error = notOverwritten (crashedFile);
        else if (const auto text = ExaminationVerdicts::text (ExaminationVerdicts::Kind::failures, failures);
                 FileWriter::writeBytes (crashedFile, text.getData(), text.getSize(), error))
            failuresNow = failures;

        if (error.isNotEmpty())
        {
            errors.add (error);
            written = false;
        }
    }

    // Tried even when the crash list was not written. Each file succeeds or fails alone, and
    // errors can end up with a reason for both.
    if (alwaysWritePasses || passes != passesNow)
    {
        if (juce::String error; scannedBinaries.writeFile (passes, error))
        {
            passesNow = passes;
        }
        else
        {
            errors.add (error);
            written = false;
        }
    }

    {
        const juce::ScopedLock sl (crashLock);
        // failuresNow is the new list only if it was written, and otherwise what was read, so the
        // twins hold no change that the file lacks.
        crashed = crashedOnDisk = failuresNow;
    }

    scannedBinaries.reset (passesNow);
    return written;
}

bool PluginDatabase::applyAutoDisableRules (juce::String& error)
{
    std::vector<juce::String> matching;

    for (auto& type : knownList.getTypes())
        if (matchesAutoDisableRules (type))
            matching.push_back (pluginKey (type));

    if (matching.empty())
        return true;

    // Decided on the files as they are now, as well as on this window's sets: a plug-in that the
    // user switched back on in another window meanwhile stays on.
    return updateKeyLists (
        [&] (std::set<juce::String>& disabledNow, std::set<juce::String>& userTouchedNow)
        {
            std::vector<juce::String> newlyDisabled;

            // A key is switched off only if neither this window nor the files have it as switched
            // by hand or as disabled already. It is not added to the touched keys, since only the
            // user's own switches belong there.
            for (const auto& key : matching)
                if (userTouched.count (key) == 0 && userTouchedNow.count (key) == 0 && disabled.count (key) == 0 &&
                    disabledNow.count (key) == 0)
                    newlyDisabled.push_back (key);

            if (newlyDisabled.empty())
                return false;

            // Writing makes the sets equal to the files, so switches not saved yet have to go into
            // the same write or they would be lost. The new keys are added last, after the
            // removals that this merge makes.
            applyUnsavedChanges (disabledNow, userTouchedNow);
            disabledNow.insert (newlyDisabled.begin(), newlyDisabled.end());
            return true;
        },
        error);
}

// The marker's presence is the whole answer; its content is not read.
bool PluginDatabase::hasDriveAccessGranted() const
{
    return knownPluginsFile.getSiblingFile ("drive_access_granted").existsAsFile();
}

bool PluginDatabase::setDriveAccessGranted (juce::String& error)
{
    const auto marker = knownPluginsFile.getSiblingFile ("drive_access_granted");

    if (hasDriveAccessGranted())
        return true;

    // No lock is taken here that would report a missing folder, so the result of making it is
    // checked and passed on.
    if (const auto created = knownPluginsFile.getParentDirectory().createDirectory(); created.failed())
    {
        error = knownPluginsFile.getParentDirectory().getFullPathName() + ": " + created.getErrorMessage();
        return false;
    }

    return FileWriter::writeBytes (marker, "", 0, error);
}
