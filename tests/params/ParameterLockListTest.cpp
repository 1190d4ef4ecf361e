/*
 * Drives the lock list as its owner and user would: build it from a fixture plug-in, click its
 * buttons, type a search, regroup it, then read back the locked indices and groups. Clicks and
 * search changes arrive through the message loop, so helpers wait for their effect before a test
 * goes on. Locks live in the rows' toggle buttons and are identified by plug-in parameter index,
 * which is why a rebuild loses them until the owner sets them again. After changes to the locks,
 * the tests also check that the group toggles agree with their rows.
 */
#include "ParamListTestSupport.h"
#include "ParameterFixtureProcessor.h"

#include "params/ParameterLockList.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace ParamListTestSupport;

namespace
{
using Names = std::vector<std::string>;
using Indices = std::set<int>;

// The index is joined to the name so that a comparison also catches a row that points at the wrong
// parameter.
Names listedNames (const ParameterLockList& list)
{
    Names names;

    for (auto* row : list.rows)
        names.push_back (row->name.toStdString() + "#" + std::to_string (row->paramIndex));

    return names;
}

/** Every group toggle must show on exactly when all of its rows are locked. */
void expectGroupTogglesFollowRows (const ParameterLockList& list)
{
    // A failed ASSERT leaves only this helper and not the calling test, but it does stop the null
    // content from being read below.
    ASSERT_NE (list.content, nullptr);

    for (const auto& group : list.content->groups)
    {
        // all_of is true for an empty range, so a group without rows would be expected to show as
        // locked.
        const auto allLocked = std::all_of (group.rows.begin(), group.rows.end(),
                                            [] (auto* row) { return row->lockButton.getToggleState(); });
        EXPECT_EQ (group.header->lockToggle.getToggleState(), allLocked) << group.name;
    }
}

// Needs a built list, because the wait reads its content.
void typeSearch (ParameterLockList& list, const juce::String& text)
{
    // The text editor posts its change message instead of calling back at once, so the filter is
    // still the old one when this returns.
    list.search.setText (text, true);
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            // The cross follows the raw text, while the filter is trimmed and lower-cased: "  CUT
            // " shows the cross and filters by "cut".
            return list.clearSearchButton.isVisible() == text.isNotEmpty() &&
                   list.content->filterText == text.toLowerCase().trim();
        }));
}

// Clicks through the message loop and returns once the button's own handler has run. The handler
// is wrapped for the time of the click, so the flag is set after its work is done.
void clickAndWait (juce::Button& button)
{
    auto clicked = false;
    const auto previous = button.onClick;
    button.onClick = [&]
    {
        if (previous)
            previous();
        clicked = true;
    };
    button.triggerClick();
    // EXPECT and not ASSERT, so that a timeout still reaches the line that puts the old handler
    // back. The wrapper refers to locals of this function and must not outlive it.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return clicked; }));
    button.onClick = previous;
}

class LockList : public testing::Test
{
protected:
    void SetUp() override
    {
        list.setSize (400, 300);
        list.buildFromPlugin (&plugin);
    }

    // With equal names the first row wins. The reference dies with the row, so fetch it again
    // after a rebuild.
    ParameterRowComponent& row (const char* name)
    {
        for (auto* r : list.rows)
            if (r->name == name)
                return *r;

        // A reference cannot be null, so a mistyped name throws, which GoogleTest reports as a
        // failure of the test.
        throw std::runtime_error (name);
    }

    // The expected sets in the tests use these positions: Master Volume 0, Cutoff 1, Voice Mode 2,
    // Resonance 3, Cutoff Env 4, Zeta 5. A change of order changes them all. Declared before the
    // list, the plug-in is also destroyed after it.
    ParameterFixtureProcessor plugin{"Master Volume", "Cutoff", "Voice Mode", "Resonance", "Cutoff Env", "Zeta"};
    ParameterLockList list;
};

