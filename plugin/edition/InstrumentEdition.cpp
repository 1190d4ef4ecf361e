#include "edition/Edition.h"

const Edition& Edition::current()
{
    static constexpr Edition instrument {
        "Korvane Inst",
        false,
        false,
        true,
        true,
        "Load Instrument",
        "Load a random instrument plugin from your library",
        "INST",
        "instrument",
        "INST",
    };
    return instrument;
}
