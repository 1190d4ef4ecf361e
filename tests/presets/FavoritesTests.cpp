/*
 * Checks how favourites are kept in favorites.xml and what the store makes of a file it did not
 * write itself. A test typically marks favourites through a store or writes the file by hand,
 * opens a store on it, and then looks at two views: the elements in the file and the favourites
 * the store lists. The two can differ, because a key stays in the file when its preset is gone. A
 * file that cannot be read counts as no favourites and is put aside at the next change.
 */
#include "PresetStoreFixture.h"
#include "support/Bytes.h"

#include <string>
#include <vector>

namespace
{
using Favorites = PresetStoreFixture;

juce::File favoritesFile()
{
    return PresetStoreFixture::presetsRoot().getChildFile ("favorites.xml");
}

/** The "F" elements of the favourites file as "cat|name", in file order. */
juce::StringArray storedFavorites()
{
    juce::StringArray entries;
    // The tag is put in front, as in F:Dev|Lead, so an element under another tag shows up in a
    // comparison. A missing or unparsable file gives an empty list.
    const auto xml = juce::XmlDocument::parse (favoritesFile());

    if (xml != nullptr)
        for (auto* entry : xml->getChildIterator())
            entries.add (entry->getTagName() + ":" + entry->getStringAttribute ("cat") + "|" +
                         entry->getStringAttribute ("name"));

    return entries;
}

// The favourites the store offers, as "category|name" in its own order. Keys whose preset file is
// missing do not appear here, although isFavorite still answers true for them.
juce::StringArray listed (const PresetManager& store)
{
    juce::StringArray entries;

    for (const auto& entry : store.getAllFavorites())
        entries.add (entry.category + "|" + entry.name);

    return entries;
}

TEST_F (Favorites, SurviveANewStoreInTheirFileForm)
{
    {
        // This store is gone before the file is read, so the checks below see what reached the
        // disk and not what was in memory.
        auto store = makeStore();
        ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));
        ASSERT_TRUE (store->savePreset (presetNamed ("Beta", "Pad")));
        store->setFavorite ("Dev", "Lead", true);
        store->setFavorite ("Beta", "Pad", true);
    }

    const auto xml = juce::XmlDocument::parse (favoritesFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KorvaneFavorites");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    ASSERT_NE (xml->getFirstChildElement(), nullptr);
    // The order of the attributes is part of the file form: cat comes first, then name.
    EXPECT_EQ (xml->getFirstChildElement()->getAttributeName (0), "cat");
    EXPECT_EQ (xml->getFirstChildElement()->getAttributeName (1), "name");
    EXPECT_EQ (storedFavorites(), juce::StringArray ({"F:Dev|Lead", "F:Beta|Pad"}));

    auto reopened = makeStore();
    EXPECT_TRUE (reopened->isFavorite ("Dev", "Lead"));
    EXPECT_TRUE (reopened->isFavorite ("Beta", "Pad"));
    EXPECT_FALSE (reopened->isFavorite ("dev", "Lead")) << "keys compare case-sensitively";
    EXPECT_EQ (listed (*reopened), juce::StringArray ({"Dev|Lead", "Beta|Pad"}));
}

TEST_F (Favorites, MarkingTwiceKeepsOneKeyAndUnmarkingRemovesHandMadeDuplicates)
{
    auto store = makeStore();
    store->setFavorite ("Dev", "Lead", true);
    store->setFavorite ("Dev", "Lead", true);
    EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|Lead"));

    // The store itself does not write a key twice, so the duplicate has to be put in the file
    // behind its back and read in again with loadFavorites.
    write (favoritesFile(), "<KorvaneFavorites version=\"1\"><F cat=\"Dev\" name=\"Lead\"/>"
                            "<F cat=\"Dev\" name=\"Lead\"/><F cat=\"Dev\" name=\"Pad\"/></KorvaneFavorites>");
    store->loadFavorites();
    // Pad is marked already, so this adds no key, and the duplicate Lead entries also survive the
    // save.
    store->setFavorite ("Dev", "Pad", true);
    EXPECT_EQ (storedFavorites(), juce::StringArray ({"F:Dev|Lead", "F:Dev|Lead", "F:Dev|Pad"}));

    // Unmarking has to remove both copies. If one stayed behind, the preset would still be a
    // favourite.
    store->setFavorite ("Dev", "Lead", false);
    EXPECT_FALSE (store->isFavorite ("Dev", "Lead"));
    EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|Pad"));
}

