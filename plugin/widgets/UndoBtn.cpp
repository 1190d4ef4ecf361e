/*
 * Paints the body, then the arrow, then the dots, which come last because drawDepthDots changes
 * the colour that the arrow is drawn in.
 */
#include "widgets/UndoBtn.h"

UndoBtn::UndoBtn()
    : TransportBtn ("Undo")
{
}

UndoBtn::~UndoBtn() = default;

void UndoBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto circle = getCircleBounds();
    paintNeumorphicCircle (g, circle, highlighted, down);

    g.setColour (getGlyphColour (highlighted, down, true));
    drawReturnArrow (g, circle.getCentre(), circle.getWidth(), -1.0f);
    drawDepthDots (g, circle.getCentre(), circle.getWidth(), depth);
}
