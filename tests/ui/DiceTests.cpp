/*
 * Drives both kinds of dice button through clicks, rolls and painting, and checks the DiceBounce
 * functions that compute a die's pose and its transform. DieDriver gives the die a manual clock
 * and calls its mouse and timer handlers directly, so the tests step through a roll to the
 * millisecond without waiting. The driver takes onRollEnd for its own count, while onRollStart is
 * left for a test to set. The last test paints the dice in many states onto one sheet and compares
 * that with a reference picture.
 */
#include "ui/UiTestSupport.h"
#include "widgets/DiceBounce.h"
#include "widgets/DiceButton.h"
#include "widgets/TextDiceButton.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the roll reports of one die and drives it by hand. */
template <typename Die>
struct DieDriver
{
    // The driver keeps a reference to the die and the callback captures this, so the die has to
    // exist first and must not report an end once the driver is gone. Setting onRollEnd again in a
    // test would stop the count.
    explicit DieDriver (Die& d)
        : die (d)
    {
        die.clock = clock.function();
        die.setSize (40, 40);
        die.onRollEnd = [this] { ++ends; };
    }

    void click() { die.mouseDown (mouseEventAt (die, {20.0f, 20.0f})); }

    /** Moves the clock on and delivers a timer tick, as JUCE does only while the timer runs. */
    void advance (int ms)
    {
        // The clock moves before the tick, so the die sees the new time. One call delivers at most
        // one tick, however many milliseconds it spans.
        clock.nowMs += ms;

        if (die.isTimerRunning())
            die.timerCallback();
    }

    Die& die;
    ManualClock clock;
    int ends = 0;
};

struct PoseCase
{
    double p;
    DiceBounce::Pose expected;
};

void expectPose (const DiceBounce::Pose& actual, const DiceBounce::Pose& expected)
{
    EXPECT_FLOAT_EQ (actual.scaleX, expected.scaleX);
    EXPECT_FLOAT_EQ (actual.scaleY, expected.scaleY);
    // Offsets and angles are compared with a fixed margin because some expected values are zero,
    // where a comparison in units of the last place allows next to no rounding error.
    EXPECT_NEAR (actual.yOffset, expected.yOffset, 1.0e-6);
    EXPECT_NEAR (actual.degrees, expected.degrees, 1.0e-5);
}

using DiceTest = MonoLookAndFeelTest;
} // namespace

TEST_F (DiceTest, DieReportsTheRollStartAtOnceAndItsEndAfterTheRollLength)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    int starts = 0;
    bool endedBeforeStart = false;
    // Recording whether an end was already counted shows the order of the two callbacks, which the
    // counts alone would not.
    die.onRollStart = [&]
    {
        ++starts;
        endedBeforeStart = driver.ends > 0;
    };

    EXPECT_EQ (die.face, 5);
    EXPECT_FALSE (die.isTimerRunning());

    driver.click();
    EXPECT_EQ (starts, 1);
    EXPECT_FALSE (endedBeforeStart);
    // The face changes within the click itself, before any tick.
    EXPECT_NE (die.face, 5);
    EXPECT_TRUE (die.rolling);
    EXPECT_TRUE (die.isTimerRunning());
    EXPECT_EQ (die.rollStartMs, driver.clock.nowMs);

    // One millisecond short of the 800 ms roll the tick must change nothing; the next one ends the
    // roll.
    driver.advance (799);
    EXPECT_EQ (driver.ends, 0);
    EXPECT_TRUE (die.rolling);

    driver.advance (1);
    EXPECT_EQ (driver.ends, 1);
    EXPECT_FALSE (die.rolling);
    EXPECT_FALSE (die.isTimerRunning());

    // The timer has stopped, so no tick is delivered and the end is not reported twice.
    driver.advance (1000);
    EXPECT_EQ (driver.ends, 1);
    EXPECT_EQ (starts, 1);
}

