// An effect that writes 100 MB to standard output as its module is loaded.

#include "FixtureClass.h"

#include <cstdio>
#include <cstring>

namespace
{
struct Flood
{
    Flood()
    {
        static char chunk[65536];
        std::memset (chunk, 'x', sizeof (chunk));

        for (int i = 0; i < 1600; ++i) // 1600 * 64 KiB = 100 MiB
            if (std::fwrite (chunk, 1, sizeof (chunk), stdout) != sizeof (chunk))
                break;

        std::fflush (stdout);
    }
};

const Flood flood;
} // namespace

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x93A4F0B2, 0x6C1D4E85, 0xA07B52D9, 0x3E8F1C66}, "KorvaneTestFloods", "Fx", 2, 2, {}, FixtureSound::halfGain},
    };

    return classes;
}
