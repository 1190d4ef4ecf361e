// Preset and favourites files from elsewhere (shared, damaged, made to hurt) that would make
// JUCE's parser overflow the stack or run for minutes are unreadable files: a preset does not
// load, the favourites are empty and their file is kept aside before it is replaced.

#include "PresetStoreFixture.h"
#include "support/HostileXml.h"

#include <string>
#include <vector>

namespace
{
// Reads the file as plain bytes, with no text decoding, so a comparison shows any change to it.
std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
}

// Runs each test once for each kind of hostile XML. GetParam().make builds the piece, which is
// then inserted into a file the store has written itself, so that the rest of the file is genuine.
class HostilePresetFiles : public PresetStoreFixture, public ::testing::WithParamInterface<HostileXml::Kind>
{
protected:
    static juce::File favoritesFile() { return presetsRoot().getChildFile ("favorites.xml"); }
};

// Builds the preset Dev/Big with a state of 1 MiB before encoding and with parameters 0 to count -
// 1 both locked and grouped. A group takes a hundred parameters: number 250 goes into "Group 2".
// The ampersand and quotes in the subgroup have to be escaped in the file.
PresetManager::Preset presetWithLocks (int count)
{
    PresetManager::Preset preset;
    preset.name = "Big";
    preset.category = "Dev";
    preset.pluginPath = "/usr/lib/vst3/Big.vst3";
    preset.synthStateBase64 = juce::MemoryBlock (std::string (1 << 20, 's').data(), 1 << 20).toBase64Encoding();

    for (int i = 0; i < count; ++i)
    {
        preset.lockedParams.push_back (i);
        preset.parameterGroups.push_back (
            {"Group " + juce::String (i / 100), "Sub & \"more\"", "Param " + juce::String (i)});
    }

    return preset;
}

/** The locks are what a real preset holds many of. */
constexpr HostileXml::Reader kPreset{"KorvanePreset", "<LockedParams>", "<Param index=\"5\"/>", "</LockedParams>"};

// GoogleTest puts this into the test's name, so the kinds need distinct names made of letters,
// digits and underscores.
std::string nameOf (const ::testing::TestParamInfo<HostileXml::Kind>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostilePresetFiles, PresetDoesNotLoad)
{
    auto store = makeStore();
    auto preset = presetWithLocks (3);
    ASSERT_TRUE (store->savePreset (preset));
    const auto file = store->presetFile ("Dev", "Big");

    const auto hostile = HostileXml::insert (fileBytes (file), "KorvanePreset", GetParam().make (kPreset));
    // An empty result would mean there is no hostile text to test with.
    ASSERT_FALSE (hostile.empty());
    writeBytes (file, hostile.data(), hostile.size());

    PresetManager::Preset loaded;
    // A failed load must leave the caller's preset as it was, and this name would show a change.
    loaded.name = "untouched";
    EXPECT_FALSE (store->loadPreset ("Dev", "Big", loaded));
    EXPECT_EQ (juce::String ("untouched"), loaded.name);
    // Refusing the preset must not alter its file either.
    EXPECT_EQ (hostile, fileBytes (file));
}

TEST_P (HostilePresetFiles, FavoritesAreEmptyAndTheFileIsKeptAside)
{
    {
        auto store = makeStore();
        // A real save supplies the file that the hostile piece goes into.
        store->setFavorite ("Dev", "Lead", true);
    }

    // The piece is the one made for presets, placed in the favourites document by way of its own
    // root name.
    const auto hostile =
        HostileXml::insert (fileBytes (favoritesFile()), "KorvaneFavorites", GetParam().make (kPreset));
    ASSERT_FALSE (hostile.empty());
    writeBytes (favoritesFile(), hostile.data(), hostile.size());

    auto store = makeStore();
    EXPECT_FALSE (store->isFavorite ("Dev", "Lead"));

    // Opening the store left the file in place; this change replaces it, so the hostile content
    // has to turn up under another name.
    store->setFavorite ("Dev", "Bass", true);
    const auto kept = presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml");
    ASSERT_EQ (1, kept.size());
    EXPECT_EQ (hostile, fileBytes (kept.getFirst()));
}

INSTANTIATE_TEST_SUITE_P (PresetStore, HostilePresetFiles, ::testing::ValuesIn (HostileXml::kinds), nameOf);

using RealPresetFiles = PresetStoreFixture;

TEST_F (RealPresetFiles, APresetLockingAndGroupingEveryOneOfManyParametersLoads)
{
    auto store = makeStore();
    // This is the counterpart to the hostile files: limits that stop those must still let 20000
    // locks, as many group entries and a large state through unchanged.
    const auto saved = presetWithLocks (20000);
    ASSERT_TRUE (store->savePreset (saved));

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "Big", loaded));
    EXPECT_EQ (saved.lockedParams, loaded.lockedParams);
    EXPECT_EQ (saved.parameterGroups, loaded.parameterGroups);
    EXPECT_EQ (saved.synthStateBase64, loaded.synthStateBase64);
}

TEST_F (RealPresetFiles, ManyFavoritesWithAwkwardNamesAreRead)
{
    // As the store writes them, without a save per key.
    juce::XmlElement root ("KorvaneFavorites");
    root.setAttribute ("version", 1);

    for (int i = 0; i < 5000; ++i)
    {
        auto* entry = root.createNewChildElement ("F");
        // The bytes C3 A9 are one accented letter, and JUCE needs CharPointer_UTF8 to read them as
        // such. The ampersand, quotes and angle brackets have to come back from their escaped
        // form.
        entry->setAttribute ("cat", juce::CharPointer_UTF8 ("D\xc3\xa9v & \"Co\" <x>"));
        entry->setAttribute ("name", "Preset 'n' " + juce::String (i));
    }

    ASSERT_TRUE (presetsRoot().createDirectory().wasOk());
    ASSERT_TRUE (root.writeTo (presetsRoot().getChildFile ("favorites.xml")));

    auto store = makeStore();
    // The first and last keys show that the list was read to its end.
    EXPECT_TRUE (store->isFavorite (juce::CharPointer_UTF8 ("D\xc3\xa9v & \"Co\" <x>"), "Preset 'n' 0"));
    EXPECT_TRUE (store->isFavorite (juce::CharPointer_UTF8 ("D\xc3\xa9v & \"Co\" <x>"), "Preset 'n' 4999"));
}
