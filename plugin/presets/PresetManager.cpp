#include "presets/PresetManager.h"

#include "edition/Edition.h"
#include "engine/MutationEngine.h"
#include "text/FileUpdateLock.h"
#include "text/FileWriter.h"
#include "text/UnreadableFile.h"
#include "text/XmlGuard.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kProductPath = "Library/Audio/Presets/Quorvel/Korvane";
constexpr const char* kPresetTag = "KorvanePreset";
constexpr const char* kFavoritesTag = "KorvaneFavorites";
constexpr const char* kMigratedMarker = ".migrated_v1";
constexpr const char* kFactoryMarker = ".factory_installed_v6";

// The first line of every failed save; the reason follows on the next.
constexpr const char* kCouldNotWrite = "Could not write preset file.";
constexpr const char* kCouldNotSaveFavorites = "Could not save the favorites.";

// A preset holds at most a lock and a grouping entry per parameter beside a few elements; its
// size is mostly the hosted plug-in's state, as in a state blob.
const XmlGuard::Limits kPresetLimits{PresetManager::maxPresetBytes, 2 * MutationEngine::maxParameterCount + 16};

juce::String megabytes (juce::int64 bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
}

// One element per favourite.
const XmlGuard::Limits kFavoritesLimits{(size_t) 64 << 20, 100001};

// Beside the legacy presets in the product folder; none of them is a preset.
const juce::StringArray kNotLegacy{"INST", "FX", "Snapshots"};

const juce::StringArray kEarlierFactoryMarkers{".factory_installed_v1", ".factory_installed_v2",
                                               ".factory_installed_v3", ".factory_installed_v4",
                                               ".factory_installed_v5"};

bool isKeptInName (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == ' ' || c == '%' || c == '(' || c == ')' || c == '-' ||
           c == '_';
}

/** The entry of exactly this name directly inside the folder, or an empty File when the text
    cannot name one: JUCE would read "..", separators or a leading "~" as a path, which could
    lead out of the folder. */
juce::File childNamed (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name.containsOnly (".") || name.containsAnyOf ("/\\") ||
        name.startsWithChar ('~'))
        return {};

    auto child = folder.getChildFile (name);

    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};

    return child;
}

/** The first child element with exactly this tag (JUCE's own lookups ignore case). */
const juce::XmlElement* firstChildTagged (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;

    return nullptr;
}

/** Copies a file found in a legacy or factory folder: only a regular file is read (FileBytes),
    and no more of it than a preset may hold; anything else is skipped. */
bool copyReadableFile (const juce::File& source, const juce::File& target)
{
    const auto read = FileBytes::read (source, kPresetLimits.maxBytes);

    if (!read.wasRead())
        return false;

    juce::String unused;
    return FileWriter::writeBytes (target, read.bytes.getData(), read.bytes.getSize(), unused);
}

/** An empty marker file, written as every other file is. */
void writeMarker (const juce::File& marker)
{
    juce::String unused;
    FileWriter::writeBytes (marker, "", 0, unused);
}

/** Makes the folder a file is to be written into; false with the reason. `created` tells
    whether this call made it, so that a failed save can take away the empty folder it left. */
bool makeFolderFor (const juce::File& file, bool& created, juce::String& errorText)
{
    const auto folder = file.getParentDirectory();
    created = false;

    if (folder.isDirectory())
        return true;

    // The edition's folder is made as the store opens; it may have gone since.
    folder.getParentDirectory().createDirectory();

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
    {
        created = true;
        return true;
    }

    const auto failure = errno;

    // Another program may have made it meanwhile; anything else under that name is in the way.
    if (failure == EEXIST && folder.isDirectory())
        return true;

    errorText = FileWriter::describeFailure (folder, failure == EEXIST ? ENOTDIR : failure);
    return false;
}

/** Deletes the entry, and a folder with everything in it; a linked folder loses only its link.
    Goes on past a failure, as far as it can, and keeps the reason of the first. */
