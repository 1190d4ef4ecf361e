#pragma once

#include "widgets/MonoLookAndFeel.h"

/** The Preferences dialog's tab strip and page: a look and feel of its own that keeps the
    start-up theme, since colour changes go to the look of the instance's windows only. One serves
    every instance: it never carries an instance's colour. Its tabs share the bar equally. */
class PrefsTabLookAndFeel : public MonoLookAndFeel
{
public:
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    juce::Font getTabButtonFont (juce::TabBarButton& button, float height) override;
};
