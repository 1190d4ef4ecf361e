#pragma once

#include "params/LockToggleButton.h"

#include <functional>

/** One listed parameter of the hosted plug-in: its name and value, its lock and its selection
    highlight. The row only reports presses and lock clicks; the grouped view decides what
    they mean. */
class ParameterRowComponent : public juce::Component
{
public:
    ParameterRowComponent (const juce::String& name, const juce::String& displayText, int paramIndex);
    ~ParameterRowComponent() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A press on the row (not on its lock), with the modifier keys of the press. */
    std::function<void (ParameterRowComponent*, const juce::ModifierKeys&)> onRowClicked;

    /** The user clicked the lock; called with the new lock state. */
    std::function<void (ParameterRowComponent*, bool)> onLockToggled;

    /** The name as the hosted plug-in reports it, untrimmed. */
    const juce::String name;

    /** The name lower-cased, used by the group table, keyword rules, search and lock keywords. */
    const juce::String nameLower;

    LockToggleButton lockButton{"Lock"};
    juce::Label label;

    /** The parameter's position in the hosted processor's getParameters(). */
    const int paramIndex;

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterRowComponent)
};
