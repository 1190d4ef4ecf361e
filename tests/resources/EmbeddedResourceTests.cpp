/*
 * Checks the data compiled into the program through BinaryData: the lookup functions first, then
 * the contents of the parameter table, the fonts and the wordmarks. One table of expected
 * resources, kResources, serves the lookup tests, which compare addresses and sizes with it. Names
 * with a chosen hash are built by arithmetic, to show that the lookup by name goes by hash alone
 * while the lookup of original file names needs the exact name. The content tests read the
 * embedded bytes directly, and the wordmark test also leaves a PNG of each logo in the output
 * folder.
 */
#include "support/TestPaths.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
struct Resource
{
    const char* name;
    const char* originalFile;
    const char* data;
    int size;
};

// The order matters: the first test compares row i with entry i of the generated name list.
const Resource kResources[] = {
    {"KORVANE_LOGO_svg", "KORVANE_LOGO.svg", BinaryData::KORVANE_LOGO_svg, BinaryData::KORVANE_LOGO_svgSize},
    {"QUORVEL_LOGO_svg", "QUORVEL_LOGO.svg", BinaryData::QUORVEL_LOGO_svg, BinaryData::QUORVEL_LOGO_svgSize},
    {"parameter_groups_csv", "parameter_groups.csv", BinaryData::parameter_groups_csv,
     BinaryData::parameter_groups_csvSize},
    {"IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf", BinaryData::IBMPlexMonoRegular_ttf,
     BinaryData::IBMPlexMonoRegular_ttfSize},
    {"IBMPlexMonoMedium_ttf", "IBMPlexMono-Medium.ttf", BinaryData::IBMPlexMonoMedium_ttf,
     BinaryData::IBMPlexMonoMedium_ttfSize},
    {"GothamUltra_otf", "Gotham-Ultra.otf", BinaryData::GothamUltra_otf, BinaryData::GothamUltra_otfSize},
};

// Returns a pointer into kResources, or nullptr for a name that is not in it. The hash test uses
// the result unchecked, so each name it lists must have a row here.
const Resource* resourceNamed (const std::string& name)
{
    for (const auto& r : kResources)
        if (name == r.name)
            return &r;

    return nullptr;
}

/** A name of seven characters from 'A' to '_' that, written after a prefix whose hash is
    prefixHash, makes the whole name hash to target under the documented rule (h = 31 h + c,
    wrapping at 32 bits). Built from hash values only, never from a resource's name. */
std::string suffixHashingTo (juce::uint32 target, juce::uint32 prefixHash = 0)
{
    constexpr int length = 7; // 31^7 exceeds 2^32, so every residue has a suffix
    // After the loop power is 31^7 and ones is 1 + 31 + ... + 31^6, both modulo 2^32. Two rounds,
    // for instance, give power = 961 and ones = 32.
    juce::uint32 power = 1, ones = 0;

    for (int i = 0; i < length; ++i)
    {
        ones = ones * 31u + 1u;
        power *= 31u;
    }

    // Each character is 'A' + a base-31 digit; the digits carry what 'A' everywhere leaves.
    juce::uint64 digits = (juce::uint32) (target - prefixHash * power - (juce::uint32) 'A' * ones);
    // All 'A' stands for seven zero digits; the loop then adds each digit to its place.
    std::string suffix (length, 'A');

    // Fills from the end, because the last character has weight 1 in the hash and the first 31^6.
    // A digit is at most 30, so the characters run from 'A' (65) to '_' (95). Seven digits hold
    // any 32-bit value, so nothing is left over.
    for (int i = length - 1; i >= 0; --i, digits /= 31u)
        suffix[(size_t) i] = (char) ('A' + (int) (digits % 31u));

    return suffix;
}

// Takes the length from the resource's size, so the text does not depend on a terminating zero.
juce::String csvText()
{
    return juce::String::fromUTF8 (BinaryData::parameter_groups_csv, BinaryData::parameter_groups_csvSize);
}
} // namespace

TEST (EmbeddedResources, ListsTheSixResourcesInTableOrder)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, 6);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (kResources[i].name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], kResources[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], kResources[i].originalFile);
        EXPECT_NE (kResources[i].data, nullptr);
        EXPECT_GT (kResources[i].size, 0);
    }
}

