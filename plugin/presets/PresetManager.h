#pragma once

#include "engine/PluginState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The preset store of one edition: a folder per developer holding preset files, the
    favourites, and the one-time copies of legacy and factory presets.

    Everything here runs on the message thread. Nothing is cached: every list and every load
    reads the disk afresh, so two stores on the same folder see each other's presets.

    How names reach the disk: saving always writes the sanitized form of the category and the
    name, so every folder and file the store creates carries a name that addresses itself.
    Loading, listing and deleting take the names exactly as the lists give them and address the
    entry of exactly that name; they never fall back to the sanitized form. Folders and files
    that came in by hand, by migration or from the factory set with other names ("A&B",
    "Pad.v2.xml") are therefore shown, loaded and deleted under their own names, and a name
    shown in a list can never lead to a different file than the one shown (a stale row whose
    file has gone loads and deletes nothing). A text that cannot name one entry directly inside
    its folder ("..", separators, a leading "~", empty) addresses nothing.
*/
class PresetManager
{
public:
    /** Group, subgroup and parameter name of one parameter in a custom grouping. */
    using GroupingTriple = std::array<juce::String, 3>;

    struct Preset
    {
        juce::String name;
        juce::String category;
        juce::String pluginPath;
        float intensity = 0.3f;
        std::vector<int> lockedParams;
        juce::String synthStateBase64;
        int windowWidth = 0;
        int windowHeight = 0;
        int customColor = 0;
        std::vector<GroupingTriple> parameterGroups;
    };

    struct FavoriteEntry
    {
        juce::String category;
        juce::String name;
    };

    /** The store of this edition, with the factory presets shipped in the running bundle. */
    PresetManager();

    /** The store of this edition, taking its factory presets from the given folder. */
    explicit PresetManager (const juce::File& factoryPresetSource);

    static juce::String sanitize (const juce::String& text);

    /** A hosted plug-in's state as a preset holds it (synthStateBase64): empty for no state. */
    static juce::String encodeState (const juce::MemoryBlock& state);

    /** The state a preset's text holds, decoded straight into the block; false when the text is
        not Base64. */
    static bool decodeState (const juce::String& text, juce::MemoryBlock& state);

    /** Where a preset of this category and name is saved. */
    juce::File presetFile (const juce::String& category, const juce::String& name) const;

    /** The largest preset file a save writes and a load reads: the hosted plug-in's state is
        base-64 text in it, as in a plug-in state blob, and the same bound holds for both. */
    static constexpr size_t maxPresetBytes = PluginState::maxBlobBytes;

    bool savePreset (const Preset& preset);

    /** As above, with the reason for a failure in words the user can act on. A preset that
        would be larger than maxPresetBytes is not written, and an existing file is kept. */
    bool savePreset (const Preset& preset, juce::String& errorText);

    bool loadPreset (const juce::String& category, const juce::String& name, Preset& out);

    /** As above, with the reason for a failure in words for the user. */
    bool loadPreset (const juce::String& category, const juce::String& name, Preset& out, juce::String& errorText);
    juce::StringArray getCategories() const;
    juce::StringArray getPresetsInCategory (const juce::String& category) const;
    bool deletePreset (const juce::String& category, const juce::String& name);

    /** As above, with the reason for a failure (the system's message and the path). */
    bool deletePreset (const juce::String& category, const juce::String& name, juce::String& errorText);

    bool deleteCategory (const juce::String& category);

    /** As above, with the reason for the first entry that could not be deleted. */
    bool deleteCategory (const juce::String& category, juce::String& errorText);

    void migrateLegacyPresets (const juce::File& productFolder);

    /** Reads the favourites from their file again: another store (another window, another
        program) may have changed them since. */
    void loadFavorites();

    void installFactoryPresets();

    /** Writes the favourites in memory whole, under the lock that every change of the file takes;
        false with the reason when they could not be written. */
    bool saveFavorites (juce::String& errorText) const;

    bool isFavorite (const juce::String& category, const juce::String& name) const;
    void setFavorite (const juce::String& category, const juce::String& name, bool on);

    /** Applies this one change to the favourites as the file holds them now, under a lock shared
        with every other store, so that a change made meanwhile by another window or program is
        kept; the favourites in memory then follow the file. When the file cannot be written it
        stays as it was, the favourites in memory follow it, and the reason is given. */
    bool setFavorite (const juce::String& category, const juce::String& name, bool on, juce::String& errorText);
    juce::Array<FavoriteEntry> getAllFavorites() const;

    /** home / "Library/Audio/Presets/Quorvel/Korvane": holds the edition folders and the
        presets of older versions. */
    static juce::File getProductFolder();

    /** The factory preset folder of the bundle this code runs in. */
    static juce::File findFactoryPresetFolder();

    /** The factory preset folder of a bundle, given the file JUCE reports as the running
        application: the bundle itself on macOS; on Linux the plug-in's shared object inside
        "<X>.vst3/Contents/<arch>-linux/", or a standalone program with "Contents/Resources"
        beside it. */
    static juce::File factoryPresetFolderFor (const juce::File& applicationFile);

    const juce::File& getPresetsRoot() const noexcept { return presetsRoot; }

private:
    juce::File addressedDeveloperFolder (const juce::String& category) const;
    juce::File addressedPresetFile (const juce::String& category, const juce::String& name) const;

    /** The favourites file's keys now; false when the file is there but cannot be read, which
        is then kept aside so that the next write cannot erase it. Called under the lock. */
    bool readFavoritesForChange (juce::StringArray& keys, juce::String& errorText) const;

    bool writeFavorites (const juce::StringArray& keys, juce::String& errorText) const;

    juce::File presetsRoot;
    juce::File favoritesFile;
    juce::StringArray favoriteKeys;
    juce::File factorySource;
};
