/*
 * Turns elapsed time into the pose of a bouncing die and the pose into a drawing transform,
 * keeping no state between calls. Progress from 0 to 1 selects a point between two key poses,
 * hovering and disabling adjust the scale, and the result is applied to artwork centred on (50,
 * 50).
 */
#include "widgets/DiceBounce.h"

#include <array>

namespace
{
struct BounceKey
{
    // Progress at which the pose is reached. The keys must ascend, since sampling stops at the
    // first one not before p.
    double t;
    DiceBounce::Pose pose;
};

// Squash, lift and tilt, land wide, a small second hop, settle.
const std::array<BounceKey, 5> kBounceKeys{{
    {0.0, {1.0f, 1.0f, 0.0f, 0.0f}},
    {0.25, {0.96f, 1.06f, -0.24f, -15.0f}},
    {0.5, {1.08f, 0.92f, 0.0f, 0.0f}},
    {0.7, {0.98f, 1.02f, -0.10f, 8.0f}},
    {1.0, {1.0f, 1.0f, 0.0f, 0.0f}},
}};

float blend (float from, float to, float s)
{
    return from + (to - from) * s;
}
} // namespace

DiceBounce::Pose DiceBounce::sampleBounce (double p)
{
    p = juce::jlimit (0.0, 1.0, p);

    for (size_t i = 1; i < kBounceKeys.size(); ++i)
    {
        const auto& start = kBounceKeys[i - 1];
        const auto& end = kBounceKeys[i];

        if (end.t >= p)
        {
            const auto u = (p - start.t) / juce::jmax (end.t - start.t, 0.000001);
            // Smoothstep eases in and out of every key. At p = 0.375, halfway from 0.25 to 0.5, s
            // is 0.5, giving a lift of -0.12 and a tilt of -7.5 degrees.
            const auto s = (float) (u * u * (3.0 - 2.0 * u));

            return {blend (start.pose.scaleX, end.pose.scaleX, s), blend (start.pose.scaleY, end.pose.scaleY, s),
                    blend (start.pose.yOffset, end.pose.yOffset, s), blend (start.pose.degrees, end.pose.degrees, s)};
        }
    }

    return kBounceKeys.back().pose;
}

DiceBounce::Pose DiceBounce::poseFor (bool rolling, double progress, bool hovering, bool enabled)
{
    Pose pose;

    if (rolling)
        pose = sampleBounce (progress);
    else if (hovering && enabled)
        pose = {1.04f, 1.04f, 0.0f, 0.0f};

    // The shrink multiplies whichever pose was chosen, so a disabled die that is rolling still
    // bounces, only smaller.
    if (!enabled)
    {
        pose.scaleX *= 0.92f;
        pose.scaleY *= 0.92f;
    }

    return pose;
}

// A roll without length counts as finished, which also avoids dividing by zero. 300 ms into 600
// gives 0.5, and a clock behind the start gives 0.
double DiceBounce::progressOf (juce::int64 startMs, juce::int64 nowMs, int lengthMs)
{
    if (lengthMs <= 0)
        return 1.0;

    return juce::jlimit (0.0, 1.0, (double) (nowMs - startMs) / (double) lengthMs);
}

// The artwork's centre is moved to the origin first, so scaling and rotation pivot on it. The lift
// is added last and stays vertical however the die is tilted: in bounds of 100 by 50 the size is
// 47, and an offset of -0.24 raises it by 11.28.
juce::AffineTransform DiceBounce::transformFor (juce::Rectangle<float> bounds, const Pose& pose, bool withRotation)
{
    const auto size = 0.94f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto angle = withRotation ? pose.degrees * juce::MathConstants<float>::pi / 180.0f : 0.0f;

    return juce::AffineTransform::translation (-50.0f, -50.0f)
        .scaled (pose.scaleX, pose.scaleY)
        .rotated (angle)
        .scaled (size / 100.0f)
        .translated (bounds.getX() + bounds.getWidth() / 2.0f,
                     bounds.getY() + bounds.getHeight() / 2.0f + pose.yOffset * size);
}