void removeTree (const juce::File& entry, juce::String& firstFailure)
{
    const auto path = entry.getFullPathName();

    if (entry.isDirectory() && !entry.isSymbolicLink())
    {
        for (const auto& child :
             entry.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            removeTree (child, firstFailure);

        if (::rmdir (path.toRawUTF8()) != 0)
        {
            const auto failure = errno;

            if (failure != ENOENT && firstFailure.isEmpty())
                firstFailure = FileWriter::describeFailure (entry, failure);
        }

        return;
    }

    if (::unlink (path.toRawUTF8()) != 0)
    {
        const auto failure = errno;

        if (failure != ENOENT && firstFailure.isEmpty())
            firstFailure = FileWriter::describeFailure (entry, failure);
    }
}

/** Copies a legacy folder with everything in it, replacing files of the same names.

    The tree is listed before anything is written, and links inside it, to files or folders,
    are skipped: a legacy folder that links back into the preset folder must not make the copy
    feed on itself, and a planted link must not copy a file from elsewhere into the presets.
    Each failed copy is skipped; the rest still goes across. */
void copyFolderContents (const juce::File& source, const juce::File& destination)
{
    const auto entries =
        source.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);

    destination.createDirectory();

    for (const auto& entry : entries)
    {
        // The listing does not descend into linked folders but still lists the links.
        if (entry.isSymbolicLink())
            continue;

        auto target = destination;

        for (const auto& part :
             juce::StringArray::fromTokens (entry.getRelativePathFrom (source), juce::File::getSeparatorString(), {}))
            target = childNamed (target, part);

        if (target == juce::File())
            continue;

        if (entry.isDirectory())
        {
            target.createDirectory();
        }
        else
        {
            target.getParentDirectory().createDirectory();
            copyReadableFile (entry, target);
        }
    }
}

/** The file's root element when it is a whole document with exactly this root tag.

    JUCE's parser returns what it has read when the text ends inside the root's start tag, so
    a file cut short after one of its attributes would load as if those after it had never been
    set. Every whole document ends with ">", so anything else was cut short. */
std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::File& file, const juce::String& rootTag,
                                                      const XmlGuard::Limits& limits,
                                                      FileBytes::Status* status = nullptr)
{
    // A file that is not UTF-8 or beyond its format's bounds is unreadable: JUCE's parser must
    // never see it.
    const auto text = XmlGuard::readFile (file, limits, status);

    if (!text.has_value() || !text->trimEnd().endsWithChar ('>'))
        return {};

    auto xml = juce::XmlDocument::parse (*text);

    if (xml == nullptr || xml->getTagName() != rootTag)
        return {};

    return xml;
}

/** JUCE reads "nan" and "inf" as numbers, and a huge number narrows to an infinite float. NaN
    counts as 0, as any other text that is not a number reads; an infinity as the nearer end of
    the range. Finite values stay as stored: whoever applies a preset clamps them. */
float readIntensity (const juce::XmlElement& preset)
{
    const auto stored = preset.getDoubleAttribute ("intensity", 0.3);

    if (std::isnan (stored))
        return 0.0f;

    const auto intensity = (float) stored;

    if (std::isinf (intensity))
        return intensity > 0.0f ? 1.0f : 0.0f;

    return intensity;
}

bool splitFavoriteKey (const juce::String& key, juce::String& category, juce::String& name)
{
    const auto tab = key.indexOfChar ('\t');

    if (tab <= 0)
        return false;

    category = key.substring (0, tab);
    name = key.substring (tab + 1);
    return true;
}

juce::StringArray favoriteKeysIn (const juce::XmlElement& favorites)
{
    juce::StringArray keys;

    for (const auto* entry : favorites.getChildIterator())
    {
        if (entry->getTagName() != "F")
            continue;

        const auto category = entry->getStringAttribute ("cat");
        const auto name = entry->getStringAttribute ("name");

        if (category.isNotEmpty() && name.isNotEmpty())
            keys.add (category + "\t" + name);
    }

    return keys;
}
} // namespace

PresetManager::PresetManager()
    : PresetManager (findFactoryPresetFolder())
{
}

PresetManager::PresetManager (const juce::File& factoryPresetSource)
    : presetsRoot (getProductFolder().getChildFile (Edition::current().presetFolder).getChildFile ("Presets"))
    , favoritesFile (presetsRoot.getChildFile ("favorites.xml"))
    , factorySource (factoryPresetSource)
{
    presetsRoot.createDirectory();

    migrateLegacyPresets (getProductFolder());
    loadFavorites();
    installFactoryPresets();
}

