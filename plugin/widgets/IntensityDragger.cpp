/*
 * Turns vertical drags and wheel steps into a percentage from 0 to 100 and draws it as a whole
 * number. Both gestures pass through setValue, which clamps, stores and repaints before it calls
 * onChange, so the callback reads the new value. A drag works from the values recorded in
 * mouseDown, a wheel step from the current value.
 */
#include "widgets/IntensityDragger.h"

#include "widgets/MonoLookAndFeel.h"

#include <cmath>

namespace
{
double clampPercent (double v)
{
    // NaN fails every comparison and would pass the clamp; it counts as 0, as any other text
    // that is not a number reads.
    if (std::isnan (v))
        return 0.0;

    v = juce::jmin (v, 100.0);
    return v < 0.0 ? 0.0 : v;
}
} // namespace

IntensityDragger::IntensityDragger() = default;

IntensityDragger::~IntensityDragger() = default;

void IntensityDragger::setValue (double newValue, juce::NotificationType notification)
{
    newValue = clampPercent (newValue);

    // Compared after clamping, so pushing on past either end neither repaints nor calls onChange.
    if (newValue == value)
        return;

    value = newValue;
    repaint();

    if (notification != juce::dontSendNotification && onChange)
        onChange();
}

void IntensityDragger::applyUserChange (double candidate)
{
    setValue (candidate, juce::sendNotificationSync);
}

void IntensityDragger::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void IntensityDragger::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void IntensityDragger::mouseDown (const juce::MouseEvent& event)
{
    dragStartValue = value;
    dragStartY = event.position.y;
}

void IntensityDragger::mouseDrag (const juce::MouseEvent& event)
{
    // Measured from the drag's start, so Shift changes the rate for the whole distance.
    const auto rate = event.mods.isShiftDown() ? 0.08f : 0.5f;
    // Moving up raises the value: from 3, a drag of 40 pixels up gives 3 + 40 * 0.5 = 23, or 6.2
    // with Shift.
    applyUserChange (dragStartValue + (double) ((dragStartY - event.position.y) * rate));
}

void IntensityDragger::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto factor = event.mods.isShiftDown() ? 0.1 : 1.0;
    // A deltaY of 0.2 adds 2 points, or 0.2 with Shift.
    applyUserChange (value + (double) (wheel.deltaY * 10.0f) * factor);
}

void IntensityDragger::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();

    if (hovered)
    {
        const juce::Rectangle<float> inner (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                            juce::jmax (0.0f, b.getHeight() - 1.0f));
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRoundedRectangle (inner, 0.38f * b.getHeight());
    }

    g.setColour (juce::Colours::white.withAlpha (hovered ? 1.0f : 0.92f));
    // The Black style makes MonoLookAndFeel supply its display face.
    g.setFont (
        juce::Font (juce::FontOptions (MonoLookAndFeel::fontName, 27.0f, juce::Font::plain).withStyle ("Black")));
    g.drawText (juce::String (juce::roundToInt (value)) + "%", b.toNearestInt(), juce::Justification::centred, false);
}
