/*
 * Checks how PresetManager turns names into file names, writes a preset as XML and reads it back.
 * A test either saves and loads through the store, or puts text of its own under presetsRoot() and
 * loads that, so the reader is also tried on input the writer does not produce. fullPreset()
 * serves both as a preset to save and as the prefilled target of a load, where its values expose
 * whatever the reader fails to overwrite. A successful load replaces the fields compared here,
 * while a failed one has to leave the given preset as it was.
 */
#include "PresetStoreFixture.h"
#include "support/Bytes.h"

#include <string>
#include <vector>

namespace
{
struct SanitizeCase
{
    const char* name;
    const char* text;
    const char* expected;
};

// Characters a file name may not hold become '_' inside a name but vanish at its start:
// "My.Preset" gives "My_Preset", while "..hidden" gives "hidden". When nothing usable remains the
// result is "untitled", so "-_-" falls back although "%(x)-_" keeps its trailing '-' and '_'.
// Different names can thus end in one form, which the file tests below build on.
const SanitizeCase kSanitizeCases[] = {
    {"ColonAndSlash", "Pad: Bright/2", "Pad_ Bright_2"},
    {"LeadingDots", "..hidden", "hidden"},
    {"BlankBeforeUnderscore", " _ abc", " abc"}, // trimmed before the underscore goes, so the blank leads
    {"OnlyPunctuation", "-_-", "untitled"},
    {"Empty", "", "untitled"},
    {"OnlyBlanks", "   ", "untitled"},
    {"KeptSymbols", "%(x)-_", "%(x)-_"},
    {"Dot", "My.Preset", "My_Preset"},
    {"Ampersand", "A&B", "A_B"},
    {"VersionDot", "Pad.v2", "Pad_v2"},
    {"ParentFolders", "../../etc", "etc"},
    {"Tilde", "~root", "root"},
    {"Tab", "a\tb", "a_b"},
    {"OuterBlanks", "  Lead (30%)  ", "Lead (30%)"},
    {"Backslash", "back\\slash", "back_slash"},
};

class Sanitize : public ::testing::TestWithParam<SanitizeCase>
{
};

TEST_P (Sanitize, GivesTheFileSystemForm)
{
    EXPECT_EQ (PresetManager::sanitize (GetParam().text), juce::String (GetParam().expected));
}

// googletest takes only letters, digits and underscores in a parameter name and needs the names to
// be unique, so a new row cannot carry free text here as the description fields further down do.
INSTANTIATE_TEST_SUITE_P (PresetStore, Sanitize, ::testing::ValuesIn (kSanitizeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Keeps the order in which the attributes stand in the element, so comparing the result with a
// literal list catches a moved or additional attribute as well as a lost one.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

juce::StringArray childTags (const juce::XmlElement& element)
{
    juce::StringArray tags;

    for (auto* child : element.getChildIterator())
        tags.add (child->getTagName());

    return tags;
}

// The values differ from what a file without attributes loads (intensity 0.3, zero sizes and
// colour, empty lists), so a dropped field shows up in a comparison. The blank, brackets and
// percent sign in the name survive sanitizing, which lets the tests find the file by the same
// text.
PresetManager::Preset fullPreset()
{
    PresetManager::Preset preset;
    preset.name = "Glass Keys (45%)";
    preset.category = "Korvane Tests";
    preset.pluginPath = "/Library/Audio/Plug-Ins/VST3/KorvaneTestInstrument.vst3";
    preset.intensity = 0.45f;
    preset.lockedParams = {0, 2, 7};
    preset.synthStateBase64 = "VkMyIQAAAAA=";
    preset.windowWidth = 1280;
    preset.windowHeight = 720;
    // The colour has its top bit set and does not fit a positive int, so the cast keeps the 32
    // bits and the number turns negative.
    preset.customColor = (int) 0xff2a1742u;
    preset.parameterGroups = {{"Filter", "Main", "Filter Cutoff"}, {"Amp", "", "Amp Attack"}};
    return preset;
}

using PresetFile = PresetStoreFixture;

TEST_F (PresetFile, RoundTripKeepsEveryField)
{
    auto store = makeStore();
    const auto saved = fullPreset();
    ASSERT_TRUE (store->savePreset (saved));

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Korvane Tests", "Glass Keys (45%)", loaded));

    EXPECT_EQ (loaded.name, saved.name);
    EXPECT_EQ (loaded.category, saved.category);
    EXPECT_EQ (loaded.pluginPath, saved.pluginPath);
    // Compared exactly, without a tolerance: the text in the file must carry enough digits for
    // 0.45f to come back as the same float.
    EXPECT_EQ (loaded.intensity, saved.intensity);
    EXPECT_EQ (loaded.lockedParams, saved.lockedParams);
    EXPECT_EQ (loaded.synthStateBase64, saved.synthStateBase64);
    EXPECT_EQ (loaded.windowWidth, saved.windowWidth);
    EXPECT_EQ (loaded.windowHeight, saved.windowHeight);
    EXPECT_EQ (loaded.customColor, saved.customColor);
    EXPECT_EQ (loaded.parameterGroups, saved.parameterGroups);
}

struct WrittenFormCase
{
    const char* description;
    PresetManager::Preset preset;
    juce::StringArray attributes;
    juce::StringArray children;
};

// State, window size, colour and grouping are left out when unset, but pluginPath and LockedParams
// are written even when empty. The last check in the loop depends on that, since it uses the
// LockedParams element without testing for null; for the plain preset it expects an element with
// no children.
TEST_F (PresetFile, WritesItsAttributesAndChildrenInOrder)
{
    const std::vector<WrittenFormCase> cases{
        {"every field set",
         fullPreset(),
         {"version", "name", "category", "intensity", "pluginPath", "synthStateBase64", "windowWidth", "windowHeight",
          "customColor"},
         {"LockedParams", "ParameterGroups"}},
        {"defaults: no state, size, colour or grouping",
         presetNamed ("Dev", "Plain"),
         {"version", "name", "category", "intensity", "pluginPath"},
         {"LockedParams"}},
    };

    auto store = makeStore();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ASSERT_TRUE (store->savePreset (c.preset));

        // Parsed directly rather than through loadPreset, so that a mistake made alike in writing
        // and reading cannot cancel itself out.
        const auto xml = juce::XmlDocument::parse (store->presetFile (c.preset.category, c.preset.name));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "KorvanePreset");
        EXPECT_EQ (attributeNames (*xml), c.attributes);
        EXPECT_EQ (childTags (*xml), c.children);
        EXPECT_EQ (xml->getStringAttribute ("version"), "1");
        EXPECT_EQ (xml->getStringAttribute ("pluginPath"), c.preset.pluginPath);
        EXPECT_EQ (xml->getChildByName ("LockedParams")->getNumChildElements(), (int) c.preset.lockedParams.size());
    }
}

TEST_F (PresetFile, WritesColourAsSignedBitsAndLocksAndGroupsAsElements)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (fullPreset()));

    const auto xml = juce::XmlDocument::parse (store->presetFile ("Korvane Tests", "Glass Keys (45%)"));
    ASSERT_NE (xml, nullptr);
    // 0xff2a1742 is 4280948546 unsigned; less 2^32 (4294967296) that is -14018750, the signed
    // value of the same bits.
    EXPECT_EQ (xml->getStringAttribute ("customColor"), "-14018750");
    EXPECT_EQ (xml->getStringAttribute ("windowWidth"), "1280");

    juce::StringArray indices;
    // Joins tag and index so that one comparison covers both, along with the order: the lock on 2
    // becomes "Param:2".
    for (auto* param : xml->getChildByName ("LockedParams")->getChildIterator())
        indices.add (param->getTagName() + ":" + param->getStringAttribute ("index"));
    EXPECT_EQ (indices, juce::StringArray ({"Param:0", "Param:2", "Param:7"}));

    auto* firstGroup = xml->getChildByName ("ParameterGroups")->getFirstChildElement();
    ASSERT_NE (firstGroup, nullptr);
    EXPECT_EQ (firstGroup->getTagName(), "PG");
    EXPECT_EQ (attributeNames (*firstGroup), juce::StringArray ({"g", "s", "p"}));
}

