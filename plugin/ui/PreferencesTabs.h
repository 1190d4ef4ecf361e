#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tabbed content of the Preferences dialog, drawn with the dialog's own tab look and feel. */
class PreferencesTabs : public juce::TabbedComponent
{
public:
    PreferencesTabs();
    ~PreferencesTabs() override;
};
