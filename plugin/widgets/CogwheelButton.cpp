/*
 * Paints a gear glyph on the round button face. The outline is traced once round, tooth by tooth,
 * with arcs along the root circle between them, and the hole is added as a second shape. Its
 * measures are fractions of the circle's diameter, so the glyph scales with the button.
 */
#include "widgets/CogwheelButton.h"

namespace
{
constexpr int kTeeth = 8;
} // namespace

CogwheelButton::CogwheelButton()
    : TransportBtn ("Preferences")
{
}

CogwheelButton::~CogwheelButton() = default;

juce::Path CogwheelButton::createGear (juce::Point<float> c, float d)
{
    // For d = 100 the tips lie at radius 40, the roots at 31.2 and the hole's edge at 20.8, with
    // one tooth every 45 degrees.
    const auto outer = 0.4f * d;
    const auto root = 0.78f * outer;
    const auto pitch = juce::MathConstants<float>::twoPi / (float) kTeeth;
    const auto rootHalf = 0.143f * pitch;
    const auto tipHalf = 0.26f * pitch;

    // Angles grow clockwise on the screen from the positive x axis; JUCE's arcs count from 12 o'clock.
    auto pointAt = [c] (float radius, float angle)
    { return juce::Point<float> (c.x + radius * std::cos (angle), c.y + radius * std::sin (angle)); };
    constexpr auto toArcAngle = juce::MathConstants<float>::halfPi;

    juce::Path gear;
    gear.startNewSubPath (pointAt (root, -rootHalf));

    for (int i = 0; i < kTeeth; ++i)
    {
        const auto t = (float) i * pitch;
        gear.lineTo (pointAt (root, t - rootHalf));
        gear.lineTo (pointAt (outer, t - tipHalf));
        gear.lineTo (pointAt (outer, t + tipHalf));
        gear.lineTo (pointAt (root, t + rootHalf));
        // The arc ends where the next tooth begins, and the last one ends back at the starting
        // point. Passing false continues the outline instead of starting a new one.
        gear.addCentredArc (c.x, c.y, root, root, 0.0f, t + rootHalf + toArcAngle,
                            (float) (i + 1) * pitch - rootHalf + toArcAngle, false);
    }

    gear.closeSubPath();
    gear.addEllipse (c.x - 0.52f * outer, c.y - 0.52f * outer, 1.04f * outer, 1.04f * outer);
    // With even-odd filling the ellipse inside the outline is left empty, whatever direction it is
    // drawn in.
    gear.setUsingNonZeroWinding (false);
    return gear;
}

void CogwheelButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto circle = getCircleBounds();
    paintNeumorphicCircle (g, circle, highlighted, down);

    g.setColour (getGlyphColour (highlighted, down, false));
    g.fillPath (createGear (circle.getCentre(), circle.getWidth()));
}
