#include "library/PluginDatabase.h"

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

// Bounds of the library's files, far beyond any real library (a thousand plug-in types make a
// known-plug-ins file of about 600 KB): a file beyond them was not written by this library.
// JUCE's list takes time in the square of its entries to read (ten thousand: 3 s), so the
// bound on those is also what keeps a planted file from stalling the window.
constexpr int kMaxPluginTypes = 10000;
constexpr size_t kMaxListBytes = (size_t) 16 << 20;
constexpr int kMaxListLines = 5 * kMaxPluginTypes;

// The root, and one element per type or per file that failed to scan.
const XmlGuard::Limits kKnownPluginsLimits{(size_t) 64 << 20, kMaxPluginTypes + 1};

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

void readKeyList (const juce::File& file, std::set<juce::String>& keys)
{
    keys.clear();

    for (auto& line : Utf8Text::readWellFormedLines (file, kMaxListBytes, kMaxListLines))
    {
        const auto key = line.trim();

        if (key.isNotEmpty())
            keys.insert (key);
    }
}

void writeKeyList (const juce::File& file, const std::set<juce::String>& keys)
{
    file.getParentDirectory().createDirectory();

    juce::String text;

    for (auto& key : keys)
        text << key << "\n";

    file.replaceWithText (text, false, false, "\r\n");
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
    const auto text = XmlGuard::readFile (knownPluginsFile, kKnownPluginsLimits);

    if (!text.has_value())
        return;

    if (auto xml = juce::XmlDocument::parse (*text))
        knownList.recreateFromXml (*xml);
}

void PluginDatabase::save()
{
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

void PluginDatabase::loadDisabled()
{
    readKeyList (disabledFile, disabled);
    readKeyList (userTouchedFile, userTouched);

    const juce::ScopedLock sl (crashLock);
    crashed.clear();

    for (auto& line : Utf8Text::readWellFormedLines (crashedFile, kMaxListBytes, kMaxListLines))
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

bool PluginDatabase::isCrashedFile (const juce::String& fileOrIdentifier) const
{
    const juce::ScopedLock sl (crashLock);

    const auto entry = crashed.find (fileOrIdentifier);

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
    crashedFile.deleteFile();
}

void PluginDatabase::saveCrashedFiles()
{
    const juce::ScopedLock sl (crashLock);

    crashedFile.getParentDirectory().createDirectory();

    juce::String text;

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

    crashedFile.replaceWithText (text, false, false, "\r\n");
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

void PluginDatabase::setDriveAccessGranted()
{
    knownPluginsFile.getParentDirectory().createDirectory();
    knownPluginsFile.getSiblingFile ("drive_access_granted").create();
}