TEST_F (Favorites, EntriesWithAnEmptyPartOrAnotherTagAreDropped)
{
    // Of the four entries one has an empty category, one has no name and one has the tag G. That
    // leaves Dev|Pad as the one to be kept.
    write (favoritesFile(), "<KorvaneFavorites version=\"1\"><F cat=\"\" name=\"Lead\"/><F cat=\"Dev\"/>"
                            "<G cat=\"Dev\" name=\"Other\"/><F cat=\"Dev\" name=\"Pad\"/></KorvaneFavorites>");
    auto store = makeStore();

    EXPECT_FALSE (store->isFavorite ("", "Lead"));
    EXPECT_FALSE (store->isFavorite ("Dev", ""));
    EXPECT_FALSE (store->isFavorite ("Dev", "Other"));
    EXPECT_TRUE (store->isFavorite ("Dev", "Pad"));

    // Pad is marked already, yet the file is written again, and the three dropped entries are then
    // gone from it.
    store->setFavorite ("Dev", "Pad", true);
    EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|Pad"));
}

TEST_F (Favorites, KeysWithoutTheirFileAreKeptButNotListed)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Pad")));
    store->setFavorite ("Dev", "Lead", true);
    store->setFavorite ("Dev", "Pad", true);
    store->setFavorite ("Gone", "Never", true);

    // Deleting a preset leaves its key alone: Dev|Lead stays in the file but leaves the list. The
    // key Gone|Never was accepted without there being a preset of that name.
    ASSERT_TRUE (store->deletePreset ("Dev", "Lead"));
    EXPECT_EQ (listed (*store), juce::StringArray ("Dev|Pad"));
    EXPECT_TRUE (store->isFavorite ("Dev", "Lead"));
    EXPECT_EQ (storedFavorites(), juce::StringArray ({"F:Dev|Lead", "F:Dev|Pad", "F:Gone|Never"}));

    // Once the file is back the old key applies again, in its old place before Pad, without being
    // marked anew.
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));
    EXPECT_EQ (listed (*store), juce::StringArray ({"Dev|Lead", "Dev|Pad"}));
}

TEST_F (Favorites, AListedFavoriteIsTheFileThatLoads)
{
    // Hand-made names are favourites under their own names, as the browser shows them.
    writePresetNamed (presetsRoot().getChildFile ("A&B/Pad.v2.xml"), "hand");
    writePresetNamed (presetsRoot().getChildFile ("A_B/Pad_v2.xml"), "saved");
    // A key whose text leads out of the preset folder, to a file that is there.
    writePresetNamed (presetsRoot().getParentDirectory().getChildFile ("Outside.xml"), "outside");
    // The key A&B|Pad_v2 names no existing file. It would reach A_B/Pad_v2.xml if names were
    // sanitized before the lookup, and the ".." key would reach Outside.xml. Just the key that
    // matches a file name inside the preset folder exactly may be listed.
    write (favoritesFile(), "<KorvaneFavorites version=\"1\"><F cat=\"..\" name=\"Outside\"/>"
                            "<F cat=\"A&amp;B\" name=\"Pad.v2\"/><F cat=\"A&amp;B\" name=\"Pad_v2\"/>"
                            "</KorvaneFavorites>");
    auto store = makeStore();

    EXPECT_EQ (listed (*store), juce::StringArray ("A&B|Pad.v2"));

    for (const auto& entry : store->getAllFavorites())
    {
        PresetManager::Preset loaded;
        ASSERT_TRUE (store->loadPreset (entry.category, entry.name, loaded));
        // The text tells the files apart: "hand" shows that A&B/Pad.v2.xml was loaded and not its
        // sanitized neighbour A_B/Pad_v2.xml.
        EXPECT_EQ (loaded.name, "hand");
    }
}

TEST_F (Favorites, WithoutAFileThereAreNone)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "Lead")));

    EXPECT_FALSE (favoritesFile().exists());
    EXPECT_TRUE (store->getAllFavorites().isEmpty());
    EXPECT_FALSE (store->isFavorite ("Dev", "Lead"));
}

TEST_F (Favorites, AFileThatIsNotUtf8GivesNoneAndIsKeptByteForByte)
{
    const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneFavorites version=\"1\">\n"
                             "  <F cat=\"Dev\" name=\"Lead\"/>\n  <F cat=\"Dev\" name=\"Pad\"/>\n</KorvaneFavorites>\n";
    auto strayLead = good;
    // In UTF-8 the byte F0 starts a four-byte character, but here the letter P follows it. The
    // other case ends in E2 80, the first two bytes of a three-byte character.
    strayLead.insert (strayLead.find ("Pad"), "\xf0");

    for (const auto& bytes : {good + "\xe2\x80", strayLead})
    {
        // Each case starts from nothing, or the file kept by the case before would be counted
        // below.
        productFolder().deleteRecursively();
        writeBytes (favoritesFile(), bytes.data(), bytes.size());

        auto store = makeStore();
        EXPECT_FALSE (store->isFavorite ("Dev", "Lead"));

        store->setFavorite ("Dev", "Bass", true);
        EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|Bass"));

        const auto kept = presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml");
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock keptBytes;
        // The comparison is on raw bytes, since reading the file as text could change the broken
        // sequence.
        ASSERT_TRUE (kept.getFirst().loadFileAsData (keptBytes));
        EXPECT_EQ (bytesIn (keptBytes), bytes);
    }
}