TEST_F (DiceTest, TextDieReportsOnlyTheEndAfterItsRollLength)
{
    for (const auto length : {600, 190})
    {
        SCOPED_TRACE (length);
        TextDiceButton die ("rnd");
        DieDriver<TextDiceButton> driver (die);

        // The 600 ms pass leaves the length untouched and so tests the default; the 190 ms pass
        // shows that a changed length is honoured.
        if (length != 600)
            die.rollLengthMs = length;
        else
            EXPECT_EQ (die.rollLengthMs, 600);

        driver.click();
        EXPECT_TRUE (die.rolling);
        EXPECT_TRUE (die.isTimerRunning());

        driver.advance (length - 1);
        EXPECT_EQ (driver.ends, 0);

        driver.advance (1);
        EXPECT_EQ (driver.ends, 1);
        EXPECT_FALSE (die.rolling);
        EXPECT_FALSE (die.isTimerRunning());
    }
}

TEST_F (DiceTest, ASecondClickRestartsTheRollAndPostponesTheEnd)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    std::vector<int> facesAtStart;
    // The face is read inside the callback, which shows that it is already the new one when
    // onRollStart runs.
    die.onRollStart = [&] { facesAtStart.push_back (die.face); };

    driver.click();
    driver.advance (300);
    const auto secondStart = driver.clock.nowMs;
    driver.click();

    ASSERT_EQ (facesAtStart.size(), 2u);
    EXPECT_NE (facesAtStart[0], 5);
    EXPECT_NE (facesAtStart[1], facesAtStart[0]);
    EXPECT_EQ (die.rollStartMs, secondStart);

    // This tick comes 1099 ms after the first click, well past the 800 ms at which the first roll
    // would have ended.
    driver.advance (799);
    EXPECT_EQ (driver.ends, 0) << "the first roll's end must not be reported";

    driver.advance (1);
    EXPECT_EQ (driver.ends, 1);

    TextDiceButton text ("fav");
    DieDriver<TextDiceButton> textDriver (text);
    textDriver.click();
    textDriver.advance (300);
    textDriver.click();
    // Likewise 899 ms after the first click, beyond the 600 ms of the roll that was replaced.
    textDriver.advance (599);
    EXPECT_EQ (textDriver.ends, 0);
    textDriver.advance (1);
    EXPECT_EQ (textDriver.ends, 1);
}

TEST_F (DiceTest, EveryClickShowsAFaceOtherThanTheOneBefore)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    // A fixed seed makes the sequence of faces repeatable; with a random one, 60 clicks could now
    // and then miss a face and fail the last check.
    die.random.setSeed (1234);
    std::set<int> seen;

    for (int i = 0; i < 60; ++i)
    {
        const auto before = die.face;
        // The clock stands still here, so from the second click on the die is clicked while it is
        // still rolling.
        driver.click();
        ASSERT_NE (die.face, before);
        ASSERT_GE (die.face, 1);
        ASSERT_LE (die.face, 6);
        seen.insert (die.face);
    }

    EXPECT_EQ (seen.size(), 6u);
}

TEST_F (DiceTest, ADisabledDieIgnoresClicks)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    int starts = 0;
    die.onRollStart = [&] { ++starts; };
    die.setEnabled (false);

    driver.click();
    driver.advance (2000);
    EXPECT_EQ (die.face, 5);
    EXPECT_EQ (starts, 0);
    EXPECT_EQ (driver.ends, 0);
    EXPECT_FALSE (die.rolling);
    EXPECT_FALSE (die.isTimerRunning());

    TextDiceButton text ("all");
    DieDriver<TextDiceButton> textDriver (text);
    text.setEnabled (false);
    textDriver.click();
    textDriver.advance (2000);
    EXPECT_EQ (textDriver.ends, 0);
    EXPECT_FALSE (text.rolling);
    EXPECT_FALSE (text.isTimerRunning());
}

TEST_F (DiceTest, ADieDisabledDuringItsRollStillFinishesIt)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    driver.click();
    driver.advance (200);
    // Being disabled blocks new clicks only; the ticks of a running roll still count, and 200 +
    // 600 ms complete it.
    die.setEnabled (false);
    EXPECT_TRUE (die.rolling);

    driver.advance (600);
    EXPECT_EQ (driver.ends, 1);
    EXPECT_FALSE (die.rolling);

    TextDiceButton text ("rnd");
    DieDriver<TextDiceButton> textDriver (text);
    textDriver.click();
    text.setEnabled (false);
    textDriver.advance (600);
    EXPECT_EQ (textDriver.ends, 1);
}

