#pragma once

#include "widgets/RollingDie.h"

/** A die-shaped button that carries a short word instead of pips. It bounces like DiceButton and
    reports only the end of its roll. */
class TextDiceButton : public RollingDie
{
public:
    explicit TextDiceButton (const juce::String& label);
    ~TextDiceButton() override;

    void paint (juce::Graphics& g) override;

    juce::String labelText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDiceButton)
};
