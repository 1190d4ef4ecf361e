/*
 * Draws a small key whose shade follows the mouse state and, on it, a pipette laid out along a
 * slanting axis. The glyph's positions are scaled from one square fitted into the button, and a
 * single opacity carries the disabled, hovered or resting look to its parts.
 */
#include "widgets/PipetteButton.h"

#include "widgets/MonoLookAndFeel.h"

namespace
{
const juce::Colour kGlyphColour (0xff5dcde0);
}

PipetteButton::PipetteButton()
    : juce::Button ("PipetteButton")
{
}

void PipetteButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.5f);

    const auto surface = MonoLookAndFeel::of (*this).getAppSurface();
    const auto body = down ? surface.darker (0.18f) : highlighted ? surface.brighter (0.12f) : surface.darker (0.04f);
    g.setColour (body);
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 0.8f);

    // Disabled is tested first, so hovering does not brighten the glyph of a disabled button.
    const float a = !isEnabled() ? 0.28f : highlighted ? 1.0f : 0.82f;

    const auto iconArea = r.reduced (3.0f);
    const float q = juce::jmin (iconArea.getWidth(), iconArea.getHeight());
    // The square keeps the glyph's proportions in an oblong button: 30 by 24 leaves an icon area
    // of 21 by 15, so q is 15.
    const auto square = iconArea.withSizeKeepingCentre (q, q);
    const float x0 = square.getX();
    const float y0 = square.getY();

    const juce::Point<float> tip (x0 + 0.18f * q, y0 + 0.78f * q);
    const juce::Point<float> bulb (x0 + 0.76f * q, y0 + 0.18f * q);
    const auto toTip = tip - bulb;
    const float length = toTip.getDistanceFromOrigin();
    // u points from the bulb to the tip and n is u turned by a quarter, for offsets along and
    // across the pipette. With no room for an icon the length is zero, and the fixed direction
    // avoids dividing by it.
    const auto u = length > 0.0f ? toTip / length : juce::Point<float> (0.0f, 1.0f);
    const juce::Point<float> n (-u.y, u.x);
    const float w = 0.075f * q;
    const auto drop = tip + u * (0.1f * q);

    juce::Path stem;
    stem.startNewSubPath (bulb + n * w);
    stem.lineTo (tip + n * w);
    stem.lineTo (tip - n * w);
    stem.lineTo (bulb - n * w);
    stem.closeSubPath();
    stem.addEllipse (bulb.x - 1.55f * w, bulb.y - 1.55f * w, 3.1f * w, 3.1f * w);

    juce::Path point;
    point.addTriangle (tip + n * w, tip - n * w, drop);

    g.setColour (kGlyphColour.withAlpha (a));
    g.fillPath (stem);
    g.fillPath (point);

    g.setColour (juce::Colours::white.withAlpha (0.35f * a));
    // n points up and to the left here, so the highlight lies on the stem's upper side, inside its
    // half width w.
    g.drawLine ({bulb + n * (0.35f * w), tip + n * (0.35f * w)}, 0.9f);

    g.setColour (kGlyphColour.withAlpha (0.9f * a));
    const float dropRadius = 0.038f * q;
    g.fillEllipse (drop.x - dropRadius, drop.y - dropRadius, 2.0f * dropRadius, 2.0f * dropRadius);
}