TEST_F (DiceTest, TheRollIsTimedFromAfterTheStartCallback)
{
    DiceButton die;
    DieDriver<DiceButton> driver (die);
    // The start time is taken after the callback returns. Taken before it, the slow callback would
    // use up 500 of the 800 ms, and the tick at 799 ms below would already report the end.
    die.onRollStart = [&] { driver.clock.nowMs += 500; }; // a slow callback

    const auto clickedAt = driver.clock.nowMs;
    driver.click();
    EXPECT_EQ (die.rollStartMs, clickedAt + 500);

    driver.advance (799);
    EXPECT_EQ (driver.ends, 0);
    driver.advance (1);
    EXPECT_EQ (driver.ends, 1);
}

TEST_F (DiceTest, HoverAndTooltip)
{
    DiceButton die;
    TextDiceButton text ("rnd");
    die.tooltip = "Randomly mutate";
    text.tooltip = "Load a random plugin";

    EXPECT_EQ (die.getTooltip(), "Randomly mutate");
    EXPECT_EQ (text.getTooltip(), "Load a random plugin");
    EXPECT_EQ (text.labelText, "rnd");

    die.mouseEnter (mouseEventAt (die, {}));
    text.mouseEnter (mouseEventAt (text, {}));
    EXPECT_TRUE (die.hovering);
    EXPECT_TRUE (text.hovering);

    die.mouseExit (mouseEventAt (die, {}));
    text.mouseExit (mouseEventAt (text, {}));
    EXPECT_FALSE (die.hovering);
    EXPECT_FALSE (text.hovering);

    for (const auto& drawable : die.faceDrawables)
        EXPECT_NE (drawable, nullptr);
}

