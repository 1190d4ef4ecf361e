#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tooltip window of one instance's windows, drawn in their look. A tooltip window on the
    desktop answers for whatever component is under the mouse, so with two instances open each
    would show every tip, each in its own colours. This one shows only the tips of components
    inside its owner or inside a window that draws in the owner's look: the instance's browser,
    dialogs, call-outs and message boxes. */
class InstanceTooltipWindow : public juce::TooltipWindow
{
public:
    InstanceTooltipWindow (juce::Component& ownerToUse, int delayMs);

    juce::String getTipFor (juce::Component& component) override;

private:
    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceTooltipWindow)
};
