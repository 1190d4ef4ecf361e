/*
 * Declares one effect with two channels each way and three parameters; the list is built on the
 * first call.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x1B549A93, 0xC37A4E03, 0x8B7D99C1, 0xDDC6D8B9},
         "KorvaneTestEffect",
         "Fx",
         2,
         2,
         {"Drive", "Tone", "Mix"},
         FixtureSound::halfGain,
         false,
         true},
    };

    return classes;
}