TEST (DiceBounce, PassesThroughItsKeyFramesAndEasesBetweenThem)
{
    // Progress outside 0 to 1 is clamped, so -0.5 and 3.0 give the resting pose. At 0.125, halfway
    // between the keys at 0 and 0.25, the easing has covered exactly half the way: the offset is
    // -0.12 of -0.24 and the angle -7.5 of -15.
    const PoseCase cases[] = {
        {0.0, {1.0f, 1.0f, 0.0f, 0.0f}},        {0.125, {0.98f, 1.03f, -0.12f, -7.5f}},
        {0.25, {0.96f, 1.06f, -0.24f, -15.0f}}, {0.5, {1.08f, 0.92f, 0.0f, 0.0f}},
        {0.7, {0.98f, 1.02f, -0.10f, 8.0f}},    {1.0, {1.0f, 1.0f, 0.0f, 0.0f}},
        {-0.5, {1.0f, 1.0f, 0.0f, 0.0f}},       {3.0, {1.0f, 1.0f, 0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        expectPose (DiceBounce::sampleBounce (c.p), c.expected);
    }

    // Exactly on the keys, not merely close.
    const auto quarter = DiceBounce::sampleBounce (0.25);
    EXPECT_EQ (quarter.scaleX, 0.96f);
    EXPECT_EQ (quarter.yOffset, -0.24f);
    EXPECT_EQ (DiceBounce::sampleBounce (0.5).scaleX, 1.08f);
}

TEST (DiceBounce, PoseFollowsRollHoverAndEnabledState)
{
    struct Case
    {
        const char* what;
        bool rolling;
        double progress;
        bool hovering;
        bool enabled;
        DiceBounce::Pose expected;
    };

    // Hover enlarges only an enabled die at rest: a disabled one gets 0.92 even when hovered, and
    // a finished roll stays at 1.0 instead of 1.04. The disabled scale multiplies the roll's, 0.96
    // * 0.92 = 0.8832, and leaves offset and angle alone.
    const Case cases[] = {
        {"at rest", false, 0.0, false, true, {1.0f, 1.0f, 0.0f, 0.0f}},
        {"hovered", false, 0.0, true, true, {1.04f, 1.04f, 0.0f, 0.0f}},
        {"hovered but disabled", false, 0.0, true, false, {0.92f, 0.92f, 0.0f, 0.0f}},
        {"disabled", false, 0.0, false, false, {0.92f, 0.92f, 0.0f, 0.0f}},
        {"rolling", true, 0.25, true, true, {0.96f, 1.06f, -0.24f, -15.0f}},
        {"rolling, disabled", true, 0.25, false, false, {0.96f * 0.92f, 1.06f * 0.92f, -0.24f, -15.0f}},
        {"rolling, finished", true, 1.0, true, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectPose (DiceBounce::poseFor (c.rolling, c.progress, c.hovering, c.enabled), c.expected);
    }

    // The arguments are start, now and length: (1200 - 1000) / 800 = 0.25. A time before the start
    // gives 0, one past the end gives 1, and a zero length counts as finished instead of dividing
    // by zero.
    EXPECT_DOUBLE_EQ (DiceBounce::progressOf (1000, 1200, 800), 0.25);
    EXPECT_DOUBLE_EQ (DiceBounce::progressOf (1000, 900, 800), 0.0);
    EXPECT_DOUBLE_EQ (DiceBounce::progressOf (1000, 5000, 800), 1.0);
    EXPECT_DOUBLE_EQ (DiceBounce::progressOf (1000, 1000, 0), 1.0);
}

TEST (DiceBounce, MapsFaceSpaceOntoTheComponent)
{
    const juce::Rectangle<float> square (0.0f, 0.0f, 40.0f, 40.0f);
    // Face space is 100 units wide with its centre at (50, 50), and is fitted to 94 % of the
    // square's side. Ten units therefore become 3.76 pixels.
    const auto size = 0.94f * 40.0f; // 37.6

    auto map = [] (const juce::AffineTransform& t, float x, float y)
    {
        // transformPoint changes its arguments in place; x and y are copies, so the caller's
        // values are untouched.
        t.transformPoint (x, y);
        return juce::Point<float> (x, y);
    };

    const auto rest = DiceBounce::transformFor (square, {}, true);
    EXPECT_NEAR (map (rest, 50.0f, 50.0f).x, 20.0f, 1.0e-4);
    EXPECT_NEAR (map (rest, 50.0f, 50.0f).y, 20.0f, 1.0e-4);
    EXPECT_NEAR (map (rest, 60.0f, 50.0f).x, 20.0f + 0.1f * size, 1.0e-4);

    const auto lifted = DiceBounce::transformFor (square, DiceBounce::sampleBounce (0.25), true);
    // The offset is a fraction of the die's size, negative upwards: 0.24 * 37.6 = 9.024 pixels.
    // Scale and turn act about the centre, so its x does not move.
    EXPECT_NEAR (map (lifted, 50.0f, 50.0f).y, 20.0f - 9.024f, 1.0e-4);
    EXPECT_NEAR (map (lifted, 50.0f, 50.0f).x, 20.0f, 1.0e-4);

    // The cube never turns: a point right of the centre stays level with it.
    const auto cube = DiceBounce::transformFor (square, DiceBounce::sampleBounce (0.25), false);
    EXPECT_NEAR (map (cube, 60.0f, 50.0f).y, map (cube, 50.0f, 50.0f).y, 1.0e-4);
    EXPECT_NEAR (map (cube, 60.0f, 50.0f).x, 20.0f + 0.1f * 0.96f * size, 1.0e-4);
    // The same pose with the turn allowed tilts the point by 15 degrees, which puts it about one
    // pixel off the centre's level.
    EXPECT_GT (std::abs (map (lifted, 60.0f, 50.0f).y - map (lifted, 50.0f, 50.0f).y), 0.5f);

    // A wide die fits its height and stays centred.
    const auto wide = DiceBounce::transformFor ({0.0f, 0.0f, 60.0f, 40.0f}, {}, true);
    // The size comes from the shorter side, 40, so it is again 37.6, while the centre moves to
    // half the width, 30.
    EXPECT_NEAR (map (wide, 50.0f, 50.0f).x, 30.0f, 1.0e-4);
    EXPECT_NEAR (map (wide, 60.0f, 50.0f).x, 30.0f + 0.1f * size, 1.0e-4);
}

TEST_F (DiceTest, ADieWithoutAreaPaintsNothing)
{
    // The image starts cleared to transparent, so a single painted pixel would show up as alpha
    // above zero.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);

    DiceButton die;
    TextDiceButton text ("rnd");

    // One side at a time is zero, since either alone leaves no area to draw in.
    for (const auto& size : {juce::Point<int> (0, 40), juce::Point<int> (40, 0)})
    {
        die.setSize (size.x, size.y);
        text.setSize (size.x, size.y);
        die.use3D = false;
        die.paint (g);
        die.use3D = true;
        die.paint (g);
        text.paint (g);
    }

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (DiceTest, RendersEveryFaceTheCubeAndTheTextDice)
{
    // Compared with its committed reference picture, and kept for a person to look at.
    const int cell = 72;
    const juce::uint32 themes[] = {0xff2a1742, 0xffd8d4cc};
    // Eight columns, and four rows for each theme: with two themes the sheet is 576 by 576 pixels.
    juce::Image sheet (juce::Image::ARGB, cell * 8, cell * 4 * (int) std::size (themes), true);
    juce::Graphics g (sheet);
    auto& lf = testLook();

    auto paintAt = [&g, cell] (juce::Component& c, int column, int row)
    {
        // The saved state restores the origin afterwards; without it the next cell would be placed
        // relative to this one. The 4 pixel shift centres a 64 pixel die in its 72 pixel cell.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (column * cell + 4, row * cell + 4);
        c.paintEntireComponent (g, true);
    };

    for (size_t t = 0; t < std::size (themes); ++t)
    {
        lf.customColour = juce::Colour (themes[t]);
        // The scheme is applied after its colour is set and before the window colour is read for
        // the background.
        lf.applyScheme();
        const auto top = (int) t * 4;
        g.setColour (lf.getWindowColour());
        g.fillRect (0, top * cell, sheet.getWidth(), cell * 4);

        DiceButton die;
        ManualClock clock;
        // With a manual clock the rolling dice are caught at the same moment on every run, which a
        // comparison of pictures needs.
        die.clock = clock.function();
        die.setSize (cell - 8, cell - 8);

        for (int face = 1; face <= 6; ++face)
        {
            // The face is set directly because a click would choose a random one and start a roll.
            die.face = face;
            paintAt (die, face - 1, top);
        }

        die.face = 3;
        die.setEnabled (false);
        paintAt (die, 6, top);
        die.setEnabled (true);
        die.hovering = true;
        paintAt (die, 7, top);
        // The same die is painted again below, so a state left on would spoil the cells that
        // follow.
        die.hovering = false;

        // The mutate die as a cube: rest, hover, disabled, a quarter into the roll.
        die.use3D = true;
        paintAt (die, 0, top + 1);
        die.hovering = true;
        paintAt (die, 1, top + 1);
        die.hovering = false;
        die.setEnabled (false);
        paintAt (die, 2, top + 1);
        die.setEnabled (true);
        die.use3D = false;
        die.rolling = true;
        // 200 of the 800 ms is progress 0.25, the key frame with the highest lift. Setting the
        // fields by hand avoids the new face a click would bring. The flat die is painted first,
        // then the cube in the same pose.
        die.rollStartMs = clock.nowMs - 200;
        paintAt (die, 3, top + 1);
        die.use3D = true;
        paintAt (die, 4, top + 1);
        die.rolling = false;

        int column = 0;

        for (const auto* word : {"rnd", "fav", "all"})
        {
            TextDiceButton text (word);
            text.clock = clock.function();
            text.setSize (cell - 8, cell - 8);
            paintAt (text, column++, top + 2);
            text.hovering = true;
            paintAt (text, column++, top + 2);
            text.hovering = false;

            // Three words in three states would need nine cells, but the row has eight: after the
            // hovered "all" the column is 8, so that word has no disabled picture.
            if (column < 8)
            {
                text.setEnabled (false);
                paintAt (text, column++, top + 2);
                text.setEnabled (true);
            }
        }

        TextDiceButton rolling ("rnd");
        rolling.clock = clock.function();
        rolling.setSize (cell - 8, cell - 8);
        rolling.rolling = true;
        rolling.rollStartMs = clock.nowMs - 150; // a quarter of 600 ms: the highest lift
        paintAt (rolling, 0, top + 3);

        // As the header lays them out: 48 by 48, and the preset row's 36 by 36.
        TextDiceButton small ("fav");
        // These dice are smaller than the cell and sit at its top left corner, inside the margin.
        // They are at rest and need no manual clock.
        small.setSize (36, 36);
        paintAt (small, 1, top + 3);
        DiceButton headerDie;
        headerDie.use3D = true;
        headerDie.setSize (48, 48);
        paintAt (headerDie, 2, top + 3);
        DiceButton groupDie;
        groupDie.setSize (18, 18);
        paintAt (groupDie, 3, top + 3);
    }

    expectMatchesReferencePicture (sheet, "dice");
}