juce::String PresetManager::sanitize (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += isKeptInName (c) ? juce::String::charToString (c) : juce::String ("_");
    }

    result = result.trim();

    while (result.isNotEmpty() && (result[0] == '.' || result[0] == '_' || result[0] == '-'))
        result = result.substring (1);

    return result.isEmpty() ? juce::String ("untitled") : result;
}

juce::String PresetManager::encodeState (const juce::MemoryBlock& state)
{
    return state.isEmpty() ? juce::String() : juce::Base64::toBase64 (state.getData(), state.getSize());
}

bool PresetManager::decodeState (const juce::String& text, juce::MemoryBlock& state)
{
    state.reset();

    // Written into the block itself: a large state is not copied again.
    juce::MemoryOutputStream stream (state, false);
    return juce::Base64::convertFromBase64 (stream, text);
}

juce::File PresetManager::presetFile (const juce::String& category, const juce::String& name) const
{
    return presetsRoot.getChildFile (sanitize (category)).getChildFile (sanitize (name) + ".xml");
}

juce::File PresetManager::addressedDeveloperFolder (const juce::String& category) const
{
    return childNamed (presetsRoot, category);
}

juce::File PresetManager::addressedPresetFile (const juce::String& category, const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    const auto file = childNamed (addressedDeveloperFolder (category), name + ".xml");

    // A write under way, or one that a killed program left behind, is never a preset.
    if (FileWriter::isTemporary (file) || FileUpdateLock::isLockFile (file))
        return {};

    return file;
}

bool PresetManager::savePreset (const Preset& preset)
{
    juce::String unused;
    return savePreset (preset, unused);
}

bool PresetManager::savePreset (const Preset& preset, juce::String& errorText)
{
    errorText = kCouldNotWrite;

    if (preset.name.isEmpty() || preset.category.isEmpty())
        return false;

    const auto tooLarge = "The plugin's state is too large for a preset: presets hold up to " +
                          megabytes ((juce::int64) maxPresetBytes) + ".";

    // Base-64 text is written as it is: the state alone already shows a preset that cannot be read.
    if (preset.synthStateBase64.getNumBytesAsUTF8() >= maxPresetBytes)
    {
        errorText = tooLarge;
        return false;
    }

    const auto file = presetFile (preset.category, preset.name);

    juce::XmlElement root (kPresetTag);
    root.setAttribute ("version", 1);
    root.setAttribute ("name", preset.name);
    root.setAttribute ("category", preset.category);
    root.setAttribute ("intensity", (double) preset.intensity);
    root.setAttribute ("pluginPath", preset.pluginPath);

    if (preset.synthStateBase64.isNotEmpty())
        root.setAttribute ("synthStateBase64", preset.synthStateBase64);

    if (preset.windowWidth > 0)
        root.setAttribute ("windowWidth", preset.windowWidth);

    if (preset.windowHeight > 0)
        root.setAttribute ("windowHeight", preset.windowHeight);

    if (preset.customColor != 0)
        root.setAttribute ("customColor", preset.customColor);

    // JUCE appends a child by walking to the end of the list; prepending from the last one keeps
    // the save linear in the number of parameters.
    auto* locks = root.createNewChildElement ("LockedParams");

    for (auto index = preset.lockedParams.rbegin(); index != preset.lockedParams.rend(); ++index)
    {
        auto* param = new juce::XmlElement ("Param");
        param->setAttribute ("index", *index);
        locks->prependChildElement (param);
    }

    if (!preset.parameterGroups.empty())
    {
        auto* groups = root.createNewChildElement ("ParameterGroups");

        for (auto triple = preset.parameterGroups.rbegin(); triple != preset.parameterGroups.rend(); ++triple)
        {
            auto* group = new juce::XmlElement ("PG");
            group->setAttribute ("g", (*triple)[0]);
            group->setAttribute ("s", (*triple)[1]);
            group->setAttribute ("p", (*triple)[2]);
            groups->prependChildElement (group);
        }
    }

    // The whole text first: a preset that a load would refuse as too large is never written,
    // and an existing one is kept.
    juce::MemoryOutputStream text ((size_t) preset.synthStateBase64.getNumBytesAsUTF8() + 4096);
    root.writeTo (text, {});

    if (text.getDataSize() > maxPresetBytes)
    {
        errorText = tooLarge;
        return false;
    }

    juce::String reason;
    bool madeFolder = false;

    if (!makeFolderFor (file, madeFolder, reason))
    {
        errorText << "\n" << reason;
        return false;
    }

    if (!FileWriter::writeBytes (file, text.getData(), text.getDataSize(), reason))
    {
        // A new developer that got no preset is no developer.
        if (madeFolder)
            ::rmdir (file.getParentDirectory().getFullPathName().toRawUTF8());

        errorText << "\n" << reason;
        return false;
    }

    return true;
}

