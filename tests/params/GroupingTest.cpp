/*
 * Checks how parameters are sorted into groups and how the grouping is read back. Default grouping
 * asks a small table first and then the built-in keywords, with OTHER for what is left; custom
 * grouping uses a map from parameter name to group and subgroup instead. Each test creates rows,
 * builds the groups on a GroupedParamContent and compares its groups, headers or the output of
 * getGrouping. The rows are declared before the content, so they outlive the pointers it holds.
 */
#include "ParamListTestSupport.h"

#include "params/ParameterGroupDatabase.h"

#include <gtest/gtest.h>

using namespace ParamListTestSupport;

namespace
{
// Each line serves a case below: a name whose keyword would point elsewhere, a name fixed to
// OTHER, a group that is not built in, and a name that matches no keyword.
const std::string kTable = "Group,Subgroup,Parameter Name\r\n"
                           "FILTER,,Master Tone\r\n"
                           "OTHER,,Cutoff Mystery\r\n"
                           "NOT A GROUP,,Strange Knob\r\n"
                           "FILTER,,Brightness\r\n";

// Built on the first call, while a test is running, so kTable has already been initialised; later
// calls share the same table.
const ParameterGroupDatabase& smallTable()
{
    static const ParameterGroupDatabase table (kTable.data(), kTable.size());
    return table;
}

/** The group one parameter lands in when it is the plug-in's only parameter. */
std::string groupOfSingleParameter (const char* name)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {name});
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows, smallTable());
    return groupOfRow (content, name);
}

struct GroupCase
{
    const char* name;
    const char* expectedGroup;
};

// Keywords are searched for inside the whole name and blanks in them count: " in" is found in
// "Fade In" but not in "Gain". Where several groups match, the earlier one wins, so changing the
// order of the groups can change these results.
const GroupCase kGroupCases[]{
    // The table decides first, by the whole name ignoring case.
    {"Master Tone", "FILTER"}, // beats "master" of an earlier group
    {"MASTER TONE", "FILTER"},
    {"Cutoff Mystery", "OTHER"}, // the table's OTHER is final, "cutoff" never tried
    {"Strange Knob", "OTHER"},   // a group name that is no built-in one
    {"Brightness", "FILTER"},
    {"Brightness ", "OTHER"}, // not trimmed: misses the table, no keyword matches
    // Then keywords, first group in table order wins.
    {"Osc 1 Level", "MASTER & VOLUME"}, // "level" before "osc"
    {"Mod Wheel", "MOD WHEEL / PITCH BEND"},
    {"Panic", "PAN/WIDTH"},
    {"Gain", "OTHER"}, // " in" needs its blank
    {"Fade In", "MASTER & VOLUME"},
    {"Voice Mode", "VOICE / POLY"}, // before "mod" of LFO / MOD
    {"Fine Tune", "PITCH / TUNE"},
    {"Glide Time", "PORTAMENTO"},
    {"Filter Env Amount", "FILTER"}, // before "env" of SYNTH
    {"Delay Time", "FX"},
    {"Amp Attack", "FX"}, // "amp " with its blank
    {"Ampere", "OTHER"},
    {"Arp Gate", "ARP / CLIP"},
    {"LFO Rate", "LFO / MOD"},
    {"Sub Osc Shape", "SYNTH"},
    {"Zeta", "OTHER"},
};

class DefaultGrouping : public testing::TestWithParam<GroupCase>
{
};

TEST_P (DefaultGrouping, PlacesTheParameterInItsGroup)
{
    // The quotes in the message make a trailing blank visible, as in "Brightness ".
    EXPECT_EQ (groupOfSingleParameter (GetParam().name), GetParam().expectedGroup) << "'" << GetParam().name << "'";
}

INSTANTIATE_TEST_SUITE_P (Grouping, DefaultGrouping, testing::ValuesIn (kGroupCases),
                          [] (const auto& info) { return caseName (info.param.name, info.index); });

TEST (Grouping, OnlyGroupsWithRowsShowInTableOrderWithOtherLastAndRowsSortedByName)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {"Zeta", "Resonance", "alpha", "Cutoff", "Beta"});
    // An empty slot among the rows must be skipped, without an entry in any group.
    rows.insert (2, nullptr);
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows, smallTable());

    EXPECT_EQ (groupNames (content), (std::vector<std::string>{"FILTER", "OTHER"}));
    EXPECT_EQ (rowNames (content.groups[0].rows), (std::vector<std::string>{"Cutoff", "Resonance"}));
    // Sorting ignores case; by character code "alpha" would come after "Beta" and "Zeta".
    EXPECT_EQ (rowNames (content.groups[1].rows), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));

    // Stops the test if the number is wrong, because the next lines dereference both headers.
    ASSERT_EQ (content.headers.size(), 2);
    const auto& filter = *content.headers[0];
    const auto& other = *content.headers[1];
    EXPECT_EQ (content.groups[0].header, &filter);
    EXPECT_EQ (filter.name, "FILTER");
    EXPECT_EQ (filter.rowCount, 2);
    EXPECT_EQ (filter.keywords, juce::StringArray ({"filter", "cutoff", "resonance", "notch"}));
    EXPECT_TRUE (filter.dice.isVisible());
    EXPECT_EQ (filter.dice.tooltip, "Randomize FILTER parameters");
    EXPECT_EQ (other.rowCount, 3);
    EXPECT_TRUE (other.keywords.isEmpty());
    EXPECT_FALSE (other.dice.isVisible());

    for (const auto& group : content.groups)
        EXPECT_FALSE (group.expanded || group.header->expanded) << group.name;
}

