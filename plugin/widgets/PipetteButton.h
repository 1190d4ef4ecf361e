#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen eyedropper of the Preferences dialog: a small raised key with a pipette glyph,
    drawn in the shared theme's surface colour whatever look and feel surrounds it. */
class PipetteButton : public juce::Button
{
public:
    PipetteButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
