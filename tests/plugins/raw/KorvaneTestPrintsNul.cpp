// An effect whose first byte on standard output is a NUL, written as its module is loaded.

#include "FixtureClass.h"

#include <cstdio>

namespace
{
struct NulWriter
{
    NulWriter()
    {
        const char bytes[] = "\0binary junk\n";
        std::fwrite (bytes, 1, sizeof (bytes) - 1, stdout);
        std::fflush (stdout);
    }
};

const NulWriter nulWriter;
} // namespace

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x7D02C3A1, 0x0E5B4A98, 0xB1F6603E, 0x2C9D8F47},
         "KorvaneTestPrintsNul",
         "Fx",
         2,
         2,
         {},
         FixtureSound::halfGain},
    };

    return classes;
}