bool PresetManager::loadPreset (const juce::String& category, const juce::String& name, Preset& out)
{
    juce::String unused;
    return loadPreset (category, name, out, unused);
}

bool PresetManager::loadPreset (const juce::String& category, const juce::String& name, Preset& out,
                                juce::String& errorText)
{
    const auto file = addressedPresetFile (category, name);
    const auto xml = parseWholeDocument (file, kPresetTag, kPresetLimits);

    if (xml == nullptr)
    {
        if (!file.existsAsFile())
            errorText = "The preset file no longer exists.";
        else if (file.getSize() > (juce::int64) maxPresetBytes)
            errorText = "The preset file is larger than a preset can be (" + megabytes (file.getSize()) + ", at most " +
                        megabytes ((juce::int64) maxPresetBytes) + ").";
        else
            errorText = "The preset file is damaged or is not a Korvane preset.";

        errorText += "\n" + (file == juce::File() ? name : file.getFullPathName());
        return false;
    }

    out.name = xml->getStringAttribute ("name");
    out.category = xml->getStringAttribute ("category");
    out.pluginPath = xml->getStringAttribute ("pluginPath");
    out.synthStateBase64 = xml->getStringAttribute ("synthStateBase64");
    out.intensity = readIntensity (*xml);
    out.windowWidth = xml->getIntAttribute ("windowWidth", 0);
    out.windowHeight = xml->getIntAttribute ("windowHeight", 0);
    out.customColor = xml->getIntAttribute ("customColor", 0);

    out.lockedParams.clear();

    if (const auto* locks = firstChildTagged (*xml, "LockedParams"))
        for (const auto* param : locks->getChildIterator())
            if (param->getTagName() == "Param")
                if (const auto index = MutationEngine::readLockIndex (param->getStringAttribute ("index")))
                    out.lockedParams.push_back (*index);

    // Each lock once, in order, as a save writes them.
    std::sort (out.lockedParams.begin(), out.lockedParams.end());
    out.lockedParams.erase (std::unique (out.lockedParams.begin(), out.lockedParams.end()), out.lockedParams.end());

    out.parameterGroups.clear();

    if (const auto* groups = firstChildTagged (*xml, "ParameterGroups"))
        for (const auto* group : groups->getChildIterator())
            if (group->getTagName() == "PG")
                out.parameterGroups.push_back ({group->getStringAttribute ("g"), group->getStringAttribute ("s"),
                                                group->getStringAttribute ("p")});

    return true;
}

juce::StringArray PresetManager::getCategories() const
{
    juce::StringArray names;

    for (const auto& folder : presetsRoot.findChildFiles (juce::File::findDirectories, false, "*"))
        if (addressedDeveloperFolder (folder.getFileName()) == folder)
            names.add (folder.getFileName());

    names.sort (false);
    return names;
}

juce::StringArray PresetManager::getPresetsInCategory (const juce::String& category) const
{
    juce::StringArray names;
    const auto folder = addressedDeveloperFolder (category);

    if (!folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        // Only names that lead back to this very file: "Pad.XML" would be listed as "Pad" by a
        // case-blind match but loaded from "Pad.xml".
        const auto name = file.getFileNameWithoutExtension();

        if (FileWriter::isTemporary (file) || FileUpdateLock::isLockFile (file))
            continue;

        if (name.isNotEmpty() && addressedPresetFile (category, name).getFullPathName() == file.getFullPathName())
            names.add (name);
    }

    names.sort (false);
    return names;
}

