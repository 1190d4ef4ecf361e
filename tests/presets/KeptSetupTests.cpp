// What the user set up around a preset or the favourites outlives a save: a file linked into a
// synced folder stays linked and the synced copy follows, a file kept private stays private, and
// a folder that cannot be written to is named in the failure, not a hidden file never made.

#include "PresetStoreFixture.h"
#include "support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
PresetManager::Preset presetWithState (const juce::String& category, const juce::String& name,
                                       const juce::String& state)
{
    auto preset = PresetStoreFixture::presetNamed (category, name);
    preset.pluginPath = "/usr/lib/vst3/Synth.vst3";
    preset.synthStateBase64 = state;
    return preset;
}

bool isLink (const juce::File& file)
{
    struct stat entry;
    return ::lstat (file.getFullPathName().toRawUTF8(), &entry) == 0 && S_ISLNK (entry.st_mode);
}

mode_t modeOf (const juce::File& file)
{
    struct stat entry;
    return ::stat (file.getFullPathName().toRawUTF8(), &entry) == 0 ? (entry.st_mode & 07777) : 0;
}

using KeptSetup = PresetStoreFixture;
} // namespace

TEST_F (KeptSetup, APresetLinkedIntoASyncedFolderStaysLinkedAndTheSyncedCopyFollows)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Pad", "T0xk")));

    // The user moves the preset into a synced folder and links it back.
    const auto preset = presetsRoot().getChildFile ("Dev/Pad.xml");
    const auto synced = home().getChildFile ("Synced/Pad.xml");
    ASSERT_TRUE (synced.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.moveFileTo (synced));
    ASSERT_EQ (0, ::symlink (synced.getFullPathName().toRawUTF8(), preset.getFullPathName().toRawUTF8()));

    juce::String error;
    ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Pad", "TmV3"), error)) << error;

    EXPECT_TRUE (isLink (preset));
    EXPECT_EQ (synced, preset.getLinkedTarget());
    EXPECT_TRUE (synced.loadFileAsString().contains ("TmV3"));

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "Pad", loaded));
    EXPECT_EQ (juce::String ("TmV3"), loaded.synthStateBase64);
}

TEST_F (KeptSetup, FavouritesKeptPrivateStayPrivate)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Lead", "T0xk")));
    ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Pad", "T0xk")));
    juce::String error;
    ASSERT_TRUE (store->setFavorite ("Dev", "Lead", true, error)) << error;

    const auto favourites = presetsRoot().getChildFile ("favorites.xml");
    ASSERT_EQ (0, ::chmod (favourites.getFullPathName().toRawUTF8(), 0600));

    ASSERT_TRUE (store->setFavorite ("Dev", "Pad", true, error)) << error;

    EXPECT_EQ ((mode_t) 0600, modeOf (favourites));
    EXPECT_TRUE (makeStore()->isFavorite ("Dev", "Pad"));
}

TEST_F (KeptSetup, AStarInAReadOnlyFolderIsToldByTheFolderAndItsPlainReason)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetWithState ("Dev", "Lead", "T0xk")));

    juce::String error;
    bool starred = true;

    {
        // Never starred before, so no lock file is there yet either.
        const ReadOnlyFolder readOnly (presetsRoot());
        ASSERT_TRUE (readOnly.holds());
        starred = store->setFavorite ("Dev", "Lead", true, error);
    }

    EXPECT_FALSE (starred);
    EXPECT_EQ ("Could not save the favorites.\n" + presetsRoot().getFullPathName() + ": " +
                   juce::String (std::strerror (EACCES)),
               error);
}
