// The set-up a hosted plug-in is prepared with: the host's last valid one, else the one a wrapper
// announced before preparing (the Standalone's), else 44100 Hz and 512 samples; never a rate of
// 0 or blocks of fewer than 2 samples, which plug-ins made with other frameworks refuse.

#include "engine/KorvaneProcessor.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** A rate and a maximum block size, as a call gives them, or no call at all. */
struct SetUp
{
    bool called;
    double rate;
    int block;
};

constexpr SetUp kNone{false, 0.0, 0};

constexpr SetUp at (double rate, int block)
{
    return {true, rate, block};
}

struct SetupCase
{
    const char* name;
    SetUp announced;     // by the wrapper before any prepare, as the Standalone does
    SetUp prepared;      // by the host before the plug-in is loaded
    SetUp preparedAgain; // by the host after it is loaded
    SetUp expected;
};

const SetupCase kSetupCases[] = {
    {"NeverPrepared", kNone, kNone, kNone, at (44100.0, 512)},
    {"AnnouncedByTheWrapper", at (96000.0, 128), kNone, kNone, at (96000.0, 128)},
    {"PreparedByTheHost", kNone, at (48000.0, 256), kNone, at (48000.0, 256)},
    {"HostsPrepareOverAnnounced", at (96000.0, 128), at (48000.0, 256), kNone, at (48000.0, 256)},
    {"PreparedWithNoRateOrBlock", kNone, at (0.0, 0), kNone, at (44100.0, 512)},
    {"AnnouncedWithNoRateOrBlock", at (0.0, 0), kNone, kNone, at (44100.0, 512)},
    {"PreparedAgainWithNoRateOrBlock", kNone, at (48000.0, 256), at (0.0, 0), at (48000.0, 256)},
    {"PreparedAgainWithANegativeRate", kNone, at (48000.0, 256), at (-44100.0, 64), at (48000.0, 64)},
    {"OneSampleBlocks", kNone, at (48000.0, 1), kNone, at (48000.0, 2)},
};

class HostedSetup : public ::testing::TestWithParam<SetupCase>
{
};

void prepare (KorvaneProcessor& processor, SetUp setUp)
{
    if (setUp.called)
        processor.prepareToPlay (setUp.rate, setUp.block);
}
} // namespace

TEST_P (HostedSetup, PluginIsPreparedOnlyWithAUsableSetUp)
{
    const auto& c = GetParam();
    KorvaneProcessor processor;

    if (c.announced.called)
        processor.setRateAndBufferSizeDetails (c.announced.rate, c.announced.block);

    prepare (processor, c.prepared);

    juce::String error;
    ASSERT_TRUE (processor.loadHostedPlugin (TestPlugins::describe ("KorvaneTestStrict"), error)) << error;
    prepare (processor, c.preparedAgain);

    // A moved parameter reaches the plug-in before its state is read, in a block of its own.
    auto& plugin = *processor.pluginHost.instance;
    plugin.getParameters()[0]->setValue (0.8f);
    processor.hostedParametersChanged();
    const auto state = processor.readHostedState();
    EXPECT_FALSE (state.isEmpty());

    EXPECT_EQ (c.expected.rate, plugin.getSampleRate());
    EXPECT_EQ (c.expected.block, plugin.getBlockSize());
    EXPECT_EQ (c.expected.rate, processor.pluginHost.sampleRate);
    EXPECT_EQ (c.expected.block, processor.pluginHost.blockSize);

    const auto report = TestPlugins::hostCallReport (plugin);
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (0, report->faults) << "a set-up without a rate or block size, or a block it forbids";
}

INSTANTIATE_TEST_SUITE_P (HostedSetup, HostedSetup, ::testing::ValuesIn (kSetupCases),
                          [] (const auto& info) { return std::string (info.param.name); });
