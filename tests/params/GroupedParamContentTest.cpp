/*
 * Drives the grouped parameter view with hand-made rows instead of a plug-in and checks folding,
 * layout, filtering, selection, locking, the group dice and painting. The fixture adds seven rows,
 * sizes the content and then builds the groups, and the tests rely on that state. Clicks on
 * headers go through mouseDown, while row clicks and lock changes are handed straight to the
 * content's handlers. The results are read back from the content's groups, headers, selection and
 * anchor, and from the rows' own flags and lock buttons. Fold state, selection and anchor carry
 * over from one action to the next within a test, so the order of the calls matters.
 */
#include "ParamListTestSupport.h"

#include "params/ParameterGroupDatabase.h"
#include "widgets/MonoLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ParamListTestSupport;

namespace
{
/** Three groups from keywords alone: FILTER (Cutoff, Filter Env, Resonance),
    LFO / MOD (LFO Depth, LFO Rate) and OTHER (Alpha, Zeta). */
class GroupedView : public testing::Test
{
protected:
    void SetUp() override
    {
        // The names are neither grouped nor sorted here. The helpers below report rows in this
        // order, not in the order the view shows them.
        addRows (rows, {"Zeta", "Cutoff", "LFO Rate", "Resonance", "Alpha", "Filter Env", "LFO Depth"});
        // The width of 300 is the base of the expected bounds in the tests. The height of 10 is a
        // placeholder that the build replaces, with 94 for three folded groups.
        content.setSize (300, 10);
        content.buildGroups (rows, noTable);
        // Stores the keywords of each roll, so a test can check both how often the callback ran
        // and what it was given.
        content.onRandomizeGroup = [this] (const juce::StringArray& keywords) { randomized.push_back (keywords); };
    }

    // Finds a row by its exact name. It returns a reference and so cannot report a miss with null;
    // a misspelt name throws, which fails the test at once.
    ParameterRowComponent& row (const char* name)
    {
        for (auto* r : rows)
            if (r->name == name)
                return *r;

        throw std::runtime_error (name);
    }

    GroupedParamContent::Group& group (int index) { return content.groups[(size_t) index]; }
    GroupedParamContent::GroupHeader& header (int index) { return *content.headers[index]; }

    // Calls the content's handler directly, so a row can be clicked even while its group is
    // folded.
    void click (const char* name, const juce::ModifierKeys& mods) { content.handleRowClick (&row (name), mods); }

    // Collects the names of the selected rows in the order they were added, which is neither click
    // order nor display order.
    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;

        for (auto* r : rows)
        {
            // Selection is kept twice, as a flag on the row and as membership in the content's
            // set. Each read checks that the two agree for all rows, so a change that updates just
            // one of them fails here.
            EXPECT_EQ (r->selected, content.selection.count (r) > 0) << r->name;

            if (r->selected)
                names.push_back (r->name.toStdString());
        }

        return names;
    }

    // Reads the lock buttons themselves, again in the order the rows were added, so expected lists
    // must start with Zeta if it is locked.
    std::vector<std::string> lockedNames() const
    {
        std::vector<std::string> names;

        for (auto* r : rows)
            if (r->lockButton.getToggleState())
                names.push_back (r->name.toStdString());

        return names;
    }

    // A table without any data, so the keywords alone place the rows.
    const ParameterGroupDatabase noTable{nullptr, 0};
    // Declared before the content, so the rows are destroyed after the content that points to
    // them.
    juce::OwnedArray<ParameterRowComponent> rows;
    GroupedParamContent content;
    std::vector<juce::StringArray> randomized;
};

using Names = std::vector<std::string>;

