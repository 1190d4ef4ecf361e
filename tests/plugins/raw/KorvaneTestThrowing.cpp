/*
 * Declares one two-channel effect without parameters, using the throwOnOddBlocks sound; callers
 * share one static list.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x2E667B37, 0x3A718F48, 0x1B13D2DD, 0x2B583E93},
         "KorvaneTestThrowing",
         "Fx",
         2,
         2,
         {},
         FixtureSound::throwOnOddBlocks},
    };

    return classes;
}
