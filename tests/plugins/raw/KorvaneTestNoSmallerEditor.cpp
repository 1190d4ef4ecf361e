#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect whose editor's view takes content scales of 1 and above but stays at its own
    // size when asked for less, as many plug-ins on Linux do.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass effect{{0x3D8A51C7, 0x6B2E4F90, 0xA41C77E2, 0x5E09B3D4},
                            "KorvaneTestNoSmallerEditor",
                            "Fx",
                            2,
                            2,
                            {"Drive", "Tone"},
                            FixtureSound::halfGain};
        effect.editor = FixtureEditor::noSmallerThanOwn;
        return std::vector<FixtureClass>{effect};
    }();

    return classes;
}
