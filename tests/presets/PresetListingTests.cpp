/*
 * Checks which folders and files the store lists, and that a listed name leads back to exactly the
 * file it came from. Tests lay out files under presetsRoot(), partly by hand with names savePreset
 * would not produce, then go through getCategories, getPresetsInCategory, loadPreset and
 * deletePreset. Two rules meet here: saving sanitizes names, while loading and deleting take them
 * literally, so a literal name must neither slip to its sanitized neighbour nor lead out of the
 * preset folder. Many files carry their own path as preset name, which shows which file was really
 * read.
 */
#include "PresetStoreFixture.h"

#include <vector>

namespace
{
using PresetListing = PresetStoreFixture;

// Capitals have lower codes than small letters, so "Zeta" comes before "alpha"; a sort that
// ignores case would fail here. "One" in the second list comes from the first loop.
TEST_F (PresetListing, DevelopersAndPresetsSortByCharacterCode)
{
    auto store = makeStore();

    for (auto* developer : {"Zeta", "alpha", "Beta"})
        ASSERT_TRUE (store->savePreset (presetNamed (developer, "One")));

    for (auto* name : {"pad", "Lead", "Bass", "arp"})
        ASSERT_TRUE (store->savePreset (presetNamed ("Beta", name)));

    EXPECT_EQ (store->getCategories(), juce::StringArray ({"Beta", "Zeta", "alpha"}));
    EXPECT_EQ (store->getPresetsInCategory ("Beta"), juce::StringArray ({"Bass", "Lead", "One", "arp", "pad"}));
}

TEST_F (PresetListing, OnlyFoldersAreDevelopersAndOnlyXmlFilesArePresets)
{
    auto store = makeStore();
    // Makes the store write its favourites file into the same folder, where it must not be listed
    // as a developer any more than loose.xml.
    store->setFavorite ("Dev", "Lead", true);
    write (presetsRoot().getChildFile ("loose.xml"), "<KorvanePreset/>");
    write (presetsRoot().getChildFile ("Dev/Lead.xml"), "<KorvanePreset/>");
    write (presetsRoot().getChildFile ("Dev/readme.txt"), "notes");
    // Listing goes one level deep: neither "Nested" nor "Deep" may turn up among the presets of
    // "Dev".
    write (presetsRoot().getChildFile ("Dev/Nested/Deep.xml"), "<KorvanePreset/>");
    write (presetsRoot().getChildFile (".hidden/Secret.xml"), "<KorvanePreset/>");

    EXPECT_EQ (store->getCategories(), juce::StringArray ({".hidden", "Dev"}));
    EXPECT_EQ (store->getPresetsInCategory ("Dev"), juce::StringArray ("Lead"));
    EXPECT_EQ (store->getPresetsInCategory (".hidden"), juce::StringArray ("Secret"));
    EXPECT_TRUE (store->getPresetsInCategory ("Nobody").isEmpty());
}

// Folders and files brought in by hand, by migration or by the factory set need not carry
// sanitized names. Each of them sits beside the file its sanitized name would lead to.
struct HandMadeEntry
{
    const char* folder;
    const char* file;
};

// Rows come in rival groups: A&B/Pad.v2.xml would sanitize to A_B/Pad_v2.xml, which is also
// present. "...xml" is the extreme case, as its name without extension is ".." and sanitizes to
// "untitled", the row after it.
const HandMadeEntry kHandMadeEntries[] = {
    {"A&B", "Pad.v2.xml"}, {"A_B", "Pad_v2.xml"}, {"A&B", "Pad_v2.xml"}, {"Dev", "x.y.z.xml"},    {"Dev", "x_y_z.xml"},
    {" abc", " lead.xml"}, {"abc", "lead.xml"},   {"Dev", "...xml"},     {"Dev", "untitled.xml"},
};

TEST_F (PresetListing, EveryListedPresetLoadsAndDeletesItsOwnFile)
{
    for (const auto& entry : kHandMadeEntries)
    {
        const auto file = presetsRoot().getChildFile (entry.folder).getChildFile (entry.file);
        // The full path serves as the preset name, so a load that picked a neighbouring file is
        // recognised by the name it returns.
        writePresetNamed (file, file.getFullPathName());
    }

    auto store = makeStore();
    int listed = 0;

    for (const auto& developer : store->getCategories())
    {
        for (const auto& name : store->getPresetsInCategory (developer))
        {
            SCOPED_TRACE ((developer + " / " + name).toStdString());
            const auto expected = presetsRoot().getChildFile (developer).getChildFile (name + ".xml");

            PresetManager::Preset loaded;
            ASSERT_TRUE (store->loadPreset (developer, name, loaded));
            EXPECT_EQ (loaded.name, expected.getFullPathName());
            ++listed;
        }
    }

    // Without this count, an entry missing from the listing would go unnoticed, as the loop above
    // visits just what is listed.
    EXPECT_EQ (listed, (int) std::size (kHandMadeEntries));

    for (const auto& entry : kHandMadeEntries)
    {
        const auto file = presetsRoot().getChildFile (entry.folder).getChildFile (entry.file);
        SCOPED_TRACE (file.getFullPathName().toStdString());
        ASSERT_TRUE (store->deletePreset (entry.folder, file.getFileNameWithoutExtension()));
        EXPECT_FALSE (file.exists());

        for (const auto& other : kHandMadeEntries)
        {
            const auto otherFile = presetsRoot().getChildFile (other.folder).getChildFile (other.file);

            // Both pointers lie in the same array, so the larger one is a later row, not yet
            // deleted. Rows before this one are already gone; those after it must outlive the
            // deletion, as A_B/Pad_v2.xml must when A&B/Pad.v2.xml goes.
            if (&other > &entry)
            {
                EXPECT_TRUE (otherFile.existsAsFile()) << otherFile.getFullPathName();
            }
        }
    }
}

TEST_F (PresetListing, DeletingADeveloperDeletesOnlyTheFolderShown)
{
    writePresetNamed (presetsRoot().getChildFile ("A&B/One.xml"), "hand");
    writePresetNamed (presetsRoot().getChildFile ("A_B/Two.xml"), "saved");
    auto store = makeStore();

    EXPECT_TRUE (store->deleteCategory ("A&B"));
    EXPECT_EQ (store->getCategories(), juce::StringArray ("A_B"));
    EXPECT_TRUE (presetsRoot().getChildFile ("A_B/Two.xml").existsAsFile());
}

// Falling back to the sanitized name when the literal file is missing would load or delete
// Pad_v2.xml, a different preset. The result of deletePreset is not checked here; what counts is
// that the neighbour is still there.
TEST_F (PresetListing, AStaleNameNeverReachesTheFileItsSanitizedFormNames)
{
    writePresetNamed (presetsRoot().getChildFile ("Dev/Pad.v2.xml"), "dotted");
    writePresetNamed (presetsRoot().getChildFile ("Dev/Pad_v2.xml"), "sanitized");
    auto store = makeStore();
    ASSERT_TRUE (store->getPresetsInCategory ("Dev").contains ("Pad.v2"));

    // The list still shows "Pad.v2" when its file goes.
    ASSERT_TRUE (presetsRoot().getChildFile ("Dev/Pad.v2.xml").deleteFile());

    PresetManager::Preset loaded;
    EXPECT_FALSE (store->loadPreset ("Dev", "Pad.v2", loaded));
    store->deletePreset ("Dev", "Pad.v2");
    EXPECT_TRUE (presetsRoot().getChildFile ("Dev/Pad_v2.xml").existsAsFile());
}

// For a preset, already being gone counts as success; for a category it counts as failure. A
// folder called Folder.xml answers to the preset name "Folder" but must be refused and kept.
TEST_F (PresetListing, DeletingAPresetThatIsGoneSucceedsAndAFolderIsNeverAPreset)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));
    ASSERT_TRUE (presetsRoot().getChildFile ("Dev/Folder.xml").createDirectory().wasOk());

    EXPECT_TRUE (store->deletePreset ("Dev", "Gone"));
    EXPECT_FALSE (store->deletePreset ("Dev", "Folder"));
    EXPECT_TRUE (presetsRoot().getChildFile ("Dev/Folder.xml").isDirectory());
    EXPECT_FALSE (store->deleteCategory ("Nobody"));

    store->setFavorite ("Dev", "Lead", true);
    EXPECT_TRUE (store->deletePreset ("Dev", "Lead"));
    EXPECT_TRUE (store->getPresetsInCategory ("Dev").isEmpty());
    EXPECT_TRUE (store->isFavorite ("Dev", "Lead")) << "deleting leaves the favourite key";

    EXPECT_TRUE (store->deleteCategory ("Dev"));
    EXPECT_TRUE (store->getCategories().isEmpty());
    EXPECT_TRUE (store->isFavorite ("Dev", "Lead"));
}