// A preset has two names here: the file's, which the listing returns and loadPreset takes, and the
// one in the name attribute, which keeps its dots. Code that wants to load the preset again must
// hold on to the listed "My_Preset", not to loaded.name.
TEST_F (PresetFile, NameWithDotsIsStoredSanitizedAndLoadsWithItsOwnName)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed ("Dev", "My.Preset")));

    const auto file = presetsRoot().getChildFile ("Dev/My_Preset.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (store->getPresetsInCategory ("Dev"), juce::StringArray ("My_Preset"));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "My.Preset");

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "My_Preset", loaded));
    EXPECT_EQ (loaded.name, "My.Preset");
    EXPECT_EQ (loaded.category, "Dev");
}

// "A.B" and "A/B" both lead to A_B.xml. The second save succeeds and replaces the first, so the
// file ends up with the name "A/B" and intensity 0.9, and the listing shows one entry.
TEST_F (PresetFile, NamesWithOneSanitizedFormShareOneFile)
{
    auto store = makeStore();
    auto first = presetNamed ("Dev", "A.B");
    first.intensity = 0.1f;
    auto second = presetNamed ("Dev", "A/B");
    second.intensity = 0.9f;

    ASSERT_TRUE (store->savePreset (first));
    ASSERT_TRUE (store->savePreset (second));

    EXPECT_EQ (store->getPresetsInCategory ("Dev"), juce::StringArray ("A_B"));

    PresetManager::Preset loaded;
    ASSERT_TRUE (store->loadPreset ("Dev", "A_B", loaded));
    EXPECT_EQ (loaded.name, "A/B");
    EXPECT_EQ (loaded.intensity, 0.9f);
}