TEST (EmbeddedResources, HashMatchesTheDocumentedValues)
{
    // The lookup compares hashes only, so a name made to have a resource's documented hash
    // finds that resource exactly when the product hashes names as documented.
    const std::pair<const char*, juce::uint32> documented[] = {
        {"parameter_groups_csv", 0x4A096F71u},
        {"IBMPlexMonoRegular_ttf", 0x02B1F13Du},
        {"IBMPlexMonoMedium_ttf", 0x038FF862u},
        {"GothamUltra_otf", 0x4A92CA46u},
    };

    for (const auto& [resource, hash] : documented)
    {
        const auto name = suffixHashingTo (hash);
        SCOPED_TRACE (resource + std::string (" as ") + name);
        // If the built name were the resource's own name, finding it would say nothing about the
        // hash.
        ASSERT_NE (name, resource);

        // No resource has this size, so the check below also shows that the lookup wrote the size.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name.c_str(), size), resourceNamed (resource)->data);
        EXPECT_EQ (size, resourceNamed (resource)->size);
    }

    // The one-byte name 0xE9 hashes to 0xFFFFFFE9 (the byte counts as -23): followed by a
    // suffix built on that value, it must find the resource whose hash it was built for.
    const auto name = "\xE9" + suffixHashingTo (0x4A92CA46u, 0xFFFFFFE9u);
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (name.c_str(), size), BinaryData::GothamUltra_otf) << name;
    EXPECT_EQ (size, BinaryData::GothamUltra_otfSize);
}

TEST (EmbeddedResources, NamedLookupFindsByHash)
{
    struct Case
    {
        const char* name;
        const char* expectedResource; // nullptr: nothing found
    };

    // The first six rows are the real names. The misses that follow change the case, use the file
    // name in place of the resource name, or give an empty or one-byte name.
    const Case cases[] = {
        {"KORVANE_LOGO_svg", "KORVANE_LOGO_svg"},
        {"QUORVEL_LOGO_svg", "QUORVEL_LOGO_svg"},
        {"parameter_groups_csv", "parameter_groups_csv"},
        {"IBMPlexMonoRegular_ttf", "IBMPlexMonoRegular_ttf"},
        {"IBMPlexMonoMedium_ttf", "IBMPlexMonoMedium_ttf"},
        {"GothamUltra_otf", "GothamUltra_otf"},
        {"PARAMETER_GROUPS_CSV", nullptr},
        {"gothamultra_otf", nullptr},
        {"parameter_groups.csv", nullptr},
        {"", nullptr},
        {"\xE9", nullptr},
        // Same hash as "GothamUltra_otf" ('G','o' -> 'H','P': 31 * 1 - 31 = 0); no string comparison follows.
        {"HPthamUltra_otf", "GothamUltra_otf"},
        // Same hash only when the byte 0xEA counts as -22: 'x' * 31 - 22 == 't' * 31 + 'f'.
        {"GothamUltra_ox\xEA", "GothamUltra_otf"},
    };

    for (const auto& c : cases)
    {
        // Shown as hex because some names hold bytes that are not valid UTF-8 on their own.
        SCOPED_TRACE (juce::String::toHexString (c.name, (int) std::strlen (c.name)).toStdString());
        int size = -1;
        const auto* data = BinaryData::getNamedResource (c.name, size);

        if (c.expectedResource == nullptr)
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_EQ (size, 0);
            continue;
        }

        const auto* expected = resourceNamed (c.expectedResource);
        // Stops on a misspelt name in the table of cases, before the pointer is used.
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (data, expected->data);
        EXPECT_EQ (size, expected->size);
    }

    // A null name must behave like an unknown one: no data, and the size set to 0.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

// "HPthamUltra_otf" tells the two lookups apart: it shares its hash with "GothamUltra_otf" and so
// finds that font's data by name, but it must not find a file name here.
TEST (EmbeddedResources, OriginalFilenameNeedsTheExactName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GothamUltra_otf", "Gotham-Ultra.otf"},
        {"IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf"},
        {"KORVANE_LOGO_svg", "KORVANE_LOGO.svg"},
        {"parameter_groups_csv", "parameter_groups.csv"},
        {"gothamultra_otf", nullptr},
        {"HPthamUltra_otf", nullptr},
        {"Gotham-Ultra.otf", nullptr},
        {"", nullptr},
    };

    for (const auto& [name, file] : cases)
    {
        const auto* found = BinaryData::getNamedResourceOriginalFilename (name);

        if (file == nullptr)
        {
            EXPECT_EQ (found, nullptr) << name;
        }
        else
        {
            EXPECT_STREQ (found, file) << name;
        }
    }
}