bool PresetManager::deletePreset (const juce::String& category, const juce::String& name)
{
    juce::String unused;
    return deletePreset (category, name, unused);
}

bool PresetManager::deletePreset (const juce::String& category, const juce::String& name, juce::String& errorText)
{
    const auto file = addressedPresetFile (category, name);

    // A folder that happens to end in ".xml" is never a preset.
    if (file == juce::File() || file.isDirectory())
    {
        errorText = "Could not delete the preset: it is not a preset file.\n" +
                    (file == juce::File() ? name : file.getFullPathName());
        return false;
    }

    if (::remove (file.getFullPathName().toRawUTF8()) == 0)
        return true;

    const auto failure = errno;

    // Gone already: what the user asked for.
    if (failure == ENOENT)
        return true;

    errorText = "Could not delete the preset.\n" + FileWriter::describeFailure (file, failure);
    return false;
}

bool PresetManager::deleteCategory (const juce::String& category)
{
    juce::String unused;
    return deleteCategory (category, unused);
}

bool PresetManager::deleteCategory (const juce::String& category, juce::String& errorText)
{
    const auto folder = addressedDeveloperFolder (category);

    if (!folder.isDirectory())
    {
        errorText = "Could not delete the developer: it is not a folder.\n" +
                    (folder == juce::File() ? category : folder.getFullPathName());
        return false;
    }

    juce::String firstFailure;
    removeTree (folder, firstFailure);

    if (firstFailure.isEmpty())
        return true;

    errorText = "Could not delete the developer and all its presets.\n" + firstFailure;
    return false;
}

void PresetManager::loadFavorites()
{
    favoriteKeys.clear();

    if (const auto xml = parseWholeDocument (favoritesFile, kFavoritesTag, kFavoritesLimits))
        favoriteKeys = favoriteKeysIn (*xml);
}

bool PresetManager::readFavoritesForChange (juce::StringArray& keys, juce::String& errorText) const
{
    keys.clear();
    auto status = FileBytes::Status::missing;

    if (const auto xml = parseWholeDocument (favoritesFile, kFavoritesTag, kFavoritesLimits, &status))
    {
        keys = favoriteKeysIn (*xml);
        return true;
    }

    // A favourites file that cannot be read (damaged, not ours, or no file at all) would
    // otherwise be replaced by the one change made now; keep it aside so that nothing is lost.
    // An empty file holds nothing to keep.
    if (status == FileBytes::Status::unreadable || (status == FileBytes::Status::read && favoritesFile.getSize() > 0))
    {
        if (UnreadableFile::keepAside (favoritesFile) == juce::File())
        {
            errorText = "The favorites file cannot be read, and it could not be moved aside to keep it.\n" +
                        favoritesFile.getFullPathName();
            return false;
        }
    }

    return true;
}

bool PresetManager::writeFavorites (const juce::StringArray& keys, juce::String& errorText) const
{
    juce::XmlElement root (kFavoritesTag);
    root.setAttribute ("version", 1);

    // From the last one, prepending: appending walks the whole list each time.
    for (int i = keys.size(); --i >= 0;)
    {
        juce::String category, name;

        if (!splitFavoriteKey (keys[i], category, name))
            continue;

        auto* entry = new juce::XmlElement ("F");
        entry->setAttribute ("cat", category);
        entry->setAttribute ("name", name);
        root.prependChildElement (entry);
    }

    return FileWriter::writeXml (favoritesFile, root, errorText);
}

bool PresetManager::saveFavorites (juce::String& errorText) const
{
    const FileUpdateLock lock (favoritesFile);
    juce::String reason;
    juce::StringArray unused;

    if (!lock.isHeld())
        reason = lock.error;
    else if (readFavoritesForChange (unused, reason))
        writeFavorites (favoriteKeys, reason);

    if (reason.isEmpty())
        return true;

    errorText = juce::String (kCouldNotSaveFavorites) + "\n" + reason;
    return false;
}

bool PresetManager::isFavorite (const juce::String& category, const juce::String& name) const
{
    return favoriteKeys.contains (category + "\t" + name);
}

void PresetManager::setFavorite (const juce::String& category, const juce::String& name, bool on)
{
    juce::String unused;
    setFavorite (category, name, on, unused);
}

