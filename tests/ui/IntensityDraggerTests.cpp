/*
 * Drives a percent field with synthetic mouse events and direct setValue calls, and checks its
 * value, its change callbacks and its painted hover look. A small fixture owns one field and
 * counts the callbacks; the table tests build a fresh one per case, so a case begins at 3 with a
 * count of 0. Other starting values are set silently, which leaves the count to the action under
 * test. Throughout, the value must stay within 0 to 100, and an action that leaves it unchanged
 * must not be reported.
 */
#include "ui/UiTestSupport.h"
#include "widgets/IntensityDragger.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** The field with a counter on its change callback. */
struct Field
{
    Field()
    {
        dragger.setSize (80, 46);
        dragger.onChange = [this] { ++changes; };
    }

    void drag (float fromY, float toY, juce::ModifierKeys mods = {})
    {
        // Both events carry the press position as their last argument, because the drag distance
        // is measured from there. No release is sent, so a test can go on dragging from the same
        // press.
        dragger.mouseDown (mouseEventAt (dragger, {40.0f, fromY}, mods, {40.0f, fromY}));
        dragger.mouseDrag (mouseEventAt (dragger, {40.0f, toY}, mods, {40.0f, fromY}));
    }

    void wheel (float deltaY, juce::ModifierKeys mods = {})
    {
        // Value-initialised, so the horizontal delta is zero and deltaY alone acts.
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        dragger.mouseWheelMove (mouseEventAt (dragger, {40.0f, 20.0f}, mods), details);
    }

    /** The text the field shows. */
    juce::String shown() const { return juce::String (juce::roundToInt (dragger.value)) + "%"; }

    IntensityDragger dragger;
    int changes = 0;
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
} // namespace

TEST (IntensityDragger, StartsAtThreePercent)
{
    Field field;
    EXPECT_DOUBLE_EQ (field.dragger.value, 3.0);
    EXPECT_EQ (field.shown(), "3%");
    EXPECT_FALSE (field.dragger.hovered);
}

