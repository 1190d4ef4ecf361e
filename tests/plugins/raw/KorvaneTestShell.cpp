#include "FixtureClass.h"

#include <cstdlib>
#include <string>

// A shell: one module declaring many plug-in types, as some vendors ship a whole range. How many
// comes from the environment (KORVANE_TEST_SHELL_CLASSES, default 3), so that tests can reach the
// library's limits with a real scan; even-numbered types are instruments, odd ones effects.
const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes = []
    {
        int count = 3;

        if (const char* text = std::getenv ("KORVANE_TEST_SHELL_CLASSES"))
            count = std::atoi (text);

        std::vector<FixtureClass> made;

        for (int i = 0; i < count; ++i)
        {
            const bool instrument = i % 2 == 0;
            made.push_back ({{0x5E11C1A5, 0x0000F00D, 0x12345678, static_cast<Steinberg::uint32> (i)},
                             "Korvane Shell " + std::to_string (i),
                             instrument ? "Instrument" : "Fx",
                             instrument ? 0 : 2,
                             2,
                             {},
                             instrument ? FixtureSound::silence : FixtureSound::halfGain});
        }

        return made;
    }();

    return classes;
}