// Headers are 30 high with a gap of 1, starting at y = 1, so they sit at 1, 32 and 63 and the
// content ends at 1 + 3 * 31 = 94.
TEST_F (GroupedView, AfterABuildEveryHeaderShowsAndEveryGroupIsFolded)
{
    ASSERT_EQ (groupNames (content), (Names{"FILTER", "LFO / MOD", "OTHER"}));

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (header (i).isVisible());
        EXPECT_EQ (header (i).getBounds(), juce::Rectangle<int> (0, 1 + 31 * i, 300, 30));
        EXPECT_EQ (header (i).groupIndex, i);
        EXPECT_EQ (header (i).owner, &content);
    }

    // Folding hides the rows but leaves them as children of the content.
    for (auto* r : rows)
    {
        EXPECT_FALSE (r->isVisible()) << r->name;
        EXPECT_EQ (r->getParentComponent(), &content);
    }

    EXPECT_EQ (content.getHeight(), 94);
    EXPECT_TRUE (content.getVisibleRows().empty());
}

// Rows are indented by 8, which leaves 300 - 8 = 292 of width, and follow each other in steps of
// 27 (26 plus a gap of 1): 32, 59, 86. The next header then starts at 86 + 27 = 113, and the
// height grows from 94 by 3 * 27 to 175.
TEST_F (GroupedView, ClickingAHeaderUnfoldsItsRowsIndentedAndClickingAgainFolds)
{
    header (0).mouseDown (mouseEventAt (header (0), {40.0f, 15.0f}));

    EXPECT_TRUE (group (0).expanded);
    EXPECT_TRUE (header (0).expanded);
    EXPECT_EQ (row ("Cutoff").getBounds(), juce::Rectangle<int> (8, 32, 292, 26));
    EXPECT_EQ (row ("Filter Env").getBounds(), juce::Rectangle<int> (8, 59, 292, 26));
    EXPECT_EQ (row ("Resonance").getBounds(), juce::Rectangle<int> (8, 86, 292, 26));
    EXPECT_TRUE (row ("Resonance").isVisible());
    EXPECT_EQ (header (1).getY(), 113);
    EXPECT_EQ (content.getHeight(), 175);
    EXPECT_EQ (rowNames (content.getVisibleRows()), (Names{"Cutoff", "Filter Env", "Resonance"}));

    header (0).mouseDown (mouseEventAt (header (0), {40.0f, 15.0f}));
    EXPECT_FALSE (group (0).expanded);
    EXPECT_FALSE (row ("Cutoff").isVisible());
    EXPECT_EQ (content.getHeight(), 94);
}

// The last 64 pixels of a header do not fold it. At a width of 300, presses at x = 236 and x = 299
// are ignored, and x = 235 is the first position to the left that folds.
TEST_F (GroupedView, PressesOnTheRightEndOfAHeaderDoNotFold)
{
    header (0).mouseDown (mouseEventAt (header (0), {300.0f - 64.0f, 3.0f}));
    header (0).mouseDown (mouseEventAt (header (0), {299.0f, 28.0f}));

    EXPECT_FALSE (group (0).expanded);

    header (0).mouseDown (mouseEventAt (header (0), {300.0f - 65.0f, 3.0f}));
    EXPECT_TRUE (group (0).expanded);
}

// Both controls lie inside the 64 pixel strip that does not fold, which starts at x = 236: the die
// covers 238 to 264 and the toggle 268 to 290.
TEST_F (GroupedView, HeaderPlacesItsToggleAndDieAtTheRight)
{
    EXPECT_EQ (header (0).lockToggle.getBounds(), juce::Rectangle<int> (268, 5, 22, 20));
    EXPECT_EQ (header (0).dice.getBounds(), juce::Rectangle<int> (238, 2, 26, 26));
}

