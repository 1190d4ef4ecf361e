/*
 * Supplies the parts from which round buttons compose their paintButton: the circle, the body, the
 * glyph colour and two shared glyphs. A subclass takes the circle from getCircleBounds and paints
 * the body before its glyph, since the body fills the circle. The glyph helpers work on the
 * graphics context they are given and scale with the diameter d. Nothing is stored between paints;
 * the look follows from the arguments, the look and feel, and the button's size and enabled state.
 */
#include "widgets/TransportBtn.h"

#include "widgets/MonoLookAndFeel.h"

namespace
{
// Keeps the rim's stroke inside the filled edge: a circle 20 wide gets an outline of 19, which a
// 0.8 line widens to 19.8. Below a width of 1 it clamps to zero.
juce::Rectangle<float> outlineBounds (juce::Rectangle<float> r)
{
    return {r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
            juce::jmax (0.0f, r.getHeight() - 1.0f)};
}

// bottomY may lie above the ellipse's lower edge. From there down the gradient keeps its end
// colour, which is how the pressed body's shadow stops at half height.
void fillEllipseVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom,
                          float bottomY)
{
    g.setGradientFill (juce::ColourGradient (top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), bottomY, false));
    g.fillEllipse (r);
}

// The gradient is radial, centred a quarter of the way down with a radius of a quarter of the
// height, so the gloss fades out at the top edge and at the middle.
void fillGloss (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    const auto cx = r.getCentreX();
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), cx,
                                             r.getY() + 0.25f * r.getHeight(), juce::Colours::transparentBlack, cx,
                                             r.getY() + 0.5f * r.getHeight(), true));
    g.fillEllipse (r);
}
} // namespace

TransportBtn::TransportBtn (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

TransportBtn::~TransportBtn() = default;

void TransportBtn::paintNeumorphicCircle (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted,
                                          bool down) const
{
    const auto& lf = MonoLookAndFeel::of (*this);
    const auto s = lf.getAppSurface();
    const auto rim = lf.getAppBorder().brighter (0.3f);
    const auto x = r.getX();
    const auto y = r.getY();
    const auto w = r.getWidth();
    const auto h = r.getHeight();
    const auto outline = outlineBounds (r);

    // Tested before highlighted, because a button held down under the mouse is both.
    if (down)
    {
        fillEllipseVertical (g, r, s, s.darker (0.2f).darker (0.15f), y + h);
        fillEllipseVertical (g, r, juce::Colours::black.withAlpha (0.4f), juce::Colours::transparentBlack,
                             y + 0.5f * h);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawEllipse (outline, 0.8f);
        return;
    }

    if (highlighted)
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (x - 0.5f, y + 2.0f, w + 1.0f, h + 1.0f);
        fillEllipseVertical (g, r, s.brighter (0.28f), s.darker (0.2f), y + h);
        fillGloss (g, r, 0.12f);
        g.setColour (rim.withAlpha (0.55f));
        g.drawEllipse (outline, 0.8f);
        g.setColour (rim.withAlpha (0.18f));
        // The ring is 3 wide and its centre line lies 1.5 outside the circle, so the glow starts
        // at the circle's edge and spreads outwards.
        g.drawEllipse (x - 1.5f, y - 1.5f, w + 3.0f, h + 3.0f, 3.0f);
        return;
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillEllipse (x - 0.5f, y + 1.5f, w + 1.0f, h + 1.0f);
    fillEllipseVertical (g, r, s.brighter (0.15f), s.darker (0.2f), y + h);
    fillGloss (g, r, 0.1f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawEllipse (outline, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawEllipse (outline, 0.8f);
}

juce::Rectangle<float> TransportBtn::getCircleBounds() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Leaves a margin of 2 on the tighter side: a button of 40 by 30 gets a circle of 26 at (7,
    // 2). Under 4 pixels the diameter is zero.
    const auto d = juce::jmax (0.0f, juce::jmin (w, h) - 4.0f);
    return {(w - d) / 2.0f, (h - d) / 2.0f, d, d};
}

juce::Colour TransportBtn::getGlyphColour (bool highlighted, bool down, bool hasDisabledLook) const
{
    auto alpha = down ? 0.82f : (highlighted ? 0.95f : 0.75f);

    // Being disabled overrides both hover and press.
    if (hasDisabledLook && !isEnabled())
        alpha = 0.25f;

    return juce::Colours::white.withAlpha (alpha);
}

// Draws in the colour already set on g, so the caller must set it first.
void TransportBtn::drawReturnArrow (juce::Graphics& g, juce::Point<float> c, float d, float direction)
{
    // Drawn for undo (direction -1) and mirrored about the centre line for redo.
    auto x = [&] (float offset) { return c.x - direction * offset * d; };

    // For undo with d = 100 and c at the origin, the stem goes from (28, -16) down to (28, 4) and
    // left to (-24, 4), which is also the head's tip.
    juce::Path stem;
    stem.startNewSubPath (x (0.28f), c.y - 0.16f * d);
    stem.lineTo (x (0.28f), c.y + 0.04f * d);
    stem.lineTo (x (-0.24f), c.y + 0.04f * d);
    g.strokePath (stem, juce::PathStrokeType (0.1f * d, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path head;
    head.addTriangle (x (-0.24f), c.y + 0.04f * d, x (-0.06f), c.y - 0.11f * d, x (-0.06f), c.y + 0.19f * d);
    g.fillPath (head);
}

void TransportBtn::drawDepthDots (juce::Graphics& g, juce::Point<float> c, float d, int depth)
{
    // A depth of 5 shows three dots; zero or less draws nothing and leaves the colour alone.
    const auto n = juce::jmin (depth, 3);

    if (n <= 0)
        return;

    // With d = 100 and three dots, each is 9 wide and starts 14.4 after the last, so the row is
    // 37.8 wide and begins 18.9 left of the centre.
    const auto e = 0.09f * d;
    const auto step = 1.6f * e;
    const auto rowWidth = e + (float) (n - 1) * step;

    g.setColour (juce::Colours::white.withAlpha (0.55f));

    for (int i = 0; i < n; ++i)
        g.fillEllipse (c.x - rowWidth / 2.0f + (float) i * step, c.y - e / 2.0f, e, e);
}
