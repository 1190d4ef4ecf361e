/*
 * Draws the save glyph of its base class and sets a check mark beside its upper right corner, in
 * the same state-dependent colour.
 */
#include "widgets/OverwriteBtn.h"

OverwriteBtn::OverwriteBtn()
{
    setTooltip ("Save current preset");
}

OverwriteBtn::~OverwriteBtn() = default;

void OverwriteBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto circle = getCircleBounds();
    const auto d = circle.getWidth();
    paintNeumorphicCircle (g, circle, highlighted, down);

    const auto colour = getGlyphColour (highlighted, down, true);
    drawFloppy (g, circle, d, colour);

    const auto m = 0.18f * d;
    const auto px = circle.getX() + 0.78f * d;
    const auto py = circle.getY() + 0.1f * d;

    // With d = 100 and the circle at the origin, the tick runs from (69, 15.4) through (76.56,
    // 24.04) to (88.44, 7.84).
    juce::Path tick;
    tick.startNewSubPath (px - 0.5f * m, py + 0.3f * m);
    tick.lineTo (px - 0.08f * m, py + 0.78f * m);
    tick.lineTo (px + 0.58f * m, py - 0.12f * m);

    g.setColour (colour);
    g.strokePath (tick, juce::PathStrokeType (0.058f * d, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
