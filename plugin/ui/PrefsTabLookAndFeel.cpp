/*
 * Divides the tab bar's width equally among its tabs, so a single tab on a bar 540 wide takes all
 * 540, and sets their font.
 */
#include "ui/PrefsTabLookAndFeel.h"

int PrefsTabLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    auto& bar = button.getTabbedButtonBar();

    // A bar that has not been laid out has no width to share, so a fixed width stands in.
    if (bar.getWidth() <= 0)
        return 120;

    return bar.getWidth() / juce::jmax (1, bar.getNumTabs());
}

juce::Font PrefsTabLookAndFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return juce::Font (juce::FontOptions ("Inter", 12.0f, juce::Font::plain).withStyle ("Bold"));
}