TEST (ParameterGroupTable, IsPlainAsciiWithCrLfLines)
{
    // Read as unsigned: where char is signed, a byte such as 0xE9 would be negative and pass the
    // test for being below 0x80.
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::parameter_groups_csv);
    const auto size = BinaryData::parameter_groups_csvSize;

    // Two bytes are needed before the last two can be read.
    ASSERT_GE (size, 2);
    EXPECT_EQ (bytes[size - 2], '\r');
    EXPECT_EQ (bytes[size - 1], '\n');

    for (int i = 0; i < size; ++i)
    {
        ASSERT_NE (bytes[i], 0) << "at " << i;
        ASSERT_LT (bytes[i], 0x80) << "at " << i;

        if (bytes[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }

        if (bytes[i] == '\r')
        {
            ASSERT_TRUE (i + 1 < size && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }

    EXPECT_TRUE (csvText().startsWith ("Group,Subgroup,Parameter Name\r\n"));
}

TEST (ParameterGroupTable, RowsHaveAGroupAnEmptySubgroupAndAName)
{
    const std::set<juce::String> allowedGroups{"MASTER & VOLUME", "PAN/WIDTH",    "MOD WHEEL / PITCH BEND",
                                               "VOICE / POLY",    "PITCH / TUNE", "PORTAMENTO",
                                               "FILTER",          "FX",           "ARP / CLIP",
                                               "LFO / MOD",       "SYNTH",        "OTHER"};

    auto text = csvText();
    ASSERT_TRUE (text.endsWith ("\r\n"));
    // Only the final LF is dropped, so splitting at LF leaves no empty line at the end, and every
    // line keeps its CR for the checks below.
    auto lines = juce::StringArray::fromTokens (text.dropLastCharacters (1), "\n", "");

    ASSERT_GT (lines.size(), 1);
    EXPECT_EQ (lines[0], "Group,Subgroup,Parameter Name\r");

    std::map<juce::String, int> rowsPerGroup;
    std::map<juce::String, juce::String> groupOfName; // lower-cased name -> group
    std::set<juce::String> names;
    juce::String previousGroup;
    int rows = 0;

    for (int i = 1; i < lines.size(); ++i)
    {
        SCOPED_TRACE ("line " + juce::String (i + 1).toStdString());
        const auto line = lines[i].upToLastOccurrenceOf ("\r", false, false);
        ASSERT_TRUE (lines[i].endsWith ("\r"));
        ASSERT_TRUE (line.isNotEmpty());

        // The row must have exactly two commas, side by side. "SYNTH,,Name" gives first = 5 and
        // second = 6, so the group is the first five characters and the name starts at 7.
        const auto first = line.indexOfChar (',');
        const auto second = line.indexOfChar (first + 1, ',');
        ASSERT_GT (first, 0);
        ASSERT_EQ (second, first + 1) << "subgroup must be empty: " << line;
        ASSERT_EQ (line.indexOfChar (second + 1, ','), -1) << line;
        // Without quotes no field can hide a comma, so cutting at the commas is enough to read a
        // row.
        ASSERT_FALSE (line.containsChar ('"')) << line;

        const auto group = line.substring (0, first);
        const auto name = line.substring (second + 1);

        ASSERT_TRUE (allowedGroups.count (group) == 1) << group;
        ASSERT_GE (name.length(), 1);
        ASSERT_LE (name.length(), 55) << name;
        ASSERT_EQ (name, name.trim()) << name;
        // Equal groups are allowed, so a group may span many rows. The empty starting value comes
        // before every group, which lets the first row pass.
        ASSERT_GE (group.compare (previousGroup), 0) << "rows not ordered by group at " << group;

        // Names that differ only in case may both appear, but they must name the same group; an
        // exact repeat is refused below.
        const auto lower = name.toLowerCase();
        const auto known = groupOfName.find (lower);

        if (known != groupOfName.end())
        {
            EXPECT_EQ (known->second, group) << "a name repeated in another case changes group: " << name;
        }

        EXPECT_TRUE (names.insert (name).second) << "exact duplicate: " << name;
        groupOfName[lower] = group;
        previousGroup = group;
        ++rowsPerGroup[group];
        ++rows;
    }

    EXPECT_EQ (rows, 19970);
    // 110 fewer than the rows: since no name repeats exactly, that is how many rows repeat an
    // earlier name in another case.
    EXPECT_EQ ((int) groupOfName.size(), 19860);
    // Each row's group was checked against the allowed set, so equal counts mean that every
    // allowed group has at least one row.
    EXPECT_EQ (rowsPerGroup.size(), allowedGroups.size());
}

TEST (ParameterGroupTable, LeavesTheKeywordExamplesToTheRules)
{
    // These names are placed by the keyword rules of the parameter list, not by the table.
    const auto text = csvText().toLowerCase();

    // The commas before and the line end after make this match a whole name: "gain" would not
    // match a row named "Input Gain". The table was lower-cased above, so these names must be
    // written in lower case.
    for (const auto* name : {"osc 1 level", "mod wheel", "panic", "gain", "mix in"})
        EXPECT_FALSE (text.contains (",," + juce::String (name) + "\r\n")) << name;
}

TEST (EmbeddedFonts, AreTrueTypeAndCffFontsThatJuceCanLoad)
{
    struct Case
    {
        const char* data;
        int size;
        juce::uint32 magic;
    };

    const Case cases[] = {
        {BinaryData::IBMPlexMonoRegular_ttf, BinaryData::IBMPlexMonoRegular_ttfSize, 0x00010000u},
        {BinaryData::IBMPlexMonoMedium_ttf, BinaryData::IBMPlexMonoMedium_ttfSize, 0x00010000u},
        {BinaryData::GothamUltra_otf, BinaryData::GothamUltra_otfSize, 0x4F54544Fu}, // "OTTO": CFF outlines
    };

    for (const auto& c : cases)
    {
        // The signature check reads four bytes, so shorter data has to stop here.
        ASSERT_GE (c.size, 4);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (c.data), c.magic);

        const auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isNotEmpty());

        // A typeface object alone does not prove that its outlines can be read, so one letter is
        // laid out and turned into a path.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (juce::FontOptions (typeface).withHeight (20.0f)), "K", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty()) << typeface->getName();
    }
}

