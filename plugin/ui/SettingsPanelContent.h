#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The scrolled page of the settings panel; its owner decides what it paints behind the controls. */
class SettingsPanelContent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        if (paintFunction)
            paintFunction (g);
    }

    std::function<void (juce::Graphics&)> paintFunction;
};
