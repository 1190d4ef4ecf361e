#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect and an instrument that take a while to give their state, as a sampler does while
    // it gathers its samples: JUCE's host asks for both halves, so a read takes 50 ms. Each adds
    // 0.25 to what it is given, so a block that did not pass through it shows in every sample.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass effect{{0xF937CEBB, 0xC4F64BC9, 0xBC7A2D4E, 0x6955AB4E},
                            "Korvane Test Slow State Effect",
                            "Fx",
                            2,
                            2,
                            {"Drive", "Tone", "Colour"},
                            FixtureSound::quarterAbove};
        effect.getStateMs = 25;

        auto synth = effect;
        synth.uid[0] = 0x68B3196F;
        synth.uid[1] = 0xBCDA43A0;
        synth.uid[2] = 0xB73A8280;
        synth.uid[3] = 0x26EA90F7;
        synth.name = "Korvane Test Slow State Synth";
        synth.subCategory = "Instrument";
        synth.inputChannels = 0;

        return std::vector<FixtureClass>{effect, synth};
    }();

    return classes;
}
