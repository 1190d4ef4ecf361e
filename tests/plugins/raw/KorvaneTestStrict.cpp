#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect with the habits of plug-ins made with other frameworks than JUCE (DPF's among
    // them): its processor takes parameter values only from blocks with samples, and it checks
    // the set-up it is prepared with.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass strict{{0x4D2A7C15, 0xB8E04F36, 0x91C35A2E, 0x07F6D18B},
                            "KorvaneTestStrict",
                            "Fx",
                            2,
                            2,
                            {"Attack", "Release", "Threshold"},
                            FixtureSound::halfGain};
        strict.processorTakesChangesOnlyInProcess = true;
        strict.processorIgnoresChangesWithoutSamples = true;
        strict.checksHostCalls = true;
        return std::vector<FixtureClass>{strict};
    }();

    return classes;
}
