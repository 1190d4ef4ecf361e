// An effect that talks on standard output the way careless plug-ins do: a banner with printf,
// with std::cout and with write as its module is loaded, and a farewell as it is unloaded,
// which the scanner does only after it has written its document.

#include "FixtureClass.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
struct Chatter
{
    Chatter()
    {
        std::printf ("KorvaneTestChatty: loading, licence OK\n");
        std::cout << "KorvaneTestChatty: <PLUGINS> is not my document" << std::endl;
        const char raw[] = "KorvaneTestChatty: raw write\n";
        [[maybe_unused]] auto written = ::write (STDOUT_FILENO, raw, sizeof (raw) - 1);
    }

    ~Chatter()
    {
        std::printf ("KorvaneTestChatty: goodbye\n");
        std::fflush (stdout);
    }
};

const Chatter chatter;
} // namespace

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x5C1A7E20, 0x4B8E4F61, 0x9A3D27C4, 0x11E0B6D3}, "KorvaneTestChatty", "Fx", 2, 2, {}, FixtureSound::halfGain},
    };

    return classes;
}