TEST_F (PresetFile, RefusesAnEmptyNameOrCategory)
{
    auto store = makeStore();

    EXPECT_FALSE (store->savePreset (presetNamed ("Dev", "")));
    EXPECT_FALSE (store->savePreset (presetNamed ("", "Name")));
    // A refused save must not leave a folder behind either, because a folder alone would be listed
    // as a category.
    EXPECT_TRUE (store->getCategories().isEmpty());
}

// Sanitizing twice is not the same as sanitizing once: " _ abc" gives " abc", but a second pass
// would trim the outer blank and give "abc", another folder. Listing and loading therefore have to
// take the listed category as it is.
TEST_F (PresetFile, ABlankCategoryThatSanitizesWithALeadingBlankStillLoads)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (presetNamed (" _ abc", "Lead")));

    ASSERT_EQ (store->getCategories(), juce::StringArray (" abc"));
    EXPECT_EQ (store->getPresetsInCategory (" abc"), juce::StringArray ("Lead"));

    PresetManager::Preset loaded;
    EXPECT_TRUE (store->loadPreset (" abc", "Lead", loaded));
}

TEST_F (PresetFile, AFileWithoutAttributesLoadsEmptyStringsDefaultIntensityAndZeros)
{
    auto store = makeStore();
    write (presetsRoot().getChildFile ("Dev/Bare.xml"), "<KorvanePreset/>");

    // Starts from a filled preset, so the empty strings, zeros and 0.3 below must have been set by
    // the load. The category comes out empty too: it is read from the attribute, not taken from
    // the folder "Dev".
    auto loaded = fullPreset();
    ASSERT_TRUE (store->loadPreset ("Dev", "Bare", loaded));

    EXPECT_TRUE (loaded.name.isEmpty());
    EXPECT_TRUE (loaded.category.isEmpty());
    EXPECT_TRUE (loaded.pluginPath.isEmpty());
    EXPECT_TRUE (loaded.synthStateBase64.isEmpty());
    EXPECT_EQ (loaded.intensity, 0.3f);
    EXPECT_EQ (loaded.windowWidth, 0);
    EXPECT_EQ (loaded.windowHeight, 0);
    EXPECT_EQ (loaded.customColor, 0);
    EXPECT_TRUE (loaded.lockedParams.empty());
    EXPECT_TRUE (loaded.parameterGroups.empty());
}

