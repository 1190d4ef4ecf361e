#include "edition/Edition.h"

const Edition& Edition::current()
{
    static constexpr Edition effect {
        "Korvane FX",
        true,
        true,
        false,
        false,
        "Load FX",
        "Load a random FX plugin from your library",
        "FX",
        "effect",
        "FX",
    };
    return effect;
}
