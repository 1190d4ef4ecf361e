/*
 * Checks five icon buttons: names and tooltips, circle geometry, glyph opacity by state, the
 * gear's outline, and a picture of them all. The first four tests read values straight from the
 * buttons or from a path. The last calls each paintButton directly on one sheet, passing hover and
 * press as arguments and setting the enabled state on the button, then compares the sheet with a
 * reference picture. The same button objects are reused across that sheet, so depth, size and
 * enabled state have to be put back between themes.
 */
#include "ui/UiTestSupport.h"
#include "widgets/CogwheelButton.h"
#include "widgets/OverwriteBtn.h"
#include "widgets/RedoBtn.h"
#include "widgets/SaveNewBtn.h"
#include "widgets/UndoBtn.h"

#include <gtest/gtest.h>

namespace
{
// The using declaration makes getGlyphColour public here, so a test can ask for the colour of a
// state without painting.
struct UndoProbe : UndoBtn
{
    using UndoBtn::getGlyphColour;
};

struct CogwheelProbe : CogwheelButton
{
    using CogwheelButton::getGlyphColour;
};

using IconButtonTest = MonoLookAndFeelTest;
} // namespace

TEST (IconButtons, CarryTheirNamesAndStartWithoutDepth)
{
    UndoBtn undo;
    RedoBtn redo;
    SaveNewBtn saveNew;
    OverwriteBtn overwrite;
    CogwheelButton cogwheel;

    // Base-class pointers let one loop check all five. The two save buttons carry the same name,
    // so the tooltip check below is what tells them apart.
    const std::pair<juce::Button*, const char*> names[] = {
        {&undo, "Undo"},
        {&redo, "Redo"},
        {&saveNew, "Save as new preset"},
        {&overwrite, "Save as new preset"},
        {&cogwheel, "Preferences"},
    };

    for (const auto& [button, name] : names)
    {
        EXPECT_EQ (button->getName(), name);
        EXPECT_FALSE (button->getClickingTogglesState());
    }

    EXPECT_EQ (overwrite.getTooltip(), "Save current preset");
    EXPECT_EQ (saveNew.getTooltip(), "");
    EXPECT_EQ (undo.depth, 0);
    EXPECT_EQ (redo.depth, 0);
}

TEST (IconButtons, CircleIsTheShorterSideLessFourCentred)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> circle;
    };

    // The diameter is the shorter side less 4, centred both ways: 40 by 30 gives 30 - 4 = 26, at x
    // = (40 - 26) / 2 = 7 and y = 2. At 3 by 3 the difference is -1, and the circle must collapse
    // to size 0 at the centre instead of turning negative.
    const Case cases[] = {
        {28, 28, {2.0f, 2.0f, 24.0f, 24.0f}},
        {40, 30, {7.0f, 2.0f, 26.0f, 26.0f}},
        {40, 30 + 20, {2.0f, 7.0f, 36.0f, 36.0f}},
        {3, 3, {1.5f, 1.5f, 0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        UndoBtn button;
        button.setSize (c.w, c.h);
        EXPECT_EQ (button.getCircleBounds(), c.circle) << c.w << " x " << c.h;
    }
}

TEST (IconButtons, GlyphOpacityFollowsTheButtonState)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool highlighted;
        bool down;
        float undoAlpha;
        float cogwheelAlpha;
    };

    const Case cases[] = {
        {"resting", true, false, false, 0.75f, 0.75f},
        {"hovered", true, true, false, 0.95f, 0.95f},
        {"held down, which JUCE also reports as highlighted", true, true, true, 0.82f, 0.82f},
        {"disabled", false, false, false, 0.25f, 0.75f},
    };

    UndoProbe undo;
    CogwheelProbe cogwheel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        undo.setEnabled (c.enabled);
        cogwheel.setEnabled (c.enabled);

        // The third argument is true for undo and false for the cogwheel; in the disabled case the
        // first must fade to 0.25 while the second stays at 0.75.
        const auto undoColour = undo.getGlyphColour (c.highlighted, c.down, true);
        const auto cogwheelColour = cogwheel.getGlyphColour (c.highlighted, c.down, false);

        // A JUCE colour keeps its alpha in 8 bits, so 0.75 comes back as 191 / 255 = 0.749. The
        // tolerance covers that rounding and is far below the gap between two states.
        EXPECT_NEAR (undoColour.getFloatAlpha(), c.undoAlpha, 0.003f);
        EXPECT_NEAR (cogwheelColour.getFloatAlpha(), c.cogwheelAlpha, 0.003f);
        EXPECT_EQ (undoColour.withAlpha (1.0f), juce::Colours::white);
    }
}

