#include "library/PluginDatabase.h"

#include "library/CanonicalPath.h"
#include "library/LibraryLimits.h"
#include "text/UnreadableFile.h"
#include "text/Utf8Text.h"
#include "text/XmlGuard.h"

namespace
{
// Analysers and pitch correctors make no sound worth mutating, so a scan switches them off
// unless the user has chosen otherwise. Substring tests, case ignored.
const char* const kCategoryTokens[] = {"analyzer", "analyser"};
const char* const kNameTokens[] = {"span", "insight", "metric ab", "auto-tune", "autotune", "melodyne"};
const char* const kManufacturerTokens[] = {"celemony", "antares"};

template <size_t N>
bool containsAnyToken (const juce::String& text, const char* const (&tokens)[N])
{
    for (auto* token : tokens)
        if (text.containsIgnoreCase (token))
            return true;

    return false;
}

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

/** The file or folder a crash-list entry names. Audio Unit identifiers are not paths and
    name nothing on disk. */
juce::File fileNamedBy (const juce::String& fileOrIdentifier)
{
    if (!juce::File::isAbsolutePath (fileOrIdentifier))
        return {};

    return juce::File (fileOrIdentifier);
}

} // namespace

juce::String pluginKey (const juce::PluginDescription& description)
{
    return description.pluginFormatName + "|" + description.fileOrIdentifier + "|" + description.name;
}

PluginDatabase::PluginDatabase (juce::AudioPluginFormatManager& formatManagerToUse)
    : formatManager (formatManagerToUse)
    , knownPluginsFile (getLibraryFolder().getChildFile ("known_plugins.xml"))
    , disabledFile (getLibraryFolder().getChildFile ("disabled_plugins.txt"))
    , userTouchedFile (getLibraryFolder().getChildFile ("user_touched_plugins.txt"))
    , crashedFile (getLibraryFolder().getChildFile ("scanner_crashed.txt"))
    , scanLogFile (getLibraryFolder().getChildFile ("scan_log.txt"))
    , scannedBinaries (getLibraryFolder().getChildFile ("scanned_binaries.txt"))
{
}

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

        status = FileBytes::Status::unreadable;
    }

    if (status == FileBytes::Status::unreadable)
    {
        knownPluginsUnreadable = true;
        keepUnreadableFile (knownPluginsFile);
    }
}

void PluginDatabase::save()
{
    if (!mayReplace (knownPluginsFile))
        return;

    knownPluginsFile.getParentDirectory().createDirectory();

    if (auto xml = knownList.createXml())
        xml->writeTo (knownPluginsFile);
}

bool PluginDatabase::isEmpty() const
{
    return knownList.getNumTypes() == 0;
}

bool PluginDatabase::isDisabled (const juce::PluginDescription& description) const
{
    return disabled.count (pluginKey (description)) > 0;
}

void PluginDatabase::setDisabled (const juce::PluginDescription& description, bool shouldBeDisabled)
{
    const auto key = pluginKey (description);

    if (shouldBeDisabled)
        disabled.insert (key);
    else
        disabled.erase (key);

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

void PluginDatabase::writeKeyList (const juce::File& file, const std::set<juce::String>& keys)
{
    if (!mayReplace (file))
        return;

    file.getParentDirectory().createDirectory();

    // A stream: appending to a string looks for its end each time, which adds up to the square
    // of the list's length.
    juce::MemoryOutputStream text;

    for (auto& key : keys)
        text << key << "\n";

    file.replaceWithText (text.toUTF8(), false, false, "\r\n");
}

void PluginDatabase::loadDisabled()
{
    readKeyList (disabledFile, disabled);
    readKeyList (userTouchedFile, userTouched);

    const juce::ScopedLock sl (crashLock);
    crashed.clear();

    for (auto& line : readListLines (crashedFile))
    {
        const auto tab = line.indexOfChar ('\t');

        if (tab <= 0)
            continue;

        const auto path = line.substring (0, tab).trim();

        if (path.isNotEmpty())
            crashed[path] = line.substring (tab + 1).trim().getLargeIntValue();
    }
}

void PluginDatabase::saveDisabled()
{
    writeKeyList (disabledFile, disabled);
    writeKeyList (userTouchedFile, userTouched);
}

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
    const juce::ScopedLock sl (crashLock);

    auto entry = crashed.find (fileOrIdentifier);

    // The same bundle under another spelling (a linked folder, "/./", "//") crashed just the same.
    if (entry == crashed.end() && juce::File::isAbsolutePath (fileOrIdentifier))
    {
        const auto canonical = CanonicalPath::of (fileOrIdentifier);

        for (entry = crashed.begin(); entry != crashed.end(); ++entry)
            if (juce::File::isAbsolutePath (entry->first) && CanonicalPath::of (entry->first) == canonical)
                break;
    }

    if (entry == crashed.end())
        return false;

    const auto file = fileNamedBy (fileOrIdentifier);
    return file.exists() && file.getLastModificationTime().toMilliseconds() == entry->second;
}

void PluginDatabase::markCrashedFile (const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (crashLock);

    const auto file = fileNamedBy (fileOrIdentifier);
    crashed[fileOrIdentifier] = file.exists() ? file.getLastModificationTime().toMilliseconds() : 0;
}

void PluginDatabase::clearCrashedFiles()
{
    const juce::ScopedLock sl (crashLock);
    crashed.clear();

    if (mayReplace (crashedFile))
        crashedFile.deleteFile();
}

void PluginDatabase::saveCrashedFiles()
{
    const juce::ScopedLock sl (crashLock);

    if (!mayReplace (crashedFile))
        return;

    crashedFile.getParentDirectory().createDirectory();

    juce::MemoryOutputStream text;

    for (auto entry = crashed.begin(); entry != crashed.end();)
    {
        if (fileNamedBy (entry->first).exists())
        {
            text << entry->first << "\t" << juce::String (entry->second) << "\n";
            ++entry;
        }
        else
        {
            entry = crashed.erase (entry);
        }
    }

    crashedFile.replaceWithText (text.toUTF8(), false, false, "\r\n");
}

void PluginDatabase::applyAutoDisableRules()
{
    bool changed = false;

    for (auto& type : knownList.getTypes())
    {
        const auto key = pluginKey (type);

        // The user's own choice always wins, also over a later scan.
        if (userTouched.count (key) > 0 || disabled.count (key) > 0)
            continue;

        if (matchesAutoDisableRules (type))
        {
            disabled.insert (key);
            changed = true;
        }
    }

    if (changed)
        saveDisabled();
}

bool PluginDatabase::hasDriveAccessGranted() const
{
    return knownPluginsFile.getSiblingFile ("drive_access_granted").existsAsFile();
}

bool PluginDatabase::setDriveAccessGranted()
{
    knownPluginsFile.getParentDirectory().createDirectory();
    return knownPluginsFile.getSiblingFile ("drive_access_granted").create().wasOk() && hasDriveAccessGranted();
}
