#pragma once

#include "widgets/MonoLookAndFeel.h"

/** The Preferences dialog's tab strip and page: a look and feel of its own that keeps the
    start-up theme, since colour changes go to the shared instance only. Its tabs share the bar
    equally. */
class PrefsTabLookAndFeel : public MonoLookAndFeel
{
public:
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    juce::Font getTabButtonFont (juce::TabBarButton& button, float height) override;
};
