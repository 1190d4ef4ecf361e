#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect whose latency follows its look-ahead, as look-ahead limiters' does: the first
    // parameter's value times kMaxFixtureLatency samples, 500 at its default.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass latency{{0x6C0E4F21, 0x9A3B4D57, 0x8E21C6A0, 0x3F5B7D19},
                             "KorvaneTestLatency",
                             "Fx",
                             2,
                             2,
                             {"Lookahead", "Mix"},
                             FixtureSound::halfGain};
        latency.latencyFollowsFirstParameter = true;
        return std::vector<FixtureClass>{latency};
    }();

    return classes;
}
