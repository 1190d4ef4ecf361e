#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen eyedropper of the Preferences dialog: a small raised key with a pipette glyph,
    drawn in the surface colour of the look it is given (MonoLookAndFeel::of). */
class PipetteButton : public juce::Button
{
public:
    PipetteButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
