#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect whose sound runs on its own clock, as a reverb's modulation or a random sequence
    // does: what it plays depends on every sample it has processed, so a block a host runs through
    // it unheard shifts all it plays afterwards. Like plug-ins made with DPF, its processor takes
    // parameter values only from blocks with samples, and it checks its host's calls, so its state
    // tells how many samples it has processed.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass clock{{0x2E7B5D90, 0x64C1483F, 0xB09A7E25, 0xC3581F6D},
                           "KorvaneTestClock",
                           "Fx",
                           2,
                           2,
                           {"Depth", "Tone"},
                           FixtureSound::ownClock};
        clock.processorTakesChangesOnlyInProcess = true;
        clock.processorIgnoresChangesWithoutSamples = true;
        clock.checksHostCalls = true;
        return std::vector<FixtureClass>{clock};
    }();

    return classes;
}
