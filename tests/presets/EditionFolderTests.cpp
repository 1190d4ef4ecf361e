/*
 * Checks that an edition keeps its presets, favourites and one-time markers in its own folder
 * under the shared product folder. The tests put files in place first and call makeStore
 * afterwards, because migration and the factory install run while a store opens. What the other
 * edition left behind must not be read, listed or counted as work done for this one.
 */
#include "PresetStoreFixture.h"

// Built into one test program per edition; each names its suite after its edition.
#ifndef KORVANE_EDITION_SUITE
#error "the test program must name its edition's suite"
#endif

namespace
{
class KORVANE_EDITION_SUITE : public PresetStoreFixture
{
};

TEST_F (KORVANE_EDITION_SUITE, PresetsLiveInTheEditionsOwnFolder)
{
    const juce::String edition = Edition::current().presetFolder;
    ASSERT_TRUE (edition == "INST" || edition == "FX");

    auto store = makeStore();
    EXPECT_EQ (store->getPresetsRoot(), productFolder().getChildFile (edition + "/Presets"));

    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));
    EXPECT_TRUE (productFolder().getChildFile (edition + "/Presets/Dev/Lead.xml").existsAsFile());
    // Saving must not create the other edition's folder, not even an empty one.
    EXPECT_FALSE (editionFolder (otherEdition()).exists());
}

TEST_F (KORVANE_EDITION_SUITE, TheOtherEditionsPresetsAreNotListed)
{
    write (editionFolder (otherEdition()).getChildFile ("Theirs/Pad.xml"), "<KorvanePreset/>");
    write (editionFolder (otherEdition()).getChildFile ("favorites.xml"),
           "<KorvaneFavorites version=\"1\"><F cat=\"Theirs\" name=\"Pad\"/></KorvaneFavorites>");

    auto store = makeStore();

    EXPECT_TRUE (store->getCategories().isEmpty());
    EXPECT_FALSE (store->isFavorite ("Theirs", "Pad"));
}

TEST_F (KORVANE_EDITION_SUITE, MigratesOnceForItselfWhateverTheOtherEditionDid)
{
    write (productFolder().getChildFile ("Dev/Old.xml"), "<KorvanePreset name=\"Old\"/>");
    // The other edition has already made its own copy.
    write (editionFolder (otherEdition()).getChildFile (".migrated_v1"), "");
    write (editionFolder (otherEdition()).getChildFile ("Dev/Old.xml"), "<KorvanePreset name=\"Old\"/>");

    // The other edition's marker must not stop this one: the legacy Dev/Old.xml is still copied,
    // and this edition gets its own marker.
    auto store = makeStore();
    EXPECT_EQ (store->getPresetsInCategory ("Dev"), juce::StringArray ("Old"));
    EXPECT_TRUE (presetsRoot().getChildFile (".migrated_v1").existsAsFile());
    EXPECT_FALSE (editionFolder (otherEdition()).getChildFile (otherEdition()).exists());

    // Neither edition's folder is taken for legacy content.
    EXPECT_FALSE (presetsRoot().getChildFile ("INST").exists());
    EXPECT_FALSE (presetsRoot().getChildFile ("FX").exists());

    // The legacy Dev/Old.xml is still in the product folder, so a second migration would bring the
    // deleted category back. The marker has to prevent that when the store opens again.
    ASSERT_TRUE (store->deleteCategory ("Dev"));
    makeStore();
    EXPECT_FALSE (presetsRoot().getChildFile ("Dev").exists());
}

TEST_F (KORVANE_EDITION_SUITE, InstallsTheFactorySetIntoItsOwnFolder)
{
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "<KorvanePreset name=\"Lead\"/>");
    // A marker in the other edition's folder does not count here; if it did, Lead would be missing
    // below.
    write (editionFolder (otherEdition()).getChildFile (".factory_installed_v6"), "");

    auto store = makeStore();
    EXPECT_EQ (store->getPresetsInCategory ("Korvane Tests"), juce::StringArray ("Lead"));
    EXPECT_TRUE (presetsRoot().getChildFile (".factory_installed_v6").existsAsFile());
}
} // namespace
