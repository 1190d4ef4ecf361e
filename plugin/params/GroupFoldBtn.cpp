/*
 * Paints a square button whose double chevron shows whether it unfolds or folds. All chevron
 * measurements are fractions of the square's side, so the drawing scales with the button, and its
 * brightness follows the enabled, hover and pressed states.
 */
#include "params/GroupFoldBtn.h"

#include "widgets/MonoLookAndFeel.h"

GroupFoldBtn::GroupFoldBtn (bool expandsGroups)
    : juce::Button ({})
    , expand (expandsGroups)
{
}

void GroupFoldBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto surface = MonoLookAndFeel::of (*this).getAppSurface();

    const auto bounds = getLocalBounds().toFloat();
    // The size is kept from going negative when the button is smaller than the 3 pixel margin.
    const juce::Rectangle<float> area (bounds.getX() + 1.5f, bounds.getY() + 1.5f,
                                       juce::jmax (0.0f, bounds.getWidth() - 3.0f),
                                       juce::jmax (0.0f, bounds.getHeight() - 3.0f));
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre (side, side);

    // Pressed is tested before highlighted, since a button held under the mouse is usually both.
    g.setColour (down ? surface.darker (0.14f) : highlighted ? surface.brighter (0.1f) : surface.darker (0.04f));
    g.fillRoundedRectangle (square, 3.5f);

    // Half a pixel of inset on each side keeps the 0.8 pixel outline within the filled square.
    const auto outlineSide = juce::jmax (0.0f, side - 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawRoundedRectangle (square.withSizeKeepingCentre (outlineSide, outlineSide), 3.5f, 0.8f);

    const auto alpha = !isEnabled() ? 0.3f : highlighted ? 0.95f : 0.72f;
    const auto cx = square.getCentreX();
    const auto cy = square.getCentreY();
    const auto a = 0.26f * side;
    const auto b = 0.15f * side;
    // Half the distance between the chevron centres. For a side of 20, b is 3 and d is 2.8, so the
    // centres lie 5.6 apart and the 3 pixel high chevrons leave a gap of 2.6.
    const auto d = (b + 0.13f * side) * 0.5f;

    // Chevrons point down to unfold, up to fold.
    const auto tip = expand ? b * 0.5f : -b * 0.5f;
    juce::Path chevrons;

    for (const auto yc : {cy - d, cy + d})
    {
        juce::Path chevron;
        chevron.startNewSubPath (cx - a, yc - tip);
        chevron.lineTo (cx, yc + tip);
        chevron.lineTo (cx + a, yc - tip);
        chevrons.addPath (chevron);
    }

    juce::Path stroked;
    juce::PathStrokeType (0.1f * side, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, chevrons);

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.fillPath (stroked);
}