// Texts a caller might pass that JUCE would read as paths leading elsewhere.
const char* const kEscapingCategories[] = {"..", ".", "Dev/..", "../..", "~", "~/Library", "Dev\\..", ""};
// Joined as plain paths below "Dev", "../Victim" would reach Victim.xml in the preset folder
// itself and "../../Victim" the one in its parent; both are among the victims set up below.
const char* const kEscapingNames[] = {"../Victim", "../../Victim", "../../../Victim", "~/Victim", "/Victim", ""};

TEST_F (PresetListing, NoCategoryOrNameAddressesAnythingOutsideThePresetFolder)
{
    // Victims wherever an escaping text could lead.
    const juce::File victims[] = {presetsRoot().getChildFile ("Victim.xml"),
                                  presetsRoot().getParentDirectory().getChildFile ("Victim.xml"),
                                  productFolder().getChildFile ("Victim.xml"), home().getChildFile ("Victim.xml"),
                                  home().getChildFile ("Library/Victim.xml")};

    for (const auto& victim : victims)
        writePresetNamed (victim, victim.getFullPathName());

    writePresetNamed (presetsRoot().getChildFile ("Dev/Keep.xml"), "keep");
    auto store = makeStore();

    // deletePreset has to return false here, unlike for a preset that is merely gone, so the
    // caller can tell a refusal from a finished deletion. presetFile still gives a path for such
    // texts, but one below the preset folder.
    const auto expectNothingReached = [&store] (const juce::String& category, const juce::String& name)
    {
        SCOPED_TRACE ((category + " | " + name).toStdString());

        PresetManager::Preset loaded;
        EXPECT_FALSE (store->loadPreset (category, name, loaded));
        EXPECT_FALSE (store->deletePreset (category, name));

        const auto target = store->presetFile (category, name);
        EXPECT_TRUE (target.isAChildOf (presetsRoot())) << target.getFullPathName();

        store->setFavorite (category, name, true);
        EXPECT_TRUE (store->getAllFavorites().isEmpty());
        // Clears the key again, so that a favourite wrongly accepted for one text does not make
        // the checks for the following texts fail too.
        store->setFavorite (category, name, false);
    };

    // Absolute paths too, all inside the temporary home should anything go wrong.
    juce::StringArray categories (kEscapingCategories, (int) std::size (kEscapingCategories));
    categories.add (home().getFullPathName());
    categories.add (home().getChildFile ("Library").getFullPathName());

    for (const auto& category : categories)
    {
        expectNothingReached (category, "Victim");
        expectNothingReached (category, "Keep");
        EXPECT_TRUE (store->getPresetsInCategory (category).isEmpty()) << category;
        EXPECT_FALSE (store->deleteCategory (category)) << category;
    }

    for (const auto* name : kEscapingNames)
        expectNothingReached ("Dev", name);

    expectNothingReached ("Dev", home().getChildFile ("Victim").getFullPathName());

    // Checked on disk as well, because a deletion could report failure and still have removed
    // something.
    for (const auto& victim : victims)
        EXPECT_TRUE (victim.existsAsFile()) << victim.getFullPathName();

    EXPECT_TRUE (presetsRoot().getChildFile ("Dev/Keep.xml").existsAsFile());
}

