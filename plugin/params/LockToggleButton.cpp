/*
 * Paints a pill switch whose caption and position both follow the button's toggle state.
 */
#include "params/LockToggleButton.h"

#include "widgets/MonoLookAndFeel.h"
#include "widgets/PillSwitch.h"

LockToggleButton::LockToggleButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

// Hover and press are ignored, so only the toggle state matters.
void LockToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto locked = getToggleState();
    paintPillSwitch (g, getLocalBounds(), locked, locked ? "Locked" : "Unlocked", MonoLookAndFeel::of (*this));
}
