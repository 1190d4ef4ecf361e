/*
 * A click calls rollStarting, notes the time and starts a timer, whose ticks repaint the die until
 * rollLengthMs has passed. Subclasses draw from currentPose, which derives the pose from that
 * start time and the rolling, hovering and enabled states.
 */
#include "widgets/RollingDie.h"

RollingDie::RollingDie (int defaultRollLengthMs)
    : rollLengthMs (defaultRollLengthMs)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RollingDie::~RollingDie() = default;

void RollingDie::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    repaint();
}

void RollingDie::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

void RollingDie::mouseDown (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    rollStarting();

    // The start is taken after rollStarting, so a slow start callback delays the animation but
    // does not shorten it.
    rolling = true;
    // A click during a roll gets here too and starts it afresh, so onRollEnd then waits for the
    // full length again.
    rollStartMs = clock();
    startTimerHz (60);
    repaint();
}

void RollingDie::lookAndFeelChanged()
{
    repaint();
}

juce::String RollingDie::getTooltip()
{
    return tooltip;
}

void RollingDie::timerCallback()
{
    if (clock() - rollStartMs >= rollLengthMs)
    {
        rolling = false;
        stopTimer();

        // The roll is already marked as over, so the callback finds the die at rest.
        if (onRollEnd)
            onRollEnd();
    }

    repaint();
}

DiceBounce::Pose RollingDie::currentPose() const
{
    return DiceBounce::poseFor (rolling, DiceBounce::progressOf (rollStartMs, clock(), rollLengthMs), hovering,
                                isEnabled());
}
