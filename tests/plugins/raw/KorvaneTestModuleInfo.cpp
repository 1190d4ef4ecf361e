// An effect whose bundle carries a module information file listing its class, as bundles made
// with JUCE 7 or later and with recent VST3 SDKs do (KorvaneTestModuleInfo.json).

#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0xA461106D, 0xAB734385, 0xB0839734, 0x3D5DE10A},
         "KorvaneTestModuleInfo",
         "Fx",
         2,
         2,
         {"Drive", "Tone"},
         FixtureSound::halfGain},
    };

    return classes;
}
