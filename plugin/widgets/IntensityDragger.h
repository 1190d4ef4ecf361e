#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The mutation intensity field: a whole percentage that follows vertical drags and the mouse
    wheel, with Shift for fine control. The value itself stays unrounded. */
class IntensityDragger : public juce::Component, public juce::SettableTooltipClient
{
public:
    IntensityDragger();
    ~IntensityDragger() override;

    /** Clamps to 0 to 100 (NaN gives 0); a changed value repaints and, unless told not to, calls
        onChange. */
    void setValue (double newValue, juce::NotificationType notification);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onChange;
    double value = 3.0;
    double dragStartValue = 0.0;
    float dragStartY = 0.0f;
    bool hovered = false;

private:
    void applyUserChange (double candidate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntensityDragger)
};