struct LenientReadCase
{
    const char* description;
    const char* document;
    float intensity;
    std::vector<int> locks;
    // Each triple is in the order g, s, p, whatever the order of the attributes in the document.
    std::vector<PresetManager::GroupingTriple> groups;
};

// A missing intensity gives the default 0.3, while one that is present but unreadable gives 0.
// Infinite values go to the nearer end of 0 to 1, and so does 1e300, which is beyond the largest
// float (about 3.4e38); a finite 1.5 is left alone. Locks come out ascending, without duplicates
// and within 0 to 99999, so 12, -4, 99999, 100000, 2147483647, 5 becomes 5, 12, 99999.
TEST_F (PresetFile, ReadsOddValuesTheWayJuceParsesThem)
{
    const std::vector<LenientReadCase> cases{
        {"empty intensity reads as 0", "<KorvanePreset intensity=\"\"/>", 0.0f, {}, {}},
        {"intensity that is no number reads as 0", "<KorvanePreset intensity=\"loud\"/>", 0.0f, {}, {}},
        {"intensity nan reads as 0", "<KorvanePreset intensity=\"nan\"/>", 0.0f, {}, {}},
        {"intensity -NaN reads as 0", "<KorvanePreset intensity=\"-NaN\"/>", 0.0f, {}, {}},
        {"intensity inf reads as 1", "<KorvanePreset intensity=\"inf\"/>", 1.0f, {}, {}},
        {"intensity -inf reads as 0", "<KorvanePreset intensity=\"-inf\"/>", 0.0f, {}, {}},
        {"intensity beyond a float's range reads as 1", "<KorvanePreset intensity=\"1e300\"/>", 1.0f, {}, {}},
        {"finite intensity outside 0 to 1 stays as stored", "<KorvanePreset intensity=\"1.5\"/>", 1.5f, {}, {}},
        {"other children are skipped, a lock without index locks nothing, duplicates go",
         "<KorvanePreset><LockedParams><Param index=\"3\"/><Other index=\"9\"/><Param/><Param "
         "index=\"3\"/></LockedParams></KorvanePreset>",
         0.3f,
         {3},
         {}},
        {"locks no parameter can have go, the rest in order",
         "<KorvanePreset><LockedParams><Param index=\"12\"/><Param index=\"-4\"/><Param index=\"99999\"/>"
         "<Param index=\"100000\"/><Param index=\"2147483647\"/><Param index=\"5\"/></LockedParams></KorvanePreset>",
         0.3f,
         {5, 12, 99999},
         {}},
        {"a processing instruction followed by text is skipped",
         "<KorvanePreset intensity=\"0.5\"><?x?>text<LockedParams><Param index=\"2\"/></LockedParams></KorvanePreset>",
         0.5f,
         {2},
         {}},
        {"only the first lock list counts",
         "<KorvanePreset><LockedParams><Param index=\"1\"/></LockedParams><LockedParams><Param "
         "index=\"2\"/></LockedParams></KorvanePreset>",
         0.3f,
         {1},
         {}},
        {"missing grouping attributes are empty",
         "<KorvanePreset><ParameterGroups><PG g=\"Osc\"/><X g=\"no\"/><PG p=\"Cutoff\" "
         "s=\"Sub\"/></ParameterGroups></KorvanePreset>",
         0.3f,
         {},
         {{"Osc", "", ""}, {"", "Sub", "Cutoff"}}},
    };

    auto store = makeStore();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // All cases reuse one path, so each load must read the file afresh. A result kept from the
        // case before would show as a wrong value.
        write (presetsRoot().getChildFile ("Dev/Odd.xml"), c.document);

        auto loaded = fullPreset();
        ASSERT_TRUE (store->loadPreset ("Dev", "Odd", loaded));
        EXPECT_EQ (loaded.intensity, c.intensity);
        EXPECT_EQ (loaded.lockedParams, c.locks);
        EXPECT_EQ (loaded.parameterGroups, c.groups);
    }
}

struct BadFileCase
{
    const char* description;
    juce::MemoryBlock bytes;
};

// The size leaves out the terminating null, so the file holds just the characters of the text.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