TEST_F (Favorites, NameAfterTheFirstTabKeepsFurtherTabs)
{
    auto store = makeStore();
    // The name contains a tab itself, and the part after it must still be there when the file is
    // read back.
    store->setFavorite ("Dev", "Lead\tTwo", true);

    auto reopened = makeStore();
    EXPECT_TRUE (reopened->isFavorite ("Dev", "Lead\tTwo"));
}

// One content for favorites.xml that yields no favourites. keptAside tells whether that content
// must be found in a separate file after the next change.
struct UnreadableCase
{
    const char* description;
    juce::String content;
    bool keptAside;
};

TEST_F (Favorites, AnUnreadableFileGivesNoFavoritesAndIsKeptWhenReplaced)
{
    const juce::String good =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneFavorites version=\"1\">\n"
        "  <F cat=\"Dev\" name=\"Lead\"/>\n  <F cat=\"Dev\" name=\"Pad\"/>\n</KorvaneFavorites>\n";
    // Cutting 30 characters takes the closing tag and leaves the second entry ending in nam; the
    // whole Lead entry before it must not be used either. The second case looks for version="1">
    // with its bracket, so it passes over the version in the XML declaration and ends the text at
    // versi. An empty file holds nothing worth keeping, hence false.
    const std::vector<UnreadableCase> cases{
        {"truncated", good.substring (0, good.length() - 30), true},
        {"cut inside the root's start tag", good.substring (0, good.indexOf ("version=\"1\">") + 5), true},
        {"rubbish", "\x01\x02 not xml at all", true},
        {"another kind of document", "<KorvanePreset name=\"Lead\"/>", true},
        {"root in other letter case", "<korvanefavorites><F cat=\"Dev\" name=\"Lead\"/></korvanefavorites>", true},
        {"empty", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        productFolder().deleteRecursively();
        write (favoritesFile(), c.content);

        auto store = makeStore();
        EXPECT_TRUE (store->getAllFavorites().isEmpty());
        EXPECT_FALSE (store->isFavorite ("Dev", "Lead"));
        EXPECT_EQ (favoritesFile().loadFileAsString(), c.content) << "opening a store writes nothing";

        store->setFavorite ("Dev", "Bass", true);
        EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|Bass"));

        const auto kept = presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml");

        if (c.keptAside)
        {
            ASSERT_EQ (kept.size(), 1);
            EXPECT_EQ (kept.getFirst().loadFileAsString(), c.content);
        }
        else
        {
            EXPECT_TRUE (kept.isEmpty());
        }

        // The next change replaces our own file and keeps nothing more aside.
        store->setFavorite ("Dev", "Bass", false);
        EXPECT_EQ (presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml").size(),
                   kept.size());
    }
}

TEST_F (Favorites, AFileCutShortAnywhereIsKeptWhole)
{
    {
        auto store = makeStore();
        for (auto* name : {"Lead", "Pad", "Bass", "Keys"})
            store->setFavorite ("Dev", name, true);
    }

    const auto whole = favoritesFile().loadFileAsString();

    // The first cut leaves just what stands before the root element, and the last one lacks only
    // the final bracket. Trailing white space is left out of the range, because a file cut there
    // is still complete.
    for (int length = whole.indexOf ("<KorvaneFavorites"); length < whole.trimEnd().length(); ++length)
    {
        productFolder().deleteRecursively();
        // The folder was emptied just before, so the one kept file found below belongs to this
        // cut.
        write (favoritesFile(), whole.substring (0, length));

        auto store = makeStore();
        store->setFavorite ("Dev", "New", true);

        SCOPED_TRACE ("cut after " + juce::String (length) + " characters");
        EXPECT_EQ (storedFavorites(), juce::StringArray ("F:Dev|New"));

        const auto kept = presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (kept.getFirst().loadFileAsString(), whole.substring (0, length));
    }
}

TEST_F (Favorites, EachUnreadableFileIsKeptUnderItsOwnName)
{
    for (const auto* content : {"<broken", "<also broken"})
    {
        // The second round overwrites the favourites file saved in the first round, but the
        // content kept aside then must survive.
        write (favoritesFile(), content);
        makeStore()->setFavorite ("Dev", "Lead", true);
    }

    juce::StringArray kept;
    for (const auto& file : presetsRoot().findChildFiles (juce::File::findFiles, false, "favorites.unreadable*.xml"))
        kept.add (file.loadFileAsString());
    // The search returns the files in no fixed order, so the contents are sorted before they are
    // compared.
    kept.sort (false);

    EXPECT_EQ (kept, juce::StringArray ({"<also broken", "<broken"}));
}
} // namespace
