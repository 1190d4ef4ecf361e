/*
 * Draws a disk on the round transport body and a plus sign at its upper right. The body comes
 * first because it fills the circle; both glyph parts then share the colour picked for the
 * button's state. drawFloppy stands apart from paintButton so that a derived button can put
 * another sign beside the disk.
 */
#include "widgets/SaveNewBtn.h"

#include "widgets/MonoLookAndFeel.h"

SaveNewBtn::SaveNewBtn()
    : TransportBtn ("Save as new preset")
{
}

SaveNewBtn::~SaveNewBtn() = default;

void SaveNewBtn::drawFloppy (juce::Graphics& g, juce::Rectangle<float> circle, float d, juce::Colour c) const
{
    const auto cx = circle.getCentreX();
    const auto cy = circle.getCentreY();
    const auto side = 0.5f * d;
    const auto left = cx - side / 2.0f;
    // The disk sits slightly low: for d = 100 and a circle at the origin, it spans 25 to 75 across
    // and 27 to 77 down.
    const auto top = cy - side / 2.0f + 0.02f * d;
    const auto right = left + side;
    const auto bottom = top + side;
    const auto k = 0.08f * side;
    // Three corners are rounded by k, but the upper right one is cut at a slant, by 11 for d =
    // 100.
    const auto clipped = 0.22f * side;

    juce::Path disk;
    disk.startNewSubPath (left + k, top);
    disk.lineTo (right - clipped, top);
    disk.lineTo (right, top + clipped);
    disk.lineTo (right, bottom - k);
    disk.quadraticTo (right, bottom, right - k, bottom);
    disk.lineTo (left + k, bottom);
    disk.quadraticTo (left, bottom, left, bottom - k);
    disk.lineTo (left, top + k);
    disk.quadraticTo (left, top, left + k, top);
    disk.closeSubPath();

    g.setColour (c);
    g.fillPath (disk);

    g.setColour (MonoLookAndFeel::of (*this).getWindowColour().withAlpha (0.45f));
    // The upper panel must end before the cut corner: for d = 100 it runs from 31 to 60.04, and
    // the cut begins at 64.
    g.fillRoundedRectangle (left + 0.12f * side, top + 0.08f * side, 0.88f * (0.88f * side - clipped), 0.32f * side,
                            1.5f);
    g.fillRoundedRectangle (cx - 0.16f * side, top + 0.68f * side, 0.32f * side, 0.17f * side, 1.5f);

    g.setColour (c);
}

void SaveNewBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto circle = getCircleBounds();
    const auto d = circle.getWidth();
    paintNeumorphicCircle (g, circle, highlighted, down);

    const auto colour = getGlyphColour (highlighted, down, true);
    drawFloppy (g, circle, d, colour);

    // For d = 100 the plus is centred on (78, 20) with arms of 10, and the disk's cut corner keeps
    // the two apart.
    const auto px = circle.getX() + 0.78f * d;
    const auto py = circle.getY() + 0.2f * d;
    const auto length = 0.2f * d;
    const auto thickness = 0.065f * d;

    g.setColour (colour);
    g.fillRoundedRectangle (px - length / 2.0f, py - thickness / 2.0f, length, thickness, 0.3f * thickness);
    g.fillRoundedRectangle (px - thickness / 2.0f, py - length / 2.0f, thickness, length, 0.3f * thickness);
}
