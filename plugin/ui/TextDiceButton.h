#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A die-shaped button that carries a short word instead of pips. It bounces like DiceButton and
    reports only the end of its roll. */
class TextDiceButton : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    explicit TextDiceButton (const juce::String& label);
    ~TextDiceButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    /** Advances the roll; called at 60 Hz while rolling. */
    void timerCallback() override;
    using juce::Timer::isTimerRunning;

    std::function<void()> onRollEnd;
    juce::String labelText;
    juce::String tooltip;
    bool rolling = false;
    bool hovering = false;
    int rollLengthMs = 600;
    juce::int64 rollStartMs = 0;

    /** The time in milliseconds that rolls are measured with; replaceable so a roll can be
        stepped through without waiting. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDiceButton)
};
