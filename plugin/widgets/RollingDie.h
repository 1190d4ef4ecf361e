#pragma once

#include "widgets/DiceBounce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What every die shares: a click starts a roll that bounces for rollLengthMs and then reports
    its end; hovering swells the die and the tooltip comes from tooltip. Subclasses draw the die
    and may act on the click before the roll's clock starts. */
class RollingDie : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    ~RollingDie() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    juce::String getTooltip() override;

    /** Advances the roll; called at 60 Hz while rolling. */
    void timerCallback() override;
    using juce::Timer::isTimerRunning;

    std::function<void()> onRollEnd;
    juce::String tooltip;
    bool rolling = false;
    bool hovering = false;
    int rollLengthMs;
    juce::int64 rollStartMs = 0;

    /** The time in milliseconds that rolls are measured with; replaceable so a roll can be
        stepped through without waiting. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

protected:
    explicit RollingDie (int defaultRollLengthMs);

    /** Called on a click that starts a roll, before the roll's start time is taken. */
    virtual void rollStarting() {}

    /** The pose to draw the die in now. */
    DiceBounce::Pose currentPose() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RollingDie)
};
