#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small round button with a drawn glyph: a raised body in the theme's surface colour and a
    white glyph whose opacity follows the button's state. Subclasses draw the glyph. */
class TransportBtn : public juce::Button
{
public:
    explicit TransportBtn (const juce::String& buttonName);
    ~TransportBtn() override;

    /** Paints the round body for the state: resting, hovered (highlighted) or pressed (down). */
    void paintNeumorphicCircle (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, bool down) const;

    /** The circle: diameter min(width, height) - 4, centred in the button. */
    juce::Rectangle<float> getCircleBounds() const;

protected:
    /** White at 0.82 while down, 0.95 while highlighted, else 0.75; 0.25 when a glyph with a
        disabled look belongs to a disabled button. */
    juce::Colour getGlyphColour (bool highlighted, bool down, bool hasDisabledLook) const;

    /** The return arrow of undo (pointing left, direction -1) and redo (pointing right, +1). */
    static void drawReturnArrow (juce::Graphics& g, juce::Point<float> centre, float d, float direction);

    /** Up to three dots in a row across the circle's centre, one per held step. */
    static void drawDepthDots (juce::Graphics& g, juce::Point<float> centre, float d, int depth);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBtn)
};