TEST (IconButtons, GearHasEightTeethAroundAHole)
{
    // A 28 by 28 button: d = 24, tips at 9.6 px, root at 7.488 px, hole 4.992 px.
    const juce::Point<float> c (14.0f, 14.0f);
    const auto gear = CogwheelButton::createGear (c, 24.0f);
    const auto pitch = juce::MathConstants<float>::twoPi / 8.0f;

    // Angles start at the right and run clockwise on screen, as y grows downwards.
    auto at = [c] (float radius, float angle)
    { return juce::Point<float> (c.x + radius * std::cos (angle), c.y + radius * std::sin (angle)); };

    EXPECT_FALSE (gear.contains (c)) << "the centre is a hole";
    EXPECT_FALSE (gear.contains (at (4.8f, 1.0f)));

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        const auto tooth = (float) i * pitch;
        EXPECT_TRUE (gear.contains (at (6.2f, tooth + 0.3f))) << "ring between hole and root";
        EXPECT_TRUE (gear.contains (at (9.4f, tooth))) << "tooth tip";
        // 8.5 px lies between root and tip, where the angle decides: filled on a tooth, empty half
        // a pitch (22.5 degrees) away from it.
        EXPECT_FALSE (gear.contains (at (8.5f, tooth + pitch / 2.0f))) << "gap between teeth";
        EXPECT_FALSE (gear.contains (at (9.8f, tooth))) << "beyond the tip";
    }

    const auto bounds = gear.getBounds();
    // The corners of a tip lie 0.26 of a pitch either side of the tooth's axis, so the rightmost
    // point is 9.6 * cos (0.204) = 9.40 px from the centre, not 9.6. The tip probe at 9.4 px above
    // is therefore just inside the edge, with no room for a larger radius.
    EXPECT_NEAR (bounds.getRight() - c.x, 9.6f * std::cos (0.26f * pitch), 0.01f);
    EXPECT_LE (bounds.getWidth(), 19.2f + 0.01f);
}

TEST_F (IconButtonTest, RendersEveryButtonInEveryState)
{
    // Compared with its committed reference picture, and kept for a person to look at.
    const int cell = 36;
    const int scale = 3;
    const juce::uint32 themes[] = {0xff2a1742, 0xff202428, 0xffd8d4cc};
    const int rowsPerTheme = 6;
    juce::Image sheet (juce::Image::ARGB, cell * 6 * scale, cell * rowsPerTheme * (int) std::size (themes) * scale,
                       true);
    juce::Graphics g (sheet);
    // Drawing coordinates stay in button pixels from here on; the transform enlarges them to the
    // sheet's 648 by 1944 pixels.
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    auto& lf = testLook();

    UndoBtn undo;
    RedoBtn redo;
    SaveNewBtn saveNew;
    OverwriteBtn overwrite;
    CogwheelButton cogwheel;
    using Painter = std::function<void (juce::Graphics&, bool, bool)>;
    const std::pair<TransportBtn*, Painter> buttons[] = {
        {&undo, [&] (juce::Graphics& gr, bool h, bool d) { undo.paintButton (gr, h, d); }},
        {&redo, [&] (juce::Graphics& gr, bool h, bool d) { redo.paintButton (gr, h, d); }},
        {&saveNew, [&] (juce::Graphics& gr, bool h, bool d) { saveNew.paintButton (gr, h, d); }},
        {&overwrite, [&] (juce::Graphics& gr, bool h, bool d) { overwrite.paintButton (gr, h, d); }},
        {&cogwheel, [&] (juce::Graphics& gr, bool h, bool d) { cogwheel.paintButton (gr, h, d); }},
    };

    for (size_t t = 0; t < std::size (themes); ++t)
    {
        lf.customColour = juce::Colour (themes[t]);
        lf.applyScheme();
        const auto top = (int) t * rowsPerTheme;
        g.setColour (lf.getWindowColour());
        g.fillRect (0, top * cell, cell * 6, cell * rowsPerTheme);

        // One row per button: resting, hovered, held down, disabled.
        for (int row = 0; row < 5; ++row)
        {
            auto& button = *buttons[row].first;
            button.setSize (28, 28);

            for (int state = 0; state < 4; ++state)
            {
                // The painters take no flag for disabled, so state 3 sets it on the button. State
                // 2 passes both flags, since a held button is also highlighted.
                button.setEnabled (state != 3);
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (state * cell + 4, (top + row) * cell + 4);
                buttons[row].second (g, state == 1 || state == 2, state == 2);
            }

            button.setEnabled (true);
        }

        // Undo and redo with depth 1, 3 and 5 (three dots at most); a wide button.
        const int depths[] = {1, 3, 5};

        for (int i = 0; i < 3; ++i)
        {
            // Undo alone is painted in this loop. Redo keeps the last depth, 5, for the
            // highlighted cell drawn after it.
            undo.depth = depths[i];
            redo.depth = depths[i];
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (i * cell + 4, (top + 5) * cell + 4);
            undo.paintButton (g, false, false);
            g.setOrigin (0, 0);
        }

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (3 * cell + 4, (top + 5) * cell + 4);
            redo.paintButton (g, true, false);
        }

        // Without this the next theme's plain undo and redo rows would be drawn with dots.
        undo.depth = 0;
        redo.depth = 0;
        {
            saveNew.setSize (40, 30);
            juce::Graphics::ScopedSaveState saved (g);
            // The 40 by 30 button is wider than a cell: it spans x = 142 to 182 and reaches into
            // the sixth column, which this row leaves empty. The next theme sets it back to 28 by
            // 28.
            g.setOrigin (4 * cell - 2, (top + 5) * cell + 2);
            saveNew.paintButton (g, false, false);
        }
    }

    expectMatchesReferencePicture (sheet, "icon-buttons");
}
