/*
 * Runs three checks on each bundle listed in the table at the end: identity and buses, accepted
 * layouts, and rendered sound. The fixture scans the bundle and creates a new instance for each
 * test, and the table row supplies the expected values. The sound check feeds a SafetyLimiter
 * linked into the test program alongside the instance and compares their last samples.
 */
#include "BusLayouts.h"
#include "engine/SafetyLimiter.h"

#include <gtest/gtest.h>

// The two built VST3 deliverables, hosted as a music host would: each must carry its own
// edition's switches, whichever edition the test programs link.
namespace
{
struct Deliverable
{
    const char* name;
    const char* bundle;
    const char* pluginName;
    bool isInstrument;
    // Total over the input buses; 0 selects the output-only branch of LayoutRule.
    int inputChannels;
    bool passesInput; // without a hosted plug-in: the input, or silence
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Deliverable.
void PrintTo (const Deliverable& deliverable, std::ostream* stream)
{
    *stream << deliverable.name;
}

class DeliverableEdition : public ::testing::TestWithParam<Deliverable>
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests use `instance`
    // without a null check.
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, GetParam().bundle);
        ASSERT_EQ (1, types.size()) << GetParam().bundle;
        // Copied because `types` owns the descriptions and deletes them when SetUp returns.
        description = *types.getFirst();

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 256, error);
        ASSERT_NE (nullptr, instance) << error;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P (DeliverableEdition, NameKindAndBuses)
{
    const auto& param = GetParam();
    EXPECT_EQ (juce::String (param.pluginName), description.name);
    EXPECT_EQ (juce::String (param.pluginName), instance->getName());
    EXPECT_EQ (param.isInstrument, description.isInstrument);
    EXPECT_EQ (param.inputChannels, instance->getTotalNumInputChannels());
    EXPECT_EQ (2, instance->getTotalNumOutputChannels());
    EXPECT_TRUE (instance->acceptsMidi());
}

TEST_P (DeliverableEdition, LayoutRule)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (GetParam().inputChannels == 0)
    {
        EXPECT_TRUE (instance->checkBusesLayoutSupported (makeLayout ({}, {stereo})));
        EXPECT_TRUE (instance->checkBusesLayoutSupported (makeLayout ({}, {mono})));
        return;
    }

    EXPECT_TRUE (instance->checkBusesLayoutSupported (makeLayout ({stereo}, {stereo})));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (makeLayout ({mono}, {mono})));
    // With an input bus, the output must have the input's width: mono to stereo is refused
    // although each width is accepted on its own.
    EXPECT_FALSE (instance->checkBusesLayoutSupported (makeLayout ({mono}, {stereo})));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (makeLayout ({stereo}, {mono})));
}

TEST_P (DeliverableEdition, NothingHostedGivesDryInputOrSilence)
{
    constexpr float level = 0.25f;
    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256), expected (2, 256);
    juce::MidiBuffer midi;

    // The deliverable adds nothing of its own: what the limiter makes of the input or of silence.
    SafetyLimiter reference;
    // Same rate, block size and channel count as the instance, so both start alike and see the
    // same 8 x 256 = 2048 samples.
    reference.prepare (48000.0, 256, 2);

    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // Refilled each round because both process in place. The instrument gets 0.25 too, so
            // input leaking through would differ from the reference's silence.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, 256);
            juce::FloatVectorOperations::fill (expected.getWritePointer (ch), GetParam().passesInput ? level : 0.0f,
                                               256);
        }

        instance->processBlock (buffer, midi);
        reference.process (expected.getArrayOfWritePointers(), 2, 256);
    }

    instance->releaseResources();

    // Checks the reference itself, so that two silent outputs cannot pass for the effect.
    EXPECT_EQ (GetParam().passesInput, expected.getMagnitude (0, 256) > 0.1f);
    EXPECT_NEAR (expected.getSample (0, 255), buffer.getSample (0, 255), 1.0e-5f);
    EXPECT_NEAR (expected.getSample (1, 255), buffer.getSample (1, 255), 1.0e-5f);
}

// The lambda's result ends the test name, as in
// Deliverables/DeliverableEdition.LayoutRule/KorvaneFX, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (Deliverables, DeliverableEdition,
                          ::testing::Values (Deliverable{"KorvaneInst", KORVANE_INST_VST3, "Korvane Inst", true, 0,
                                                         false},
                                             Deliverable{"KorvaneFX", KORVANE_FX_VST3, "Korvane FX", false, 2, true}),
                          [] (const auto& info) { return std::string (info.param.name); });
