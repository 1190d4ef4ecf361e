/*
 * Checks what opening a store copies into the edition's preset folder: presets from the older
 * layout directly under the product folder, and then the factory set. Each step leaves an empty
 * marker file when it is done, and that marker keeps it from running again. The tests lay out the
 * source folders, open a store, often just for this effect, and compare the files that result.
 * Changing the sources and opening another store shows whether a step runs twice.
 */
#include "PresetStoreFixture.h"

#include <unistd.h>

#include <vector>

namespace
{
/** Every file below the folder as a relative path, sorted. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;

    // Links are not followed, so the list holds what really lies in the folder and a link back up
    // the tree cannot make the search endless.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

// The marker files lie directly in the edition's preset folder, beside the developer folders.
juce::File marker (const juce::String& name)
{
    return PresetStoreFixture::presetsRoot().getChildFile (name);
}

using LegacyMigration = PresetStoreFixture;

TEST_F (LegacyMigration, CopiesDeveloperFoldersAndXmlFilesButNotTheEditionFolders)
{
    // Within a developer folder whatever is there is copied, text files and subfolders included.
    // Directly under the product folder loose files need an XML extension in either letter case,
    // so Old.XML goes and notes.txt stays.
    write (productFolder().getChildFile ("Dev A/One.xml"), "one");
    write (productFolder().getChildFile ("Dev A/Sub/Deep.xml"), "deep");
    write (productFolder().getChildFile ("Dev A/notes.txt"), "dev notes");
    write (productFolder().getChildFile ("Old.XML"), "old");
    write (productFolder().getChildFile ("loose.xml"), "loose");
    write (productFolder().getChildFile ("notes.txt"), "notes");
    // The folder Snapshots is left out by its exact spelling, while snapshots counts as a
    // developer folder. The two can exist side by side just on a file system that tells letter
    // case apart.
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
    // One.xml exists on both sides and is replaced by the legacy file, although the user already
    // had one. Mine.xml has no legacy counterpart and must be left alone.
    write (presetsRoot().getChildFile ("Dev/One.xml"), "mine, older");
    write (presetsRoot().getChildFile ("Dev/Mine.xml"), "mine");
    write (productFolder().getChildFile ("Dev/One.xml"), "legacy");

    makeStore();
    EXPECT_EQ (presetsRoot().getChildFile ("Dev/One.xml").loadFileAsString(), "legacy");
    EXPECT_EQ (presetsRoot().getChildFile ("Dev/Mine.xml").loadFileAsString(), "mine");

    // The marker is there now, so neither the changed file nor the new folder may be copied by the
    // second store.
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

TEST_F (LegacyMigration, FollowsLinksInTheProductFolderButSkipsEveryLinkInsideALegacyFolder)
{
    // The target comes first and the place of the link second, as with symlink itself, which
    // returns 0 on success.
    const auto link = [] (const juce::File& target, const juce::File& at)
    { return symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()); };

    // Direct children of the product folder are followed, links or not.
    write (home().getChildFile ("elsewhere/Linked/One.xml"), "linked");
    write (home().getChildFile ("elsewhere/Top.xml"), "top");
    ASSERT_TRUE (productFolder().createDirectory().wasOk());
    ASSERT_EQ (link (home().getChildFile ("elsewhere/Linked"), productFolder().getChildFile ("Linked")), 0);
    ASSERT_EQ (link (home().getChildFile ("elsewhere/Top.xml"), productFolder().getChildFile ("Top.xml")), 0);

    // Inside a legacy folder: links back up the tree, into the new preset folder itself, to a
    // folder of other files and to a file the user can read that is no preset of theirs.
    write (productFolder().getChildFile ("Dev/One.xml"), "one");
    write (home().getChildFile ("private/keys.txt"), "secret");
    // The preset folder has to exist before the link to it is made, so that the link really leads
    // somewhere.
    ASSERT_TRUE (presetsRoot().createDirectory().wasOk());
    // The relative target is resolved from Dev, so Up leads to the product folder, which contains
    // Dev again. A copy that followed it would go round in circles.
    ASSERT_EQ (symlink ("..", productFolder().getChildFile ("Dev/Up").getFullPathName().toRawUTF8()), 0);
    // Following this one would copy the preset folder into itself while it is being filled.
    ASSERT_EQ (link (presetsRoot(), productFolder().getChildFile ("Dev/Into")), 0);
    ASSERT_EQ (link (home().getChildFile ("private"), productFolder().getChildFile ("Dev/Private")), 0);
    ASSERT_EQ (link (home().getChildFile ("private/keys.txt"), productFolder().getChildFile ("Dev/Planted.xml")), 0);
    // Linked is itself a link, so this one really lands in elsewhere/Linked. It shows that
    // following the outer link does not extend to links found inside it.
    ASSERT_EQ (link (home().getChildFile ("private/keys.txt"), productFolder().getChildFile ("Linked/Deep.xml")), 0);

    makeStore();

    // Every entry, folders and links included: a skipped link leaves no empty folder behind.
    juce::StringArray entries;

    // Links that were copied as links would be listed with their mark and fail the comparison.
    // Dev/Up, Dev/Into and Dev/Private must not appear as empty folders either.
    for (const auto& entry :
         presetsRoot().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries.add (entry.getRelativePathFrom (presetsRoot()) + (entry.isSymbolicLink() ? " (link)" : ""));

    entries.sort (false);
    EXPECT_EQ (entries,
               juce::StringArray ({".migrated_v1", "Dev", "Dev/One.xml", "Linked", "Linked/One.xml", "Top.xml"}));
    // Top.xml arrives as a regular file with the content of the link's target.
    EXPECT_EQ (presetsRoot().getChildFile ("Top.xml").loadFileAsString(), "top");
}

TEST_F (LegacyMigration, NamesThatJuceReadsAsPathsAreNotCopied)
{
    // "~" alone would be read as the home folder, "~name" as another user's.
    // Built from whole paths, since getChildFile ("~") is exactly what goes wrong.
    write (productFolder().getChildFile ("Dev/One.xml"), "one");
    write (juce::File (productFolder().getFullPathName() + "/Dev/~/planted.xml"), "planted");
    write (juce::File (productFolder().getFullPathName() + "/~/top.xml"), "top");

    makeStore();

    // These are the places the files would end up in if the copy joined "~" to its target with
    // getChildFile.
    EXPECT_FALSE (home().getChildFile ("planted.xml").exists());
    EXPECT_FALSE (home().getChildFile ("top.xml").exists());
    // The ordinary file beside them is still copied, so an odd name does not stop the migration.
    EXPECT_EQ (filesBelow (presetsRoot()), juce::StringArray ({".migrated_v1", "Dev/One.xml"}));
}

using FactoryInstall = PresetStoreFixture;

TEST_F (FactoryInstall, CopiesEachDeveloperFoldersPresetsOnly)
{
    // Just the XML files directly inside a developer folder belong to the set. The text file, the
    // deeper folder, the loose preset and the .gitkeep file at the top are each passed over.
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
    // The marker files must not show up as categories.
    EXPECT_EQ (store->getCategories(), juce::StringArray ({"Korvane Tests", "Other"}));
    EXPECT_EQ (marker (".factory_installed_v6").getSize(), 0);
}

TEST_F (FactoryInstall, KeepsTheUsersPresetsAndThoseOfEarlierSets)
{
    // Three presets are there before the install. Lead is in the new set as well and is replaced,
    // edits included; Mine and Retired are not in it and stay as they are.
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
    // The first case has a single earlier marker, the second has the markers of five sets at once.
    // None of them may count as the current set, and each has to be removed.
    const std::vector<juce::StringArray> cases{
        {".factory_installed_v3"},
        {".factory_installed_v1", ".factory_installed_v2", ".factory_installed_v3", ".factory_installed_v4",
         ".factory_installed_v5"},
    };

    for (const auto& earlier : cases)
    {
        SCOPED_TRACE (earlier.joinIntoString (" "));
        // This clears the markers and presets of the case before, so the install really runs
        // again.
        productFolder().deleteRecursively();
        write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");

        for (const auto& name : earlier)
            write (marker (name), "");

        makeStore();

        for (const auto& name : earlier)
            EXPECT_FALSE (marker (name).exists()) << name;

        EXPECT_TRUE (marker (".factory_installed_v6").existsAsFile());
        // The preset itself shows that the install ran and that the markers were not merely
        // exchanged.
        EXPECT_TRUE (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").existsAsFile());
    }
}

TEST_F (FactoryInstall, AMissingFactoryFolderIsTriedAgainNextTime)
{
    makeStore();
    // With no factory folder to copy from the marker must not be written, or the presets would
    // stay away even after the folder appears.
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
    // The user deletes a factory preset. Opening the store again must not bring it back.
    ASSERT_TRUE (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").deleteFile());

    write (factoryFolder().getChildFile ("Korvane Tests/New.xml"), "factory new");
    auto store = makeStore();
    // An empty list shows both effects of the marker: Lead stays deleted, and New, added to the
    // set under the same marker, is not installed.
    EXPECT_TRUE (store->getPresetsInCategory ("Korvane Tests").isEmpty());
}

TEST_F (FactoryInstall, FollowsMigrationIntoTheSameDeveloperFolder)
{
    // Old exists just in the legacy folder, while Lead exists in both sources with different
    // content, which reveals the order of the two steps.
    write (productFolder().getChildFile ("Korvane Tests/Old.xml"), "legacy");
    write (productFolder().getChildFile ("Korvane Tests/Lead.xml"), "legacy lead");
    write (factoryFolder().getChildFile ("Korvane Tests/Lead.xml"), "factory lead");

    auto store = makeStore();

    EXPECT_EQ (store->getPresetsInCategory ("Korvane Tests"), juce::StringArray ({"Lead", "Old"}));
    // Migration replaces files of the same name, so if it ran after the factory install, Lead
    // would hold the legacy content here.
    EXPECT_EQ (presetsRoot().getChildFile ("Korvane Tests/Lead.xml").loadFileAsString(), "factory lead");
}
} // namespace
