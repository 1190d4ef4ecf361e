/*
 * Supplies the class list of a test plug-in: one entry, with the wideSplit sound.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0x38BE275B, 0x0750A015, 0x0A6F378E, 0xF744FA25}, "KorvaneTestWide", "Fx", 2, 4, {}, FixtureSound::wideSplit},
    };

    return classes;
}