TEST_F (PresetFile, BadFilesDoNotLoadAndStayAsTheyAre)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (fullPreset()));
    const auto good = store->presetFile ("Korvane Tests", "Glass Keys (45%)").loadFileAsString();

    const unsigned char binary[] = {0x00, 0xff, 0xfe, 0x3c, 0x00, 0x4b, 0x80, 0x81};
    auto withBytes = [&good] (const std::string& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); };
    // Held as std::string because the next step makes the text invalid UTF-8, and the bytes must
    // reach the file unchanged.
    auto strayLead = std::string (good.toRawUTF8());
    // 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF after it, but here the
    // blank of "Glass Keys" (0x20) follows. The markup around it stays intact, so the encoding
    // alone has to make the load fail.
    strayLead.insert (strayLead.find ("Glass") + 5, "\xc3");
    const std::vector<BadFileCase> cases{
        {"empty file", {}},
        {"truncated in the middle", bytesOf (good.substring (0, good.length() / 2))},
        {"truncated after the root's start tag", bytesOf (good.upToFirstOccurrenceOf (">", true, false))},
        {"binary rubbish", {binary, sizeof (binary)}},
        {"plain text", bytesOf ("not a preset at all")},
        {"another kind of document", bytesOf ("<KorvaneFavorites version=\"1\"/>")},
        {"root in other letter case", bytesOf ("<korvanepreset name=\"x\"/>")},
        {"unclosed attribute", bytesOf ("<KorvanePreset name=\"x/>")},
        {"ending inside a multi-byte sequence", withBytes (std::string (good.toRawUTF8()) + "\xe2\x80")},
        {"stray lead byte in the middle", withBytes (strayLead)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto file = presetsRoot().getChildFile ("Dev/Bad.xml");
        writeBytes (file, c.bytes.getData(), c.bytes.getSize());

        auto loaded = fullPreset();
        EXPECT_FALSE (store->loadPreset ("Dev", "Bad", loaded));
        EXPECT_EQ (loaded.name, fullPreset().name) << "the preset given must be left as it was";
        EXPECT_EQ (loaded.lockedParams, fullPreset().lockedParams);

        // Listing and a fresh store read it without touching it.
        EXPECT_TRUE (store->getPresetsInCategory ("Dev").contains ("Bad"));
        makeStore();
        // Compares the raw bytes once the failed load, the listing and the second store are all
        // done, since any of these steps could have rewritten or moved the file.
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (bytesIn (after), bytesIn (c.bytes));
    }
}

// Cuts grow by one character, from just before the root element to one short of its closing '>'.
// The limit uses trimEnd() because a file that lost just its trailing white space is still a
// complete document and would load.
TEST_F (PresetFile, APresetCutShortAnywhereDoesNotLoad)
{
    auto store = makeStore();
    ASSERT_TRUE (store->savePreset (fullPreset()));
    const auto whole = store->presetFile ("Korvane Tests", "Glass Keys (45%)").loadFileAsString();
    const auto cut = presetsRoot().getChildFile ("Dev/Cut.xml");

    // Every prefix that still holds the root's start tag, down to its last character.
    for (int length = whole.indexOf ("<KorvanePreset"); length < whole.trimEnd().length(); ++length)
    {
        write (cut, whole.substring (0, length));

        auto loaded = fullPreset();
        loaded.name = "untouched";
        EXPECT_FALSE (store->loadPreset ("Dev", "Cut", loaded)) << "cut after " << length << " characters";
        EXPECT_EQ (loaded.name, "untouched");
    }

    // The control: the uncut text loads from the same path, so the failures above come from the
    // cuts and not from the place or from the category in the file differing from the folder.
    write (cut, whole);
    PresetManager::Preset loaded;
    EXPECT_TRUE (store->loadPreset ("Dev", "Cut", loaded));
}

// Neither the folder nor the file exists, and the rule is the same as for a damaged file: return
// false and leave the caller's preset alone.
TEST_F (PresetFile, AMissingFileDoesNotLoad)
{
    auto store = makeStore();
    auto loaded = fullPreset();

    EXPECT_FALSE (store->loadPreset ("Nobody", "Nothing", loaded));
    EXPECT_EQ (loaded.name, fullPreset().name);
}

} // namespace