TEST (IntensityDragger, DragChangesHalfAPercentPerPixelOrLessWithShift)
{
    struct Case
    {
        const char* what;
        double start;
        float fromY, toY;
        bool withShift;
        double expected;
        const char* shows;
    };

    // Moving up lowers y and raises the value: from 30 to 20 is 10 px * 0.5 = 5, so 3 becomes 8.
    // With Shift the rate is 0.08 per pixel. That expected value is multiplied in float before it
    // is widened, because EXPECT_DOUBLE_EQ allows only 4 units in the last place and 0.8 computed
    // in double is further off than that.
    const Case cases[] = {
        {"10 px up", 3.0, 30.0f, 20.0f, false, 8.0, "8%"},
        {"10 px up with shift", 3.0, 30.0f, 20.0f, true, 3.0 + (double) (10.0f * 0.08f), "4%"},
        {"10 px down", 50.0, 20.0f, 30.0f, false, 45.0, "45%"},
        {"half a pixel up", 10.0, 20.0f, 19.5f, false, 10.25, "10%"},
        {"300 px up clamps at 100", 3.0, 300.0f, 0.0f, false, 100.0, "100%"},
        {"far down clamps at 0", 3.0, 0.0f, 400.0f, false, 0.0, "0%"},
        {"full sweep with shift", 0.0, 1250.0f, 0.0f, true, 100.0, "100%"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Field field;
        field.dragger.setValue (c.start, juce::dontSendNotification);
        field.drag (c.fromY, c.toY, c.withShift ? shift : juce::ModifierKeys());

        EXPECT_DOUBLE_EQ (field.dragger.value, c.expected);
        EXPECT_EQ (field.shown(), c.shows);
        EXPECT_EQ (field.changes, c.expected != c.start ? 1 : 0);
    }
}

TEST (IntensityDragger, DragIsMeasuredFromItsStart)
{
    Field field;
    field.drag (100.0f, 90.0f); // 8
    EXPECT_DOUBLE_EQ (field.dragger.value, 8.0);

    // Pressing Shift mid-drag changes the rate for the whole distance from the press.
    field.dragger.mouseDrag (mouseEventAt (field.dragger, {40.0f, 80.0f}, shift, {40.0f, 100.0f}));
    // 20 px from the press at 0.08 gives 3 + 1.6 = 4.6. Adding just the last 10 px to the earlier
    // 8 would give 8.8, so this tells the two ways of measuring apart.
    EXPECT_DOUBLE_EQ (field.dragger.value, 3.0 + (double) (20.0f * 0.08f));

    // Past the top, more dragging changes nothing and reports nothing.
    Field top;
    // 300 px would give 3 + 150 = 153, which is clamped to 100 and reported once.
    top.drag (400.0f, 100.0f);
    EXPECT_DOUBLE_EQ (top.dragger.value, 100.0);
    EXPECT_EQ (top.changes, 1);
    top.dragger.mouseDrag (mouseEventAt (top.dragger, {40.0f, 50.0f}, {}, {40.0f, 400.0f}));
    EXPECT_DOUBLE_EQ (top.dragger.value, 100.0);
    EXPECT_EQ (top.changes, 1);
}

TEST (IntensityDragger, WheelMovesTenTimesItsDeltaOrATenthOfThatWithShift)
{
    struct Case
    {
        const char* what;
        double start;
        float deltaY;
        bool withShift;
        double expected;
    };

    // Without Shift a delta of 0.25 adds 2.5, so 3 becomes 5.5; with Shift it adds 0.25. The last
    // three rows hold non-finite deltas, which must still end inside the range: NaN at 0, the
    // infinities at the limit on their side.
    const Case cases[] = {
        {"up", 3.0, 0.25f, false, 5.5},
        {"up with shift", 3.0, 0.25f, true, 3.25},
        {"down", 50.0, -0.5f, false, 45.0},
        {"down at zero", 0.0, -0.25f, false, 0.0},
        {"up at the top", 100.0, 1.0f, false, 100.0},
        {"up past the top", 98.0, 1.0f, false, 100.0},
        {"no movement", 20.0, 0.0f, false, 20.0},
        {"not a number", 20.0, std::numeric_limits<float>::quiet_NaN(), false, 0.0},
        {"infinitely up", 20.0, std::numeric_limits<float>::infinity(), false, 100.0},
        {"infinitely down", 20.0, -std::numeric_limits<float>::infinity(), true, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Field field;
        field.dragger.setValue (c.start, juce::dontSendNotification);
        field.wheel (c.deltaY, c.withShift ? shift : juce::ModifierKeys());

        EXPECT_DOUBLE_EQ (field.dragger.value, c.expected);
        // A wheel step that is clamped back to its start, such as down at zero, must not call
        // back.
        EXPECT_EQ (field.changes, c.expected != c.start ? 1 : 0);
    }
}

TEST (IntensityDragger, SetValueClampsAndNotifiesOnlyWhenAskedAndChanged)
{
    struct Case
    {
        const char* what;
        double value;
        juce::NotificationType notification;
        double expected;
        int changes;
    };

    // The field starts at 3, so the first row asks for a notification but changes nothing. NaN
    // needs handling of its own: it compares false with both limits, so a plain range check would
    // let it through.
    const Case cases[] = {
        {"same value", 3.0, juce::sendNotification, 3.0, 0},
        {"new value, silent", 40.0, juce::dontSendNotification, 40.0, 0},
        {"new value, notified", 40.0, juce::sendNotification, 40.0, 1},
        {"new value, notified synchronously", 40.0, juce::sendNotificationSync, 40.0, 1},
        {"above 100", 250.0, juce::sendNotification, 100.0, 1},
        {"negative", -5.0, juce::sendNotification, 0.0, 1},
        {"unrounded", 2.5, juce::sendNotification, 2.5, 1},
        {"not a number gives 0", std::numeric_limits<double>::quiet_NaN(), juce::sendNotification, 0.0, 1},
        {"plus infinity gives 100", std::numeric_limits<double>::infinity(), juce::sendNotification, 100.0, 1},
        {"minus infinity gives 0", -std::numeric_limits<double>::infinity(), juce::sendNotification, 0.0, 1},
        {"not a number, silent", std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification, 0.0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Field field;
        field.dragger.setValue (c.value, c.notification);
        EXPECT_DOUBLE_EQ (field.dragger.value, c.expected);
        // The count is read straight after setValue with no message loop in between, so even plain
        // sendNotification has to call back before it returns.
        EXPECT_EQ (field.changes, c.changes);
    }

    // With onChange left unset, a notified change must still go through; calling an empty
    // std::function would throw.
    IntensityDragger withoutCallback;
    withoutCallback.setValue (50.0, juce::sendNotification);
    EXPECT_DOUBLE_EQ (withoutCallback.value, 50.0);
}

TEST (IntensityDragger, ShowsTheValueRoundedHalfToEven)
{
    // juce::roundToInt takes halves to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2%"}, {3.5, "4%"}, {3.49, "3%"}, {0.0, "0%"}, {99.6, "100%"},
    };

    for (const auto& [value, shows] : cases)
    {
        Field field;
        field.dragger.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (field.shown(), shows) << value;
    }
}

TEST_F (MonoLookAndFeelTest, IntensityFieldHighlightsAndBrightensItsTextOnlyWhileHovered)
{
    IntensityDragger dragger;
    dragger.setSize (80, 46);
    const auto background = testLook().getWindowColour();

    // The hover state comes from real mouse entry and exit, then the field is painted.
    const auto paintWhile = [&] (bool hovered)
    {
        // The exit position, x = 200, lies outside the 80-pixel width, as it would when the mouse
        // really leaves.
        if (hovered)
            dragger.mouseEnter (mouseEventAt (dragger, {40.0f, 23.0f}));
        else
            dragger.mouseExit (mouseEventAt (dragger, {200.0f, 23.0f}));

        return snapshot (dragger);
    };

    /** The brightest red value of the text, which is white on the dark window colour. */
    const auto brightestText = [] (const juce::Image& image)
    {
        // Taking the maximum finds pixels fully covered by a glyph and ignores its softened edges
        // and the darker background.
        int brightest = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());

        return brightest;
    };

    dragger.setValue (3.0, juce::dontSendNotification);
    const auto plain = paintWhile (false);
    const auto hovered = paintWhile (true);
    // The third picture shows that leaving the field undoes the highlight, not just that it starts
    // without one.
    const auto afterExit = paintWhile (false);

    // Above the text, inside the rounded highlight; and a corner outside its rounding.
    const juce::Point<int> insideHighlight (40, 3), outsideRounding (1, 1);

    EXPECT_EQ (plain.getPixelAt (insideHighlight.x, insideHighlight.y), background);
    EXPECT_GT (hovered.getPixelAt (insideHighlight.x, insideHighlight.y).getPerceivedBrightness(),
               background.getPerceivedBrightness() + 0.01f);
    EXPECT_EQ (hovered.getPixelAt (outsideRounding.x, outsideRounding.y), background);
    EXPECT_EQ (afterExit.getPixelAt (insideHighlight.x, insideHighlight.y), background);

    // White at full alpha while hovered; at 0.92 over the window colour otherwise.
    const auto slightlyTransparent = juce::roundToInt (0.92 * 255.0 + 0.08 * background.getRed());
    // At rest the text is about 0.92 * 255 = 235 plus a small share of the dark window colour, so
    // 250 is reached only at full alpha.
    EXPECT_GE (brightestText (hovered), 250);
    EXPECT_NEAR (brightestText (plain), slightlyTransparent, 4);
    EXPECT_NEAR (brightestText (afterExit), slightlyTransparent, 4);

    juce::Image strip (juce::Image::ARGB, 80 * 2, 46, true);
    {
        // The inner scope ends the drawing context before the strip is read for scaling.
        juce::Graphics g (strip);
        g.drawImageAt (plain, 0, 0);
        g.drawImageAt (hovered, 80, 0);
    }
    expectMatchesReferencePicture (strip.rescaled (strip.getWidth() * 2, strip.getHeight() * 2), "intensity");
}
