#include "PresetStoreFixture.h"

#include <unistd.h>

#include <vector>

namespace
{
/** Every file below the folder as a relative path, sorted. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

juce::File marker (const juce::String& name)
{
    return PresetStoreFixture::presetsRoot().getChildFile (name);
}

using LegacyMigration = PresetStoreFixture;

TEST_F (LegacyMigration, CopiesDeveloperFoldersAndXmlFilesButNotTheEditionFolders)
{
    write (productFolder().getChildFile ("Dev A/One.xml"), "one");
    write (productFolder().getChildFile ("Dev A/Sub/Deep.xml"), "deep");
    write (productFolder().getChildFile ("Dev A/notes.txt"), "dev notes");
    write (productFolder().getChildFile ("Old.XML"), "old");
    write (productFolder().getChildFile ("loose.xml"), "loose");
    write (productFolder().getChildFile ("notes.txt"), "notes");
    write (productFolder().getChildFile ("Snapshots/Snap.xml"), "snap");
    write (productFolder().getChildFile ("snapshots/Lower.xml"), "lower");
    write (editionFolder (otherEdition()).getChildFile ("Other/Theirs.xml"), "theirs");

    makeStore();

    EXPECT_EQ (filesBelow (presetsRoot()),
               juce::StringArray ({".migrated_v1", "Dev A/One.xml", "Dev A/Sub/Deep.xml", "Dev A/notes.txt", "Old.XML",
                                   "loose.xml", "snapshots/Lower.xml"}));
    EXPECT_EQ (presetsRoot().getChildFile ("Dev A/Sub/Deep.xml").loadFileAsString(), "deep");
    EXPECT_EQ (marker (".migrated_v1").getSize(), 0);

    // The legacy files stay where they were.
    EXPECT_TRUE (productFolder().getChildFile ("Dev A/One.xml").existsAsFile());
    EXPECT_TRUE (productFolder().getChildFile ("Old.XML").existsAsFile());
}

TEST_F (LegacyMigration, RunsOnceAndReplacesOnlyFilesOfTheSameName)
{
    write (presetsRoot().getChildFile ("Dev/One.xml"), "mine, older");
    write (presetsRoot().getChildFile ("Dev/Mine.xml"), "mine");
    write (productFolder().getChildFile ("Dev/One.xml"), "legacy");

    makeStore();
    EXPECT_EQ (presetsRoot().getChildFile ("Dev/One.xml").loadFileAsString(), "legacy");
    EXPECT_EQ (presetsRoot().getChildFile ("Dev/Mine.xml").loadFileAsString(), "mine");

    write (productFolder().getChildFile ("Dev/One.xml"), "legacy, changed");
    write (productFolder().getChildFile ("Later/New.xml"), "new");
    makeStore();
    EXPECT_EQ (presetsRoot().getChildFile ("Dev/One.xml").loadFileAsString(), "legacy");
    EXPECT_FALSE (presetsRoot().getChildFile ("Later").exists());
}

TEST_F (LegacyMigration, LeavesTheMarkerAlsoWithNothingToCopy)
{
    makeStore();
    EXPECT_TRUE (marker (".migrated_v1").existsAsFile());

    // The marker alone, written before any legacy folder appeared, stops a later copy.
    write (productFolder().getChildFile ("Dev/One.xml"), "legacy");
    makeStore();
    EXPECT_FALSE (presetsRoot().getChildFile ("Dev").exists());
}

TEST_F (LegacyMigration, FollowsALinkedDeveloperFolderButNoLinkInsideIt)
{
    write (home().getChildFile ("elsewhere/Linked/One.xml"), "linked");
    ASSERT_TRUE (productFolder().createDirectory().wasOk());
    ASSERT_EQ (symlink (home().getChildFile ("elsewhere/Linked").getFullPathName().toRawUTF8(),
                        productFolder().getChildFile ("Linked").getFullPathName().toRawUTF8()),
               0);

    // Links inside a legacy folder back up the tree, and into the new preset folder itself.
    write (productFolder().getChildFile ("Dev/One.xml"), "one");
    ASSERT_EQ (symlink ("..", productFolder().getChildFile ("Dev/Up").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (presetsRoot().createDirectory().wasOk());
    ASSERT_EQ (symlink (presetsRoot().getFullPathName().toRawUTF8(),
                        productFolder().getChildFile ("Dev/Into").getFullPathName().toRawUTF8()),
               0);

    makeStore();

    EXPECT_EQ (filesBelow (presetsRoot()), juce::StringArray ({".migrated_v1", "Dev/One.xml", "Linked/One.xml"}));
}

TEST_F (LegacyMigration, NamesThatJuceReadsAsPathsAreNotCopied)
{
    // "~" alone would be read as the home folder, "~name" as another user's.
    // Built from whole paths, since getChildFile ("~") is exactly what goes wrong.
    write (productFolder().getChildFile ("Dev/One.xml"), "one");
    write (juce::File (productFolder().getFullPathName() + "/Dev/~/planted.xml"), "planted");
    write (juce::File (productFolder().getFullPathName() + "/~/top.xml"), "top");

    makeStore();

    EXPECT_FALSE (home().getChildFile ("planted.xml").exists());
    EXPECT_FALSE (home().getChildFile ("top.xml").exists());
    EXPECT_EQ (filesBelow (presetsRoot()), juce::StringArray ({".migrated_v1", "Dev/One.xml"}));
}

using FactoryInstall = PresetStoreFixture;

TEST_F (FactoryInstall, CopiesEachDeveloperFoldersPresetsOnly)
{
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");
    write (factoryFolder().getChildFile ("Korvane Tests/Pad.xml"), "factory pad");
    write (factoryFolder().getChildFile ("Korvane Tests/readme.txt"), "not a preset");
    write (factoryFolder().getChildFile ("Korvane Tests/Deeper/Hidden.xml"), "too deep");
    write (factoryFolder().getChildFile ("Other/Bass.xml"), "factory bass");
    write (factoryFolder().getChildFile ("Loose.xml"), "loose");
    write (factoryFolder().getChildFile (".gitkeep"), "");

    auto store = makeStore();

    EXPECT_EQ (filesBelow (presetsRoot()),
               juce::StringArray ({".factory_installed_v6", ".migrated_v1", "Korvane Tests/Lead.xml",
                                   "Korvane Tests/Pad.xml", "Other/Bass.xml"}));
    EXPECT_EQ (store->getCategories(), juce::StringArray ({"Korvane Tests", "Other"}));
    EXPECT_EQ (marker (".factory_installed_v6").getSize(), 0);
}

TEST_F (FactoryInstall, KeepsTheUsersPresetsAndThoseOfEarlierSets)
{
    write (presetsRoot().getChildFile ("Korvane Tests/Mine.xml"), "mine");
    write (presetsRoot().getChildFile ("Korvane Tests/Lead.xml"), "edited factory lead");
    write (presetsRoot().getChildFile ("Korvane Tests/Retired.xml"), "from an earlier set");
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");

    makeStore();

    EXPECT_EQ (presetsRoot().getChildFile ("Korvane Tests/Mine.xml").loadFileAsString(), "mine");
    EXPECT_EQ (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").loadFileAsString(), "factory lead");
    EXPECT_EQ (presetsRoot().getChildFile ("Korvane Tests/Retired.xml").loadFileAsString(), "from an earlier set");
}

TEST_F (FactoryInstall, ReplacesTheMarkersOfEarlierSets)
{
    const std::vector<juce::StringArray> cases{
        {".factory_installed_v3"},
        {".factory_installed_v1", ".factory_installed_v2", ".factory_installed_v3", ".factory_installed_v4",
         ".factory_installed_v5"},
    };

    for (const auto& earlier : cases)
    {
        SCOPED_TRACE (earlier.joinIntoString (" "));
        productFolder().deleteRecursively();
        write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");

        for (const auto& name : earlier)
            write (marker (name), "");

        makeStore();

        for (const auto& name : earlier)
            EXPECT_FALSE (marker (name).exists()) << name;

        EXPECT_TRUE (marker (".factory_installed_v6").existsAsFile());
        EXPECT_TRUE (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").existsAsFile());
    }
}

TEST_F (FactoryInstall, AMissingFactoryFolderIsTriedAgainNextTime)
{
    makeStore();
    EXPECT_FALSE (marker (".factory_installed_v6").exists());

    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");
    makeStore();
    EXPECT_TRUE (marker (".factory_installed_v6").existsAsFile());
    EXPECT_TRUE (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").existsAsFile());
}

TEST_F (FactoryInstall, RunsOnlyOnceForEachSet)
{
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");
    makeStore();
    ASSERT_TRUE (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").deleteFile());

    write (factoryFolder().getChildFile ("Korvane Tests/New.xml"), "factory new");
    auto store = makeStore();
    EXPECT_TRUE (store->getPresetsInCategory ("Korvane Tests").isEmpty());
}

TEST_F (FactoryInstall, FollowsMigrationIntoTheSameDeveloperFolder)
{
    write (productFolder().getChildFile ("Korvane Tests/Old.xml"), "legacy");
    write (productFolder().getChildFile ("Korvane Tests/Lead.xml"), "legacy lead");
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");

    auto store = makeStore();

    EXPECT_EQ (store->getPresetsInCategory ("Korvane Tests"), juce::StringArray ({"Lead", "Old"}));
    EXPECT_EQ (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").loadFileAsString(), "factory lead");
}
} // namespace
