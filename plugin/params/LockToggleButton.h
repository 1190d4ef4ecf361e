#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pill-shaped lock of a parameter row: pressed in and amber when locked, raised when
    not. Its toggle state is the lock. */
class LockToggleButton : public juce::Button
{
public:
    explicit LockToggleButton (const juce::String& buttonName);
    ~LockToggleButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockToggleButton)
};
