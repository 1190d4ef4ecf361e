/*
 * Tests one parameter row by itself, without the list around it. A recorder takes the place of the
 * list and stores what the row reports, so the tests can tell presses on the row from changes of
 * its lock. Clicks on the lock go through the message loop and need a wait, while mouse presses
 * are handed straight to the row. Painting is checked by drawing into a transparent image and
 * reading single pixels.
 */
#include "ParamListTestSupport.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace ParamListTestSupport;

namespace
{
struct RowCallbacks
{
    // The callbacks hold this object's address, so it must not be copied or moved while in use,
    // and the row must not report anything after it is gone.
    explicit RowCallbacks (ParameterRowComponent& row)
    {
        row.onRowClicked = [this] (ParameterRowComponent* r, const juce::ModifierKeys& m)
        {
            clickedRows.push_back (r);
            clickedMods.push_back (m);
        };
        row.onLockToggled = [this] (ParameterRowComponent* r, bool locked) { lockChanges.push_back ({r, locked}); };
    }

    std::vector<ParameterRowComponent*> clickedRows;
    std::vector<juce::ModifierKeys> clickedMods;
    std::vector<std::pair<ParameterRowComponent*, bool>> lockChanges;
};

TEST (ParameterRow, KeepsTheNameAsReportedAndItsLowerCaseForm)
{
    ParameterRowComponent row (" Filter CUTOFF ", "Filter CUTOFF  (1.0 kHz)", 7);

    // Surrounding spaces are kept in both forms, so code that compares against trimmed text has to
    // trim for itself.
    EXPECT_EQ (row.name, " Filter CUTOFF ");
    EXPECT_EQ (row.nameLower, " filter cutoff ");
    EXPECT_EQ (row.paramIndex, 7);
    EXPECT_EQ (row.label.getText(), "Filter CUTOFF  (1.0 kHz)");
    EXPECT_FALSE (row.lockButton.getToggleState());
    EXPECT_EQ (row.lockButton.getName(), "Lock");
    EXPECT_TRUE (row.lockButton.getButtonText().isEmpty());
    EXPECT_FALSE (row.selected);
}

TEST (ParameterRow, LockClickTogglesTheLockAndReportsItOnce)
{
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    RowCallbacks callbacks (row);

    row.lockButton.triggerClick();
    // triggerClick only posts the click, so the toggle state is not yet changed when it returns.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !callbacks.lockChanges.empty(); }));

    EXPECT_TRUE (row.lockButton.getToggleState());
    ASSERT_EQ (callbacks.lockChanges.size(), 1u);
    EXPECT_EQ (callbacks.lockChanges[0], std::make_pair (&row, true));
    // A click on the lock must not count as a click on the row as well.
    EXPECT_TRUE (callbacks.clickedRows.empty());

    row.lockButton.triggerClick();
    // Waits for a second entry, because the first one is still in the list and "not empty" would
    // be true at once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return callbacks.lockChanges.size() == 2; }));
    EXPECT_EQ (callbacks.lockChanges[1], std::make_pair (&row, false));
}

TEST (ParameterRow, SettingTheLockQuietlyCallsNoCallback)
{
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    RowCallbacks callbacks (row);

    row.lockButton.setToggleState (true, juce::dontSendNotification);
    // Runs whatever was posted, so that a callback arriving late would be caught by the checks
    // below.
    deliverPostedMessages();

    EXPECT_TRUE (row.lockButton.getToggleState());
    EXPECT_TRUE (callbacks.lockChanges.empty());
    EXPECT_TRUE (callbacks.clickedRows.empty());
}

TEST (ParameterRow, PressesOnTheTextReachTheRowAndPressesOnTheLockDoNot)
{
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    row.setSize (300, 26);
    // New JUCE components start out invisible, and getComponentAt finds nothing in an invisible
    // one.
    row.setVisible (true);

    // The label covers most of the row, so it has to let the mouse through, or a press on the text
    // would never reach the row.
    EXPECT_EQ (row.getComponentAt (row.label.getBounds().getCentre()), &row);
    EXPECT_EQ (row.getComponentAt (row.lockButton.getBounds().getCentre()), &row.lockButton);
}

TEST (ParameterRow, PressReportsTheModifierKeys)
{
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    row.setSize (300, 26);
    RowCallbacks callbacks (row);

    for (const auto& mods : {kPlain, kCommand, kShift})
        row.mouseDown (mouseEventAt (row, {20.0f, 10.0f}, mods));

    ASSERT_EQ (callbacks.clickedRows.size(), 3u);
    EXPECT_EQ (callbacks.clickedRows[0], &row);
    EXPECT_FALSE (callbacks.clickedMods[0].isCommandDown() || callbacks.clickedMods[0].isShiftDown());
    EXPECT_TRUE (callbacks.clickedMods[1].isCommandDown());
    EXPECT_TRUE (callbacks.clickedMods[2].isShiftDown());
    EXPECT_TRUE (callbacks.lockChanges.empty());
}

struct RowLayoutCase
{
    int width, height;
    juce::Rectangle<int> lock, label;
};

// The lock is 72 wide and starts 82 before the right edge; the label starts at 2 and is the width
// less 87, never below 0. Width 300 gives 218 and 213, width 50 gives -32 and 0. Height loses 2,
// so a row of height 2 leaves 0.
const RowLayoutCase kRowLayoutCases[]{
    {300, 26, {218, 1, 72, 24}, {2, 1, 213, 24}},
    {300, 2, {218, 1, 72, 0}, {2, 1, 213, 0}},
    {50, 26, {-32, 1, 72, 24}, {2, 1, 0, 24}},
};

class ParameterRowLayout : public testing::TestWithParam<RowLayoutCase>
{
};

TEST_P (ParameterRowLayout, PlacesLockAtTheRightAndTextBeforeIt)
{
    const auto& c = GetParam();
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    row.setSize (c.width, c.height);

    EXPECT_EQ (row.lockButton.getBounds(), c.lock);
    EXPECT_EQ (row.label.getBounds(), c.label);
}

INSTANTIATE_TEST_SUITE_P (ParameterRow, ParameterRowLayout, testing::ValuesIn (kRowLayoutCases),
                          [] (const auto& info) {
                              return caseName (juce::String (info.param.width) + "x" + juce::String (info.param.height),
                                               info.index);
                          });

TEST (ParameterRow, OnlyASelectedRowFillsItsBackground)
{
    ParameterRowComponent row ("Cutoff", "", 0);
    row.setSize (300, 26);
    // The children paint too, so they are removed to leave the row's own background as the sole
    // source of pixels.
    row.removeChildComponent (&row.lockButton);
    row.removeChildComponent (&row.label);

    const auto pixelAfterPaint = [&row]
    {
        // The image starts out cleared, so an alpha of 0 means that nothing was painted there.
        juce::Image image (juce::Image::ARGB, 300, 26, true);
        juce::Graphics g (image);
        row.paintEntireComponent (g, false);
        return image.getPixelAt (150, 13);
    };

    EXPECT_EQ (pixelAfterPaint().getAlpha(), 0);

    row.selected = true;
    const auto selectedPixel = pixelAfterPaint();
    EXPECT_NEAR (selectedPixel.getFloatAlpha(), 0.2f, 0.01f);
    EXPECT_GT (selectedPixel.getBlue(), selectedPixel.getRed());
}

TEST (ParameterRow, LockPillPaintsBothStatesAndNothingWhenFlat)
{
    ParameterRowComponent row ("Cutoff", "Cutoff", 0);
    row.setSize (300, 26);

    const auto paintLock = [&row]
    {
        const auto size = row.lockButton.getBounds();
        // A row of height 2 gives the lock no height, and an image needs at least one pixel each
        // way to be readable.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
        juce::Graphics g (image);
        row.lockButton.paintEntireComponent (g, false);
        return image;
    };

    const auto unlocked = paintLock();
    row.lockButton.setToggleState (true, juce::dontSendNotification);
    const auto locked = paintLock();

    // The locked pill is darker in its middle than the raised, unlocked one.
    EXPECT_GT (unlocked.getPixelAt (6, 12).getAlpha(), 0);
    EXPECT_LT (locked.getPixelAt (6, 12).getBrightness(), unlocked.getPixelAt (6, 12).getBrightness());

    // Leaves the lock 72 by 0, where painting must draw nothing.
    row.setSize (300, 2);
    const auto flat = paintLock();
    EXPECT_EQ (flat.getPixelAt (0, 0).getAlpha(), 0);
}
} // namespace
