#include "widgets/ColourSwatchButton.h"

void ColourSwatchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    const float corner = juce::jmin (4.0f, 0.35f * r.getHeight());
    const auto colour = findColour (getToggleState() ? buttonOnColourId : buttonColourId);

    g.setColour (colour);
    g.fillRoundedRectangle (r, corner);

    // A rim that stands out on light and dark colours alike, brighter while the mouse is over it.
    const float rimAlpha = down ? 0.7f : highlighted ? 0.55f : 0.35f;
    g.setColour (colour.contrasting().withAlpha (rimAlpha));
    g.drawRoundedRectangle (r, corner, 1.0f);
}
