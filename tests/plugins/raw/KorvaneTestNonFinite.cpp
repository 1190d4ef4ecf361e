/*
 * Declares one two-channel effect with four parameters and the nonFiniteBursts sound, in a list
 * built once.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0xC585652C, 0xF3DB4640, 0x936E8DAD, 0x531812E4},
         "KorvaneTestNonFinite",
         "Fx",
         2,
         2,
         {"Burst", "Kind", "Left", "Right"},
         FixtureSound::nonFiniteBursts},
    };

    return classes;
}
