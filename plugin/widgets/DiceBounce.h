#pragma once

#include <juce_graphics/juce_graphics.h>

/** The bounce that both kinds of die play while rolling, and the mapping of the dice's 100 by 100
    face space onto a component. */
struct DiceBounce
{
    /** Scale, lift and turn of the die at one moment of the roll. */
    struct Pose
    {
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float yOffset = 0.0f; // in units of the die's size; negative lifts the die
        float degrees = 0.0f; // positive turns clockwise on the screen
    };

    /** The pose at the fraction p of the roll (limited to 0 to 1), eased between the key frames. */
    static Pose sampleBounce (double p);

    /** The pose to draw: the bounce while rolling, a slight swell while hovered, shrunk when disabled. */
    static Pose poseFor (bool rolling, double progress, bool hovering, bool enabled);

    /** How far a roll that started at startMs has come at nowMs, limited to 0 to 1. */
    static double progressOf (juce::int64 startMs, juce::int64 nowMs, int lengthMs);

    /** Maps face space onto the bounds: centre on (50, 50), pose, fit 0.94 of the shorter side,
        move to the bounds' centre. */
    static juce::AffineTransform transformFor (juce::Rectangle<float> bounds, const Pose& pose, bool withRotation);
};
