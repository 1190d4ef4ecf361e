#include "FixtureClass.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect that changes its own parameter list while it runs, as plug-ins whose controls
    // follow a mode or a patch do: on a command it renames a parameter, makes one read-only, hides
    // one or removes one, and tells its host with the restart such a plug-in sends
    // (FixtureLayout). It records every write it is given with what it declared at that moment.
    static const std::vector<FixtureClass> classes = []
    {
        using Info = Steinberg::Vst::ParameterInfo;
        FixtureClass changing{
            {0x2E7B41C9, 0x8A0F4D53, 0xB61C93E7, 0x45D0A28F},          "KorvaneTestChangingParameters", "Fx", 2, 2,
            {"Layout", "Drive", "Tone", "Cutoff", "Sustain", "Decay"}, FixtureSound::halfGain};
        changing.parameterFlags = {Info::kIsReadOnly};
        changing.changesOwnParameters = true;
        return std::vector<FixtureClass>{changing};
    }();

    return classes;
}