// The filter text is trimmed and lower-cased before it is compared, so "  RATE " finds LFO Rate.
// Its header moves up to y = 1 because hidden headers take no space, while its count stays at 2,
// the size of the whole group and not the number of matches.
TEST_F (GroupedView, FilterUnfoldsMatchingGroupsAndHidesTheOthers)
{
    content.applyFilter ("  RATE ");

    EXPECT_EQ (content.filterText, "rate");
    EXPECT_FALSE (header (0).isVisible());
    EXPECT_TRUE (header (1).isVisible());
    EXPECT_FALSE (header (2).isVisible());
    EXPECT_TRUE (group (1).expanded);
    EXPECT_TRUE (header (1).expanded);
    EXPECT_FALSE (group (0).expanded);
    EXPECT_EQ (header (1).getY(), 1);
    EXPECT_EQ (rowNames (content.getVisibleRows()), (Names{"LFO Rate"}));
    EXPECT_FALSE (row ("LFO Depth").isVisible());
    EXPECT_EQ (header (1).rowCount, 2);

    content.applyFilter ("");

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (header (i).isVisible());

    // Clearing the filter does not fold a group again that the filter had unfolded, and its hidden
    // rows come back.
    EXPECT_TRUE (group (1).expanded);
    EXPECT_EQ (rowNames (content.getVisibleRows()), (Names{"LFO Depth", "LFO Rate"}));
}

TEST_F (GroupedView, FilterMatchingNothingLeavesTheContentFiveHigh)
{
    content.applyFilter ("no such parameter");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (header (i).isVisible());

    EXPECT_EQ (content.getHeight(), 5);
}

// One click and the state expected right after it. The anchor is the row from which a later shift
// click measures its range.
struct SelectionStep
{
    const char* row;
    juce::ModifierKeys mods;
    Names selectedAfter;
    const char* anchorAfter;
};

// The steps run in order on the same view, so each one starts from the selection and anchor the
// step before it left.
struct SelectionCase
{
    const char* description;
    std::vector<SelectionStep> steps;
};

// Ranges follow the display order and cross group borders. With the anchor on Alpha, a shift click
// on Resonance takes Resonance, LFO Depth, LFO Rate and Alpha.
const SelectionCase kSelectionCases[]{
    {"plain click selects one row",
     {{"Cutoff", kPlain, {"Cutoff"}, "Cutoff"}, {"Resonance", kPlain, {"Resonance"}, "Resonance"}}},
    {"command toggles membership and moves the anchor",
     {{"Cutoff", kPlain, {"Cutoff"}, "Cutoff"},
      {"Resonance", kCommand, {"Cutoff", "Resonance"}, "Resonance"},
      {"Cutoff", kCommand, {"Resonance"}, "Cutoff"}}},
    {"command wins over shift",
     {{"Cutoff", kPlain, {"Cutoff"}, "Cutoff"}, {"LFO Rate", kCommandShift, {"Cutoff", "LFO Rate"}, "LFO Rate"}}},
    {"shift selects the visible range downwards, anchor stays",
     {{"Filter Env", kPlain, {"Filter Env"}, "Filter Env"},
      {"LFO Depth", kShift, {"Filter Env", "Resonance", "LFO Depth"}, "Filter Env"}}},
    {"shift selects the range upwards and replaces the selection",
     {{"LFO Rate", kPlain, {"LFO Rate"}, "LFO Rate"},
      {"Alpha", kCommand, {"LFO Rate", "Alpha"}, "Alpha"},
      {"Resonance", kShift, {"LFO Rate", "Resonance", "LFO Depth", "Alpha"}, "Alpha"}}},
    {"shift without an anchor is a plain click", {{"Resonance", kShift, {"Resonance"}, "Resonance"}}},
};

// Each case gets a newly built view, so it starts with no selection and no anchor.
class GroupedViewSelection : public GroupedView, public testing::WithParamInterface<SelectionCase>
{
};

TEST_P (GroupedViewSelection, FollowsClicks)
{
    // FILTER, LFO / MOD and OTHER unfolded: Cutoff, Filter Env, Resonance, LFO Depth, LFO Rate, Alpha, Zeta.
    content.applyFilter ("e");
    // Each group has a row with an "e" in its name, so the filter above unfolds all three.
    // Clearing it leaves them unfolded and brings back Cutoff and Alpha, which did not match.
    content.applyFilter ("");
    ASSERT_EQ (content.getVisibleRows().size(), 7u);

    for (const auto& step : GetParam().steps)
    {
        click (step.row, step.mods);
        auto expected = step.selectedAfter;
        // The helper returns rows in the order they were added and the table lists them as
        // displayed, so both sides are sorted before comparing.
        std::sort (expected.begin(), expected.end());
        auto actual = selectedNames();
        std::sort (actual.begin(), actual.end());
        EXPECT_EQ (actual, expected) << GetParam().description << ", after " << step.row;
        ASSERT_NE (content.anchor, nullptr);
        EXPECT_EQ (content.anchor->name, step.anchorAfter) << GetParam().description;
    }
}

