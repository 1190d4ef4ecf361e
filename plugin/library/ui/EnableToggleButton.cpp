/*
 * Draws a switch labelled Enabled or Disabled from the toggle state, which juce::Button flips by
 * itself on a click.
 */
#include "library/ui/EnableToggleButton.h"

#include "widgets/PillSwitch.h"

EnableToggleButton::EnableToggleButton()
    : juce::Button ("Enable")
{
    setClickingTogglesState (true);
}

void EnableToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto enabled = getToggleState();
    paintPillSwitch (g, getLocalBounds(), !enabled, enabled ? "Enabled" : "Disabled", MonoLookAndFeel::of (*this));
}