//==============================================================================
TEST (LockListConstruction, StartsEmptyWithItsControls)
{
    ParameterLockList list;

    // Content is null until a plug-in is built, yet the two getters below must work and return
    // empty results.
    EXPECT_EQ (list.content, nullptr);
    EXPECT_EQ (list.rows.size(), 0);
    EXPECT_TRUE (list.getLockedIndices().empty());
    EXPECT_TRUE (list.getCurrentGrouping().empty());
    EXPECT_FALSE (list.refreshButton.isEnabled());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    EXPECT_EQ (list.clearSearchButton.getParentComponent(), &list);
    EXPECT_EQ (list.clearSearchButton.getName(), "ClearSearch");
    EXPECT_EQ (list.lockAllButton.getButtonText(), "Lock All");
    EXPECT_EQ (list.unlockAllButton.getButtonText(), "Unlock All");
    EXPECT_EQ (list.refreshButton.getButtonText(), "REFRESH");
    EXPECT_TRUE (list.expandAllButton.expand);
    EXPECT_FALSE (list.collapseAllButton.expand);
    EXPECT_EQ (list.search.getTextToShowWhenEmpty(), "SEARCH PARAMETERS...");
    EXPECT_EQ (list.lockAllButton.getTooltip(), "Lock every parameter so mutate ignores them all");
    EXPECT_EQ (list.refreshButton.getTooltip(), "Re-scan the loaded plugin's parameters, preserving existing locks");
    EXPECT_TRUE (list.viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (list.viewport.isHorizontalScrollBarShown());
}

struct ValueTextCase
{
    const char* value;
    const char* label;
    // When set, the value text is replaced by the word "bool": "On" is not shown.
    bool boolean;
    const char* expectedDisplay;
};

// The length limit applies to value and label together, with the space between them. From 23
// characters on, the text is cut to its first 20 plus "...". Twenty digits and " Hz" make 23, so
// the label is what gets cut off.
const ValueTextCase kValueTextCases[]{
    {"On", "", true, "P  (bool)"},
    {"440.0", "Hz", false, "P  (440.0 Hz)"},
    {"12 dB", "dB", false, "P  (12 dB)"},                                 // the label is not repeated
    {"12 DB", "dB", false, "P  (12 DB dB)"},                              // ... compared case-sensitively
    {"  5 ", "  ms ", false, "P  (5 ms)"},                                // both trimmed
    {"", "Hz", false, "P"},                                               // no value, no parentheses
    {"123456789012345678901", "", false, "P  (123456789012345678901)"},   // 21 stay whole
    {"1234567890123456789012", "", false, "P  (1234567890123456789012)"}, // 22 stay whole
    {"12345678901234567890123", "", false, "P  (12345678901234567890...)"},
    {"abcdefghijklmnopqrstuvwxy", "", false, "P  (abcdefghijklmnopqrst...)"},
    {"12345678901234567890", "Hz", false, "P  (12345678901234567890...)"}, // 23 with the label
};

class LockListValueText : public testing::TestWithParam<ValueTextCase>
{
};

TEST_P (LockListValueText, ShowsTheNameWithItsValue)
{
    const auto& c = GetParam();
    ParameterFixtureProcessor plugin;
    plugin.add ("P", c.value, c.label, c.boolean);
    ParameterLockList list;
    list.buildFromPlugin (&plugin);

    ASSERT_EQ (list.rows.size(), 1);
    EXPECT_EQ (list.rows[0]->label.getText(), c.expectedDisplay);
}

INSTANTIATE_TEST_SUITE_P (LockList, LockListValueText, testing::ValuesIn (kValueTextCases),
                          [] (const auto& info) { return caseName (info.param.value, info.index); });

TEST (LockListRows, MidiControllerAndNamelessParametersGetNoRowAndIndicesKeepTheirGaps)
{
    // Indices 1, 2, 3 and 5 get no row. "Soccer" contains the letters "cc" but is kept, so a plain
    // substring search for them would be wrong.
    ParameterFixtureProcessor plugin{"Cutoff", "MIDI CC 1", "CC 7 Depth", "Mod CC1", "Soccer", "", "Level"};
    ParameterLockList list;
    list.buildFromPlugin (&plugin);

    EXPECT_EQ (listedNames (list), (Names{"Cutoff#0", "Soccer#4", "Level#6"}));

    list.lockAll();
    EXPECT_EQ (list.getLockedIndices(), (Indices{0, 4, 6}));

    // The call replaces the locks: 0 and 4 are unlocked because they are absent. Indices without a
    // row, past the end or negative are ignored, which leaves 6.
    list.setLockedIndices ({1, 2, 3, 5, 6, 99, -1});
    EXPECT_EQ (list.getLockedIndices(), (Indices{6}));
}

TEST (LockListRows, NullPluginLeavesAnEmptyListWhoseButtonsDoNothing)
{
    ParameterFixtureProcessor plugin{"Cutoff"};
    ParameterLockList list;
    list.setSize (400, 300);
    // Builds a real row first, so that the null build has something to clear away.
    list.buildFromPlugin (&plugin);
    list.buildFromPlugin (nullptr);

    EXPECT_EQ (list.content, nullptr);
    EXPECT_EQ (list.rows.size(), 0);
    EXPECT_EQ (list.viewport.getViewedComponent(), nullptr);

    // From here on the content is null, and the buttons and setters must cope with that.
    clickAndWait (list.lockAllButton);
    clickAndWait (list.expandAllButton);
    list.applyDefaultLocks();
    list.setLockedIndices ({0});

    EXPECT_TRUE (list.getLockedIndices().empty());
    EXPECT_TRUE (list.getCurrentGrouping().empty());
}

//==============================================================================
TEST_F (LockList, DefaultLocksLockOnlyAndGroupTogglesFollow)
{
    // Set without a notification, so no callback reaches the list and applyDefaultLocks has to
    // bring the group toggles up to date itself. Zeta is no default lock; its index 5 in the
    // result shows that existing locks are kept, beside 0 and 2 from the defaults.
    row ("Zeta").lockButton.setToggleState (true, juce::dontSendNotification);
    list.applyDefaultLocks();

    EXPECT_EQ (list.getLockedIndices(), (Indices{0, 2, 5}));
    expectGroupTogglesFollowRows (list);
}

TEST_F (LockList, LockedIndicesRoundTripAndAnEmptyListUnlocksAll)
{
    // Neither order nor duplicates matter: 4, 1, 1 locks rows 1 and 4.
    list.setLockedIndices ({4, 1, 1});
    EXPECT_EQ (list.getLockedIndices(), (Indices{1, 4}));
    expectGroupTogglesFollowRows (list);

    list.setLockedIndices ({});
    EXPECT_TRUE (list.getLockedIndices().empty());
    expectGroupTogglesFollowRows (list);
}

TEST_F (LockList, SettingLockedIndicesIgnoresTheSearchText)
{
    // Everything is locked before the search so that there are locks on rows which "cut" does not
    // match.
    list.lockAll();
    typeSearch (list, "cut");

    // Row 5 does not match "cut" and must stay locked, while 0, 2 and 3, which don't match either,
    // must be unlocked. A setter limited to matching rows would fail both ways.
    list.setLockedIndices ({5});
    EXPECT_EQ (list.getLockedIndices(), (Indices{5}));

    list.setLockedIndices ({});
    EXPECT_TRUE (list.getLockedIndices().empty());
    expectGroupTogglesFollowRows (list);
}

TEST_F (LockList, LockAllAndUnlockAllActOnRowsMatchingTheSearchInFoldedGroupsToo)
{
    typeSearch (list, "  CUT ");
    // Folded after the search, and checked below, so that Lock All meets rows that match but are
    // not on view.
    clickAndWait (list.collapseAllButton);

    for (const auto& group : list.content->groups)
        ASSERT_FALSE (group.expanded);

    clickAndWait (list.lockAllButton);
    EXPECT_EQ (list.getLockedIndices(), (Indices{1, 4}));
    expectGroupTogglesFollowRows (list);

    typeSearch (list, "");
    // With no search text all six rows match, and the groups have not been expanded again.
    clickAndWait (list.lockAllButton);
    EXPECT_EQ (list.getLockedIndices(), (Indices{0, 1, 2, 3, 4, 5}));

    // Matches row 4 alone, since "Cutoff" lacks the rest of the text, so Unlock All takes just
    // that index out.
    typeSearch (list, "cutoff env");
    clickAndWait (list.unlockAllButton);
    EXPECT_EQ (list.getLockedIndices(), (Indices{0, 1, 2, 3, 5}));
    expectGroupTogglesFollowRows (list);
}

TEST_F (LockList, SearchFiltersTheViewAndTheCrossClearsIt)
{
    typeSearch (list, "Zeta ");
    ASSERT_TRUE (list.clearSearchButton.isVisible());

    // Finds the group through its row, so the test does not depend on which group the name falls
    // into. The pointer stays good to the end because nothing rebuilds the content.
    const auto* zetaGroup = [this]
    {
        for (const auto& group : list.content->groups)
            for (auto* r : group.rows)
                if (r->name == "Zeta")
                    return &group;

        // The cast gives both return statements the same type, which the lambda needs to deduce
        // its result.
        return static_cast<const GroupedParamContent::Group*> (nullptr);
    }();
    ASSERT_NE (zetaGroup, nullptr);
    EXPECT_TRUE (zetaGroup->expanded);
    EXPECT_TRUE (row ("Zeta").isVisible());

    clickAndWait (list.clearSearchButton);

    EXPECT_TRUE (list.search.isEmpty());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    EXPECT_TRUE (list.content->filterText.isEmpty());
    EXPECT_TRUE (zetaGroup->expanded);
}

TEST_F (LockList, ExpandAndCollapseAllFoldEveryGroup)
{
    clickAndWait (list.expandAllButton);

    // The expanded state is held in both the group and its header, so the two must change
    // together.
    for (const auto& group : list.content->groups)
        EXPECT_TRUE (group.expanded && group.header->expanded) << group.name;

    EXPECT_EQ (list.content->getVisibleRows().size(), 6u);

    clickAndWait (list.collapseAllButton);

    for (const auto& group : list.content->groups)
        EXPECT_FALSE (group.expanded || group.header->expanded) << group.name;

    EXPECT_TRUE (list.content->getVisibleRows().empty());
}

TEST_F (LockList, RebuildDiscardsLocksAndSearchAndTheOwnerPutsLocksBack)
{
    list.applyDefaultLocks();
    row ("Resonance").lockButton.setToggleState (true, juce::dontSendNotification);
    typeSearch (list, "cut");

    // Read before the rebuild, which replaces the rows with new, unlocked ones. An owner that
    // wants to keep locks must follow the same order: read, build, set.
    const auto before = list.getLockedIndices();
    list.buildFromPlugin (&plugin);

    EXPECT_TRUE (list.getLockedIndices().empty());
    EXPECT_TRUE (list.search.isEmpty());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    EXPECT_TRUE (list.content->filterText.isEmpty());

    list.setLockedIndices (std::vector<int> (before.begin(), before.end()));
    EXPECT_EQ (list.getLockedIndices(), (Indices{0, 2, 3}));
    expectGroupTogglesFollowRows (list);
}

TEST_F (LockList, ButtonsAndDiceReachTheOwnersCallbacks)
{
    std::vector<juce::StringArray> randomized;
    auto refreshes = 0;
    list.onRandomizeGroup = [&] (const juce::StringArray& keywords) { randomized.push_back (keywords); };
    list.onRefresh = [&] { ++refreshes; };
    list.buildFromPlugin (&plugin);

    // The list is constructed with this button disabled, and JUCE drops a triggered click on a
    // disabled button, so the wait could otherwise time out.
    list.refreshButton.setEnabled (true);
    clickAndWait (list.refreshButton);
    EXPECT_EQ (refreshes, 1);

    std::vector<juce::StringArray> expected;

    for (auto* header : list.content->headers)
    {
        if (header->dice.isVisible())
        {
            // The owner must receive the keywords of the header whose dice was rolled, in the
            // order of the rolls.
            expected.push_back (header->keywords);
            header->dice.onRollStart();
        }
    }

    // Without this check two empty vectors would compare equal and the test would pass with no
    // dice shown.
    EXPECT_FALSE (expected.empty());
    EXPECT_EQ (randomized, expected);

    // An unset callback must not be called. The click still completes and the count stays at 1.
    list.onRefresh = nullptr;
    clickAndWait (list.refreshButton);
    EXPECT_EQ (refreshes, 1);
}

//==============================================================================
TEST_F (LockList, CustomGroupingRegroupsKeepsLocksAndSurvivesRebuilds)
{
    list.setLockedIndices ({1, 3});
    // Each triple is group, subgroup, parameter name, and names match whatever their case. A later
    // triple replaces an earlier one for the same name, and one with an empty name is dropped.
    list.applyCustomGrouping ({{"Tone", "Filter", "CUTOFF"},
                               {"ignored", "", ""},
                               {"Tone", "", "Resonance"},
                               {"Old", "", "resonance"}, // replaced by the next triple
                               {"Tone", "", "RESONANCE"},
                               {"Nowhere", "", "Not A Parameter"}});

    // Six triples come down to three entries: Cutoff, Resonance and the name that no parameter
    // has, which is kept here but gets no row.
    EXPECT_EQ (list.customGrouping.size(), 3u);
    EXPECT_EQ (list.customGrouping.count (""), 0u);
    // Groups come in the order in which the plug-in's parameters first need them: Master Volume
    // opens OTHER, Cutoff the subgroup, Resonance the plain Tone group. A subgroup makes a
    // separate group with a joined name.
    EXPECT_EQ (groupNames (*list.content), (Names{"OTHER", "Tone \xe2\x80\xba Filter", "Tone"}));
    EXPECT_EQ (list.getLockedIndices(), (Indices{1, 3}));

    // Names come back in the plug-in's spelling, not that of the triples. Rows within a group keep
    // the plug-in's order, so Voice Mode stands before Cutoff Env.
    const GroupedParamContent::Grouping expected{{"OTHER", "", "Master Volume"}, {"OTHER", "", "Voice Mode"},
                                                 {"OTHER", "", "Cutoff Env"},    {"OTHER", "", "Zeta"},
                                                 {"Tone", "Filter", "Cutoff"},   {"Tone", "", "Resonance"}};
    EXPECT_EQ (list.getCurrentGrouping(), expected);

    // A rebuild drops locks and search text but must keep the custom grouping.
    list.buildFromPlugin (&plugin);
    EXPECT_EQ (list.getCurrentGrouping(), expected);

    list.clearCustomGrouping();
    EXPECT_TRUE (list.customGrouping.empty());
    EXPECT_NE (list.getCurrentGrouping(), expected);

    for (auto* header : list.content->headers)
        EXPECT_EQ (header->dice.isVisible(), header->name != "OTHER") << header->name;

    // The built-in grouping sorts rows by name, ignoring case, unlike the custom one, which leaves
    // them in plug-in order.
    for (const auto& group : list.content->groups)
        EXPECT_TRUE (std::is_sorted (group.rows.begin(), group.rows.end(),
                                     [] (auto* a, auto* b) { return a->name.compareIgnoreCase (b->name) < 0; }))
            << group.name;
}

TEST (LockListCustomGrouping, AppliedBeforeAnyPluginIsUsedByTheNextBuild)
{
    ParameterFixtureProcessor plugin{"Pitch", "Level", "Cutoff"};
    ParameterLockList list;
    // There are no rows to group yet, so the current grouping stays empty, but the triples must be
    // remembered for the build.
    list.applyCustomGrouping ({{"Osc", "A", "Pitch"}, {"Osc", "", "Level"}});
    EXPECT_TRUE (list.getCurrentGrouping().empty());

    list.buildFromPlugin (&plugin);
    // The space after the last escape is needed: a hex escape runs on over hex digits and would
    // otherwise swallow the A.
    EXPECT_EQ (groupNames (*list.content), (Names{"Osc \xe2\x80\xba A", "Osc", "OTHER"}));
}

//==============================================================================
struct ListLayoutCase
{
    int width, height;
};

// The small sizes test the clamping: at height 10 the first control row takes all of it, leaving 0
// for the second row and the viewport.
const ListLayoutCase kListLayoutCases[]{{400, 300}, {240, 60}, {60, 10}, {0, 0}};

class LockListLayout : public testing::TestWithParam<ListLayoutCase>
{
};

TEST_P (LockListLayout, PlacesTwoControlRowsAboveTheViewport)
{
    const auto [w, h] = GetParam();
    ParameterFixtureProcessor plugin{"Cutoff", "Zeta"};
    ParameterLockList list;
    list.buildFromPlugin (&plugin);
    // JUCE calls no resized() when the size does not change, so for a list still at 0 by 0 the
    // expected bounds must already be in place after the build.
    list.setSize (w, h);

    const auto thickness = list.viewport.getScrollBarThickness();
    ASSERT_GT (thickness, 0);
    const auto p = thickness + 10;
    // The first row takes up to 26 pixels and the second up to 26 of the rest. Height 60 gives 26
    // and 26, with 8 for the viewport.
    const auto c1 = std::min (26, h);
    const auto c2 = std::min (26, h - c1);
    // The width left for the two lock buttons. If the scroll bar were 8 wide, a list of 400 would
    // give p = 18, a = 326 and half = 163, so both buttons are 159 wide, at x 2 and 165. An odd
    // width gives its extra pixel to Unlock All.
    const auto a = std::max (0, w - p - 56);
    const auto half = a / 2;

    // The fold buttons are 28 high and centred on their row, so in a full row of 26 they start at
    // y -1. Collapse ends at the same right edge as the refresh button below.
    EXPECT_EQ (list.collapseAllButton.getBounds(), juce::Rectangle<int> (w - p - 25, c1 / 2 - 14, 28, 28));
    EXPECT_EQ (list.expandAllButton.getBounds(), juce::Rectangle<int> (w - p - 53, c1 / 2 - 14, 28, 28));
    EXPECT_EQ (list.lockAllButton.getBounds(),
               juce::Rectangle<int> (2, 2, std::max (0, half - 4), std::max (0, c1 - 4)));
    EXPECT_EQ (list.unlockAllButton.getBounds(),
               juce::Rectangle<int> (half + 2, 2, std::max (0, a - half - 4), std::max (0, c1 - 4)));
    EXPECT_EQ (list.refreshButton.getBounds(), juce::Rectangle<int> (w - p - 57, c1 + 2, 60, std::max (0, c2 - 4)));
    EXPECT_EQ (list.search.getBounds(),
               juce::Rectangle<int> (2, c1 + 2, std::max (0, w - p - 65), std::max (0, c2 - 4)));
    // Lies over the right end of the search box, so the box gives up no width for it.
    EXPECT_EQ (list.clearSearchButton.getBounds(),
               juce::Rectangle<int> (list.search.getRight() - 22, c1 + 2, 22, std::max (0, c2 - 4)));
    EXPECT_EQ (list.viewport.getBounds(), juce::Rectangle<int> (0, c1 + c2, w, h - c1 - c2));

    // The content leaves room for the vertical scroll bar, unless that would leave no width at
    // all; then it takes the full width.
    const auto contentWidth = list.viewport.getWidth() - thickness > 0 ? list.viewport.getWidth() - thickness : w;
    EXPECT_EQ (list.content->getWidth(), contentWidth);
}

INSTANTIATE_TEST_SUITE_P (LockList, LockListLayout, testing::ValuesIn (kListLayoutCases),
                          [] (const auto& info) {
                              return caseName (juce::String (info.param.width) + "x" + juce::String (info.param.height),
                                               info.index);
                          });
} // namespace