INSTANTIATE_TEST_SUITE_P (GroupedView, GroupedViewSelection, testing::ValuesIn (kSelectionCases),
                          [] (const auto& info) { return caseName (info.param.description, info.index); });

// A range needs both ends visible. By the shift click the selection is LFO Rate and Alpha, and the
// anchor LFO Depth is hidden, so the selection stays as it is and the anchor moves to Zeta.
TEST_F (GroupedView, ShiftClickWithTheAnchorInAFoldedGroupOnlyMovesTheAnchor)
{
    const auto clickHeader = [this] (int index) {
        header (index).mouseDown (mouseEventAt (header (index), {40.0f, 15.0f}));
    };

    clickHeader (1);
    click ("LFO Rate", kPlain);
    click ("Alpha", kCommand);
    click ("LFO Depth", kCommand);
    click ("LFO Depth", kCommand); // deselected, but the anchor now
    clickHeader (1);               // folds LFO / MOD around the anchor
    clickHeader (2);

    click ("Zeta", kShift);

    EXPECT_EQ (selectedNames(), (Names{"LFO Rate", "Alpha"}));
    EXPECT_EQ (content.anchor, &row ("Zeta"));
}

// A lock change on a row that belongs to a selection of several rows is copied to the whole
// selection, here Cutoff, Filter Env and LFO Rate.
TEST_F (GroupedView, LockClickSpreadsOverAMultiRowSelectionOnly)
{
    content.applyFilter ("e");
    content.applyFilter ("");
    click ("Cutoff", kPlain);
    click ("Filter Env", kShift);
    click ("LFO Rate", kCommand);
    ASSERT_EQ (content.selection.size(), 3u);

    // What the row's lock click does: the button has toggled, then the view hears of it.
    row ("Filter Env").lockButton.setToggleState (true, juce::dontSendNotification);
    content.handleLockChange (&row ("Filter Env"), true);
    EXPECT_EQ (lockedNames(), (Names{"Cutoff", "LFO Rate", "Filter Env"}));

    // Zeta is outside the selection, so its lock changes alone and the selected rows keep theirs.
    row ("Zeta").lockButton.setToggleState (true, juce::dontSendNotification);
    content.handleLockChange (&row ("Zeta"), true);
    EXPECT_EQ (lockedNames(), (Names{"Zeta", "Cutoff", "LFO Rate", "Filter Env"}));

    // Unlocking spreads in the same way: the three selected rows lose their locks, and Zeta keeps
    // its own.
    row ("Cutoff").lockButton.setToggleState (false, juce::dontSendNotification);
    content.handleLockChange (&row ("Cutoff"), false);
    EXPECT_EQ (lockedNames(), (Names{"Zeta"}));
}

TEST_F (GroupedView, LockClickOnTheOnlySelectedRowChangesThatRow)
{
    click ("Cutoff", kPlain);
    row ("Cutoff").lockButton.setToggleState (true, juce::dontSendNotification);
    content.handleLockChange (&row ("Cutoff"), true);

    EXPECT_EQ (lockedNames(), (Names{"Cutoff"}));
    EXPECT_FALSE (header (0).lockToggle.getToggleState());
}

