#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pill-shaped switch at the right of a browser row: on means the plug-in is enabled. */
class EnableToggleButton : public juce::Button
{
public:
    EnableToggleButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnableToggleButton)
};
