/*
 * Declares an instrument and an effect under separate class ids, so that loading one module offers
 * a host two plug-in types.
 */
#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    static const std::vector<FixtureClass> classes{
        {{0xAE65AD87, 0x712AA0EB, 0x507CDD5F, 0xBC2D01EA},
         "Korvane Test Alpha",
         "Instrument",
         0,
         2,
         {},
         FixtureSound::silence},
        {{0xB4AD3160, 0xCCACFD9C, 0x0BBBE6DC, 0x56EFF226}, "Korvane Test Beta", "Fx", 2, 2, {}, FixtureSound::halfGain},
    };

    return classes;
}