TEST_F (PresetListing, SavingWithEscapingNamesStaysInsideThePresetFolder)
{
    auto store = makeStore();
    std::vector<PresetManager::Preset> escaping;

    for (const auto* category : kEscapingCategories)
        escaping.push_back (presetNamed (category, "Victim"));

    for (const auto* name : kEscapingNames)
        escaping.push_back (presetNamed ("Dev", name));

    for (const auto& preset : escaping)
    {
        SCOPED_TRACE ((preset.category + " | " + preset.name).toStdString());

        // Saving refuses an empty category or name, so these rows have no file to look for.
        if (preset.category.isEmpty() || preset.name.isEmpty())
            continue;

        // Saving accepts texts that loading refuses, because it sanitizes them first. Several can
        // share a file: "../Victim" and "~/Victim" both become "Victim", and the later save
        // replaces the earlier.
        ASSERT_TRUE (store->savePreset (preset));
        EXPECT_TRUE (store->presetFile (preset.category, preset.name).existsAsFile());
    }

    // Searches the whole product folder, so a preset written beside the preset folder instead of
    // inside it is found.
    for (const auto& file : productFolder().findChildFiles (juce::File::findFiles, true, "*.xml"))
        EXPECT_TRUE (file.isAChildOf (presetsRoot())) << file.getFullPathName();

    // Each saved preset is listed and loads back under the name it was saved with.
    for (const auto& developer : store->getCategories())
    {
        for (const auto& name : store->getPresetsInCategory (developer))
        {
            PresetManager::Preset loaded;
            EXPECT_TRUE (store->loadPreset (developer, name, loaded)) << developer << " / " << name;
        }
    }
}
} // namespace
