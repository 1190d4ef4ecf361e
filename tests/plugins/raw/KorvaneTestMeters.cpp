#include "FixtureClass.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

const std::vector<FixtureClass>& fixtureClasses()
{
    // An effect with the parameters that plug-ins made with DPF show beside their controls: a
    // meter (an output parameter, read-only), the set-up the host gave it ("Buffer Size" and
    // "Sample Rate", read-only and hidden), and here also a control without a name and a meter
    // that claims automation against its read-only flag. Like DPF's, it takes parameter values
    // only from blocks with samples and checks its host's calls, counting every write to a
    // read-only parameter among the faults in its state.
    static const std::vector<FixtureClass> classes = []
    {
        using Info = Steinberg::Vst::ParameterInfo;
        constexpr Steinberg::int32 automatable = Info::kCanAutomate;
        constexpr Steinberg::int32 meter = Info::kIsReadOnly;
        constexpr Steinberg::int32 setUp = Info::kIsReadOnly | Info::kIsHidden;
        constexpr Steinberg::int32 contradictoryMeter = Info::kCanAutomate | Info::kIsReadOnly;

        FixtureClass meters{
            {0x6C1E94B2, 0x3F8D4A07, 0xA5B21C6E, 0x9D047F38},
            "KorvaneTestMeters",
            "Fx",
            2,
            2,
            {"Drive", "Drive Meter", "", "Buffer Size", "Tone", "Sample Rate", "Drive Peak", "Drive Bias"},
            FixtureSound::halfGain};
        meters.parameterFlags = {automatable, meter, automatable,        setUp,
                                 automatable, setUp, contradictoryMeter, automatable};
        meters.processorTakesChangesOnlyInProcess = true;
        meters.processorIgnoresChangesWithoutSamples = true;
        meters.checksHostCalls = true;
        return std::vector<FixtureClass>{meters};
    }();

    return classes;
}
