// The code behind the module information files that the scanner's tests write
// (tests/scanner/TestBundles.h): one class for each class id those files list as audio classes,
// so that the scanner, which creates every class before it reports one, finds them all.

#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        // 000000000000000004252D707F7F7F6F: its normalised hash, the unique id, is 0xffffffff.
        {{0x00000000, 0x00000000, 0x04252D70, 0x7F7F7F6F},
         "Golden Synth",
         "Instrument",
         0,
         2,
         {},
         FixtureSound::silence},
        {{0x11111111, 0x22222222, 0x33333333, 0x44444444}, "Pair Synth", "Instrument", 0, 2, {}, FixtureSound::silence},
        {{0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC}, "Pair Delay", "Fx", 2, 2, {}, FixtureSound::halfGain},
        {{0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF}, "Describable", "Fx", 2, 2, {}, FixtureSound::halfGain},
    };

    return classes;
}
