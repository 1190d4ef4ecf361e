/*
 * Checks how CSV text becomes a lookup from parameter name to group. The table-driven cases put a
 * few rows after a fixed header and ask for one name, while separate tests cover text without a
 * header, no text at all and the table embedded in the binary. A failed lookup gives an empty
 * string, so an expected "" means that the row was rejected or the name is unknown.
 */
#include "ParamListTestSupport.h"

#include "params/ParameterGroupDatabase.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <set>

using ParamListTestSupport::caseName;

namespace
{
// Goes before the rows of each case because the parser drops the first line, whatever it holds.
const std::string kHeader = "Group,Subgroup,Parameter Name\r\n";

struct TableCase
{
    const char* description;
    std::string rows; // after the header line
    const char* lowerName;
    const char* expectedGroup;
};

const TableCase kTableCases[]{
    {"plain row", "FILTER,,Cutoff\r\n", "cutoff", "FILTER"},
    {"name stored lower-cased", "FILTER,,CutOff\r\n", "cutoff", "FILTER"},
    {"lookup expects a lower-cased name", "FILTER,,CutOff\r\n", "CutOff", ""},
    {"fields trimmed", "  FILTER ,, Cutoff  \r\n", "cutoff", "FILTER"},
    {"subgroup column ignored", "FX,Reverbs,Size\r\n", "size", "FX"},
    {"further commas belong to the name", "FX,,Delay, Left\r\n", "delay, left", "FX"},
    {"one comma only", "FX,Size\r\n", "size", ""},
    {"no comma", "FX Size\r\n", "fx size", ""},
    {"empty group", " ,,Orphan\r\n", "orphan", ""},
    {"empty name", "FX,,   \r\n", "", ""},
    {"later row replaces earlier", "FX,,Drive\r\nFILTER,,DRIVE\r\n", "drive", "FILTER"},
    {"empty lines skipped", "\r\n\r\nSYNTH,,Osc\r\n", "osc", "SYNTH"},
    {"plain line feeds", "FX,,A\nSYNTH,,B\n", "b", "SYNTH"},
    {"last line without line end", "FX,,A\r\nSYNTH,,B", "b", "SYNTH"},
    {"unknown name", "FX,,A\r\n", "zz", ""},
};

class TableParsing : public testing::TestWithParam<TableCase>
{
};

TEST_P (TableParsing, LooksUpTheGroupOfEachWellFormedRow)
{
    const auto& c = GetParam();
    const auto text = kHeader + c.rows;
    const ParameterGroupDatabase table (text.data(), text.size());

    // The name is passed as it stands, since lookup does not fold case: "CutOff" misses a row that
    // was stored as "cutoff".
    EXPECT_EQ (table.lookup (c.lowerName), juce::String (c.expectedGroup)) << c.description;
}

INSTANTIATE_TEST_SUITE_P (ParameterGroupDatabase, TableParsing, testing::ValuesIn (kTableCases),
                          [] (const auto& info) { return caseName (info.param.description, info.index); });

TEST (ParameterGroupDatabase, FirstLineIsAlwaysTheHeader)
{
    // There is no header here, so the Cutoff row is taken for one and lost, while the Reverb row
    // is kept.
    const std::string text = "FILTER,,Cutoff\r\nFX,,Reverb\r\n";
    const ParameterGroupDatabase table (text.data(), text.size());

    EXPECT_EQ (table.lookup ("cutoff"), "");
    EXPECT_EQ (table.lookup ("reverb"), "FX");
}

TEST (ParameterGroupDatabase, MissingOrEmptyTableIsEmpty)
{
    // A null pointer with size 0 must give a usable empty table, on which lookup can still be
    // called.
    const ParameterGroupDatabase none (nullptr, 0);
    const ParameterGroupDatabase headerOnly (kHeader.data(), kHeader.size());

    EXPECT_EQ (none.size(), 0u);
    EXPECT_EQ (headerOnly.size(), 0u);
    EXPECT_EQ (none.lookup ("cutoff"), "");
}

TEST (ParameterGroupDatabase, EmbeddedTableIsParsedOnceAndKnowsEveryRow)
{
    auto& table = ParameterGroupDatabase::get();
    // Equal addresses show that both calls return the same instance.
    EXPECT_EQ (&table, &ParameterGroupDatabase::get());
    ASSERT_GT (table.size(), 0u);

    const std::set<juce::String> knownGroups{"MASTER & VOLUME", "PAN/WIDTH",    "MOD WHEEL / PITCH BEND",
                                             "VOICE / POLY",    "PITCH / TUNE", "PORTAMENTO",
                                             "FILTER",          "FX",           "ARP / CLIP",
                                             "LFO / MOD",       "SYNTH",        "OTHER"};

    const auto lines = juce::StringArray::fromLines (
        juce::String::fromUTF8 (BinaryData::parameter_groups_csv, BinaryData::parameter_groups_csvSize));
    ASSERT_EQ (lines[0], "Group,Subgroup,Parameter Name");

    int dataRows = 0;
    std::set<juce::String> distinctNames; // lower-cased, as the table keys them
    int misses = 0;
    juce::String firstMiss;

    // Starts at 1 to pass over the header, as the table itself does.
    for (int i = 1; i < lines.size(); ++i)
    {
        if (lines[i].isEmpty())
            continue;

        ++dataRows;
        // This takes the text after the last comma, while the table keeps further commas as part
        // of the name, so the two agree only for embedded names without a comma.
        const auto name = lines[i].fromLastOccurrenceOf (",", false, false).trim();
        distinctNames.insert (name.toLowerCase());
        const auto group = table.lookup (name.toLowerCase());

        if (knownGroups.count (group) == 0 && misses++ == 0)
            firstMiss = "line " + juce::String (i + 1) + ": '" + name + "' -> '" + group + "'";
    }

    EXPECT_EQ (misses, 0) << firstMiss;
    EXPECT_GT (dataRows, 0);
    // One entry per name, its letter cases folded together: no row lost, no entry made up.
    EXPECT_EQ (table.size(), distinctNames.size());
}
} // namespace
