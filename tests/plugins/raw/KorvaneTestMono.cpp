/*
 * Declares two single-output classes in one module, an instrument without inputs and an effect
 * with one input, each under its own class id.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x01F4A866, 0xDAB242CC, 0x835781C6, 0xFC0CE0C4},
         "Korvane Test Mono Synth",
         "Instrument",
         0,
         1,
         {},
         FixtureSound::quarterLevel},
        {{0xD6FE5171, 0x42A4412F, 0x8BB26A8C, 0x74E33F64},
         "Korvane Test Mono Effect",
         "Fx",
         1,
         1,
         {},
         FixtureSound::halfGain},
    };

    return classes;
}