TEST (Wordmarks, AreSvgDocumentsOfFilledPathsWithTheirProportions)
{
    struct Case
    {
        const char* fileName;
        const char* data;
        int size;
        // Width divided by height: about 6.33 for the first wordmark and 13.86 for the second.
        double aspect;
    };

    const Case cases[] = {
        {"KORVANE_LOGO", BinaryData::KORVANE_LOGO_svg, BinaryData::KORVANE_LOGO_svgSize, 150424.0 / 23764.0},
        {"QUORVEL_LOGO", BinaryData::QUORVEL_LOGO_svg, BinaryData::QUORVEL_LOGO_svgSize, 4034.0 / 291.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto text = juce::String::fromUTF8 (c.data, c.size);
        EXPECT_TRUE (text.contains ("<!DOCTYPE svg"));

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        EXPECT_EQ (xml->getStringAttribute ("version"), "1.1");

        int paths = 0;
        // A std::function, since the lambda has to call itself to reach nested elements. Text
        // elements are refused because their look would depend on the fonts installed.
        std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
        {
            EXPECT_FALSE (e.hasTagName ("text"));
            paths += e.hasTagName ("path") ? 1 : 0;

            for (auto* child : e.getChildIterator())
                visit (*child);
        };
        visit (*xml);
        EXPECT_GT (paths, 0);

        // The viewBox holds left, top, width and height, so entries 2 and 3 give the declared
        // proportions.
        const auto box = juce::StringArray::fromTokens (xml->getStringAttribute ("viewBox"), " ", "");
        ASSERT_EQ (box.size(), 4);
        const auto aspect = box[2].getDoubleValue() / box[3].getDoubleValue();
        // Compares the quotient with 1, so the tolerance is 5 percent for either wordmark, however
        // wide it is.
        EXPECT_NEAR (aspect / c.aspect, 1.0, 0.05);

        auto drawable = juce::Drawable::createFromImageData (c.data, (size_t) c.size);
        ASSERT_NE (drawable, nullptr);
        // The viewBox is only what the document declares; these bounds come from the shapes JUCE
        // built from it. They must not be empty, as the height is divided by below.
        const auto bounds = drawable->getDrawableBounds();
        ASSERT_FALSE (bounds.isEmpty());
        EXPECT_NEAR ((bounds.getWidth() / bounds.getHeight()) / c.aspect, 1.0, 0.05);

        // Kept for a person to look at: the wordmark on the default window colour.
        juce::Image image (juce::Image::ARGB, 900,
                           juce::roundToInt (900.0f * bounds.getHeight() / bounds.getWidth()) + 40, true);
        {
            // The block ends the graphics context, so drawing is finished before the pixels are
            // read.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff2a1742));
            // A margin of 20 pixels leaves 860 for the width. The height was worked out for 900,
            // so the width is what limits the scale and the proportions are kept.
            drawable->drawWithin (g, image.getBounds().reduced (20).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }

        // The paths fill a visible share of their box and stay inside the margin.
        const auto background = juce::Colour (0xff2a1742);
        int marked = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != background)
                    ++marked;

        // At least 2 percent of the pixels must differ from the background, which an empty or
        // nearly invisible drawing would fail.
        EXPECT_GT (marked, image.getWidth() * image.getHeight() / 50) << c.fileName;
        // This pixel and the one checked next lie in the margin near opposite corners, so a
        // drawing that spills out there is noticed.
        EXPECT_EQ (image.getPixelAt (5, 5), background) << c.fileName;
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 5, image.getHeight() - 5), background) << c.fileName;

        const auto file = TestPaths::outputFolder().getChildFile (juce::String (c.fileName) + ".png");
        // A FileOutputStream writes on at the end of an existing file, so an old picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