// A group toggle is on only while all rows of its group are locked. The check at the head of the
// loop sees it off with 0, 1 and 2 of the three rows locked; the third lock turns it on, and a
// single unlock turns it off again.
TEST_F (GroupedView, RowLockClicksRefreshTheGroupToggles)
{
    for (const auto* name : {"Cutoff", "Filter Env", "Resonance"})
    {
        EXPECT_FALSE (header (0).lockToggle.getToggleState()) << name;
        row (name).lockButton.setToggleState (true, juce::dontSendNotification);
        content.handleLockChange (&row (name), true);
    }

    EXPECT_TRUE (header (0).lockToggle.getToggleState());
    EXPECT_FALSE (header (1).lockToggle.getToggleState());

    row ("Filter Env").lockButton.setToggleState (false, juce::dontSendNotification);
    content.handleLockChange (&row ("Filter Env"), false);
    EXPECT_FALSE (header (0).lockToggle.getToggleState());
}

TEST_F (GroupedView, GroupToggleLocksFoldedAndFilteredRowsOfItsGroupOnly)
{
    content.applyFilter ("cut");
    click ("Cutoff", kPlain);
    click ("Cutoff", kCommand); // selection plays no part
    // Setting the state without a notification does not run onClick, so the test calls it by hand
    // afterwards, in the order a real click would follow.
    header (0).lockToggle.setToggleState (true, juce::dontSendNotification);
    header (0).lockToggle.onClick();

    EXPECT_EQ (lockedNames(), (Names{"Cutoff", "Resonance", "Filter Env"}));

    // The filter "cut" hides this header and its group is still folded, yet the toggle reaches
    // both of its rows. The LFO rows stay unlocked throughout.
    header (2).lockToggle.setToggleState (true, juce::dontSendNotification);
    header (2).lockToggle.onClick();
    EXPECT_EQ (lockedNames(), (Names{"Zeta", "Cutoff", "Resonance", "Alpha", "Filter Env"}));

    header (0).lockToggle.setToggleState (false, juce::dontSendNotification);
    header (0).lockToggle.onClick();
    EXPECT_EQ (lockedNames(), (Names{"Zeta", "Alpha"}));
}

TEST_F (GroupedView, GroupDiceReportTheirGroupsKeywordsAndOnlyBuiltInGroupsHaveOne)
{
    EXPECT_TRUE (header (0).dice.isVisible());
    EXPECT_TRUE (header (1).dice.isVisible());
    EXPECT_FALSE (header (2).dice.isVisible());
    EXPECT_EQ (header (1).dice.tooltip, "Randomize LFO / MOD parameters");

    // A roll hands over the group's keywords, not its rows. The die of OTHER is hidden, but its
    // callback still works and reports an empty list.
    header (1).dice.onRollStart();
    header (2).dice.onRollStart();

    ASSERT_EQ (randomized.size(), 2u);
    EXPECT_EQ (randomized[0], juce::StringArray ({"lfo", "mod"}));
    EXPECT_TRUE (randomized[1].isEmpty());

    // Without a callback a roll must do nothing, so the count stays at 2.
    content.onRandomizeGroup = nullptr;
    header (0).dice.onRollStart();
    EXPECT_EQ (randomized.size(), 2u);
}

TEST_F (GroupedView, HeaderPaintsItsNameAndCount)
{
    MonoLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Declared after the look, so it runs first on leaving the test and the default no longer
    // points to the look when that is destroyed.
    const juce::ScopeGuard restoreLookAndFeel{[] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }};
    // The image starts out fully transparent, so an opaque pixel later proves that the header
    // painted there.
    juce::Image image (juce::Image::ARGB, 300, 30, true);
    juce::Graphics g (image);
    header (0).paintEntireComponent (g, false);

    // The surface fills the header; the text colour shows where the name is written.
    EXPECT_EQ (image.getPixelAt (150, 2).getAlpha(), 255);

    // Counts bright pixels in the area where the name is drawn instead of comparing exact ones,
    // since glyph shapes and smoothing differ between fonts and systems.
    int textPixels = 0;

    for (int x = 26; x < 120; ++x)
        for (int y = 8; y < 22; ++y)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;

    EXPECT_GT (textPixels, 20);
}
} // namespace
