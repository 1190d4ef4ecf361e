#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button without text that shows its own button colour: the look and feel draws every
    other button in the theme's surface colour, which would hide the colour a swatch stands for. */
class ColourSwatchButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