// With nothing to show the content is still 5 high, the same height as when a filter matches
// nothing.
TEST (Grouping, NoParametersGiveNoGroups)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows, smallTable());

    EXPECT_TRUE (content.groups.empty());
    EXPECT_EQ (content.headers.size(), 0);
    EXPECT_EQ (content.getHeight(), 5);
}

TEST (Grouping, DefaultGroupingReadsBackWithBuiltInNamesAndNoSubgroups)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {"Zeta", "Cutoff", "Pan"});
    GroupedParamContent content;
    content.buildGroups (rows, smallTable());

    // getGrouping adds to the list it is given and does not clear it, so the first entry must
    // survive.
    GroupedParamContent::Grouping grouping{{"kept", "", "already there"}};
    content.getGrouping (grouping);

    // Entries are group, subgroup and parameter name, in the order of the groups. Zeta was added
    // first but comes last, because OTHER does.
    const GroupedParamContent::Grouping expected{
        {"kept", "", "already there"}, {"PAN/WIDTH", "", "Pan"}, {"FILTER", "", "Cutoff"}, {"OTHER", "", "Zeta"}};
    EXPECT_EQ (grouping, expected);
}

//==============================================================================
TEST (CustomGrouping, GroupsAppearInOrderOfFirstRowAndRowsKeepParameterOrder)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {"Zeta", "Pitch", "Cutoff", "Level", "Alpha", "Detune"});
    // The keys are lower-case parameter names. "nothing here" fits no row, so no group named Gone
    // appears.
    const GroupedParamContent::CustomGroupingMap custom{
        {"pitch", {"Osc", "A"}}, {"level", {"Osc", ""}}, {"detune", {"Osc", "A"}}, {"nothing here", {"Gone", ""}}};
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroupsCustom (rows, custom);

    // OTHER leads because Zeta, the first row, is not in the map. Cutoff joins it, as keywords
    // play no part here. Pitch then opens the group with subgroup A, and Level opens plain Osc, a
    // separate group.
    EXPECT_EQ (groupNames (content), (std::vector<std::string>{"OTHER", "Osc \xe2\x80\xba A", "Osc"}));
    EXPECT_EQ (rowNames (content.groups[0].rows), (std::vector<std::string>{"Zeta", "Cutoff", "Alpha"}));
    EXPECT_EQ (rowNames (content.groups[1].rows), (std::vector<std::string>{"Pitch", "Detune"}));

    // Custom groups carry no keywords to randomize by, so their dice stay hidden.
    for (auto* header : content.headers)
    {
        EXPECT_TRUE (header->keywords.isEmpty()) << header->name;
        EXPECT_FALSE (header->dice.isVisible()) << header->name;
    }
}

// Parameter names are matched ignoring case, "A" by the key "a", but group labels are not, so osc
// and Osc remain two groups.
TEST (CustomGrouping, LabelsAreCaseSensitive)
{
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {"A", "B"});
    GroupedParamContent content;
    content.buildGroupsCustom (rows, {{"a", {"osc", ""}}, {"b", {"Osc", ""}}});

    EXPECT_EQ (groupNames (content), (std::vector<std::string>{"osc", "Osc"}));
}

// The group and subgroup put into the map, and the pair expected back from getGrouping.
struct ReadBackCase
{
    const char* group;
    const char* subgroup;
    const char* expectedGroup;
    const char* expectedSubgroup;
};

const ReadBackCase kReadBackCases[]{
    {"Osc", "A", "Osc", "A"},
    {"Osc", "", "Osc", ""},
    {"  Osc ", "  A  ", "Osc", "A"},                    // blanks around both parts are trimmed
    {"A \xe2\x80\xba B", "C", "A", "B \xe2\x80\xba C"}, // split at the first separator
    {"  Osc ", "", "  Osc ", ""},                       // without a separator, the label as it is
};

class CustomGroupingReadBack : public testing::TestWithParam<ReadBackCase>
{
};

// Reading back splits the joined label, so a separator inside a group name shifts the border:
// group "A \xe2\x80\xba B" with subgroup "C" returns as "A" with the rest as subgroup.
TEST_P (CustomGroupingReadBack, SplitsTheLabelAtTheSeparator)
{
    const auto& c = GetParam();
    juce::OwnedArray<ParameterRowComponent> rows;
    addRows (rows, {"Pitch"});
    GroupedParamContent content;
    // The separator is not ASCII, so the texts have to be marked as UTF-8; a plain char pointer
    // would be read as ASCII by juce::String.
    content.buildGroupsCustom (rows,
                               {{"pitch", {juce::CharPointer_UTF8 (c.group), juce::CharPointer_UTF8 (c.subgroup)}}});

    GroupedParamContent::Grouping grouping;
    content.getGrouping (grouping);

    ASSERT_EQ (grouping.size(), 1u);
    EXPECT_EQ (grouping[0][0], juce::String (juce::CharPointer_UTF8 (c.expectedGroup)));
    EXPECT_EQ (grouping[0][1], juce::String (juce::CharPointer_UTF8 (c.expectedSubgroup)));
    EXPECT_EQ (grouping[0][2], "Pitch");
}

INSTANTIATE_TEST_SUITE_P (CustomGrouping, CustomGroupingReadBack, testing::ValuesIn (kReadBackCases),
                          [] (const auto& info)
                          { return caseName (juce::CharPointer_UTF8 (info.param.group), info.index); });
} // namespace