bool PresetManager::setFavorite (const juce::String& category, const juce::String& name, bool on,
                                 juce::String& errorText)
{
    const auto key = category + "\t" + name;

    // Read, changed and written back under the lock: whatever another window or program wrote
    // before stays, and nobody writes in between.
    const FileUpdateLock lock (favoritesFile);

    if (!lock.isHeld())
    {
        loadFavorites();
        errorText = juce::String (kCouldNotSaveFavorites) + "\n" + lock.error;
        return false;
    }

    juce::StringArray keys;
    juce::String reason;

    if (!readFavoritesForChange (keys, reason))
    {
        favoriteKeys.clear();
        errorText = juce::String (kCouldNotSaveFavorites) + "\n" + reason;
        return false;
    }

    const auto before = keys;

    if (on)
        keys.addIfNotAlreadyThere (key);
    else
        keys.removeString (key);

    if (!writeFavorites (keys, reason))
    {
        // The file is as it was, and so are the favourites shown.
        favoriteKeys = before;
        errorText = juce::String (kCouldNotSaveFavorites) + "\n" + reason;
        return false;
    }

    favoriteKeys = keys;
    return true;
}

juce::Array<PresetManager::FavoriteEntry> PresetManager::getAllFavorites() const
{
    juce::Array<FavoriteEntry> entries;

    for (const auto& key : favoriteKeys)
    {
        juce::String category, name;

        // The same file that loading this favourite reads, so a listed favourite always loads.
        if (splitFavoriteKey (key, category, name) && addressedPresetFile (category, name).existsAsFile())
            entries.add ({category, name});
    }

    return entries;
}

void PresetManager::migrateLegacyPresets (const juce::File& productFolder)
{
    const auto marker = presetsRoot.getChildFile (kMigratedMarker);

    if (marker.existsAsFile())
        return;

    if (productFolder.isDirectory() && productFolder != presetsRoot)
    {
        for (const auto& child : productFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            const auto name = child.getFileName();

            if (kNotLegacy.contains (name))
                continue;

            const auto destination = childNamed (presetsRoot, name);

            if (destination == juce::File())
                continue;

            if (child.isDirectory())
                copyFolderContents (child, destination);
            else if (name.endsWithIgnoreCase (".xml"))
                copyReadableFile (child, destination);
        }
    }

    writeMarker (marker);
}

void PresetManager::installFactoryPresets()
{
    const auto marker = presetsRoot.getChildFile (kFactoryMarker);

    if (marker.existsAsFile())
        return;

    // Without the bundle's folder there is nothing to install yet; no marker, so the next
    // store tries again.
    if (!factorySource.isDirectory())
        return;

    for (const auto& developer : factorySource.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto destination = childNamed (presetsRoot, developer.getFileName());

        if (destination == juce::File())
            continue;

        destination.createDirectory();

        for (const auto& preset : developer.findChildFiles (juce::File::findFiles, false, "*.xml"))
        {
            const auto target = childNamed (destination, preset.getFileName());

            if (target != juce::File())
                copyReadableFile (preset, target);
        }
    }

    for (const auto& earlier : kEarlierFactoryMarkers)
        presetsRoot.getChildFile (earlier).deleteFile();

    writeMarker (marker);
}

juce::File PresetManager::getProductFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (kProductPath);
}

juce::File PresetManager::findFactoryPresetFolder()
{
    return factoryPresetFolderFor (juce::File::getSpecialLocation (juce::File::currentApplicationFile));
}

juce::File PresetManager::factoryPresetFolderFor (const juce::File& applicationFile)
{
    // macOS: JUCE gives the bundle folder itself.
    if (applicationFile.isDirectory())
        return applicationFile.getChildFile ("Contents/Resources/Presets");

    // Linux VST3: <X>.vst3/Contents/x86_64-linux/<X>.so
    const auto folder = applicationFile.getParentDirectory();

    if (folder.getParentDirectory().getFileName() == "Contents")
        return folder.getParentDirectory().getChildFile ("Resources/Presets");

    // A program that is not in a bundle keeps its resources in Contents/Resources beside it.
    return folder.getChildFile ("Contents/Resources/Presets");
}
