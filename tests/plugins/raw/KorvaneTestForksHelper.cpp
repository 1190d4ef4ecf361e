// An effect that starts a helper process as its module is loaded, forked without a new program
// the way some licence checkers do, so the helper holds every descriptor of the process that
// loaded it, standard output included, for up to a minute. When KORVANE_TEST_HELPER_PID_FILE
// names a file, the helper's process id is written there, so that a test can end it.

#include "FixtureClass.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{
constexpr int kHelperLifeSeconds = 60;

struct Helper
{
    Helper()
    {
        std::fflush (stdout);
        const pid_t helper = ::fork();

        if (helper == 0)
        {
            // Only async-signal-safe calls in the forked copy.
            timespec pause{kHelperLifeSeconds, 0};

            while (::nanosleep (&pause, &pause) != 0)
            {
            }

            ::_exit (0);
        }

        if (helper > 0)
        {
            if (const char* pidFile = std::getenv ("KORVANE_TEST_HELPER_PID_FILE"))
            {
                if (auto* file = std::fopen (pidFile, "w"))
                {
                    std::fprintf (file, "%d\n", (int) helper);
                    std::fclose (file);
                }
            }
        }
    }
};

const Helper helper;
} // namespace

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x2F6B8D14, 0xE3A74C09, 0x85D1B6F2, 0x4A0C97E3},
         "KorvaneTestForksHelper",
         "Fx",
         2,
         2,
         {},
         FixtureSound::halfGain},
    };

    return classes;
}
