#include "FixtureClass.h"

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect whose editor's view opens at a provisional size and takes its own on its
    // first idle, reporting it through the host's frame, as many plug-ins on Linux do.
    static const std::vector<FixtureClass> classes = []
    {
        FixtureClass effect{{0x7F41C2A9, 0x0E5D4B36, 0x9C83F15A, 0x22B7E6D1},
                            "KorvaneTestLateSizedEditor",
                            "Fx",
                            2,
                            2,
                            {"Drive", "Tone"},
                            FixtureSound::halfGain};
        effect.editor = FixtureEditor::sizedOnFirstIdle;
        return std::vector<FixtureClass>{effect};
    }();

    return classes;
}
