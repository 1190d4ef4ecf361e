// A hosted plug-in that a restore brings back plays exactly as the same plug-in given the same
// state directly: it processes no audio that the host did not send it, so the host's first block
// after the restore is the first block it sees.

#include "StateTestSupport.h"

#include "support/ClockRendering.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace StateTestSupport;

namespace
{
struct RestoreCase
{
    const char* name;
    bool preparedFirst;     // the host prepares before it restores
    bool restoredOnAThread; // the restore arrives on a host thread and waits for the message thread
    bool savedBeforeAudio;  // the host saves (or compares states) before its first block
};

const RestoreCase kRestoreCases[] = {{"RestoredBeforeTheHostPrepares", false, false, false},
                                     {"RestoredAfterTheHostPrepares", true, false, false},
                                     {"RestoredOnAHostThread", true, true, false},
                                     {"SavedBeforeTheFirstBlock", true, false, true},
                                     {"RestoredOnAHostThreadAndSavedThere", true, true, true}};

class RestoredPlayback : public ::testing::TestWithParam<RestoreCase>
{
protected:
    /** A project's Korvane with the clock effect moved by the die, as Korvane saves it with no
        audio running, and the effect's own state in that save. */
    void SetUp() override
    {
        KorvaneProcessor source;
        ASSERT_TRUE (loadAndRecord (source, clock));
        auto& parameters = source.pluginHost.instance->getParameters();
        parameters[0]->setValue (0.8f);
        parameters[1]->setValue (0.3f);
        source.hostedParametersChanged();
        blob = save (source);
        hostedState = source.readHostedState();
        ASSERT_FALSE (hostedState.isEmpty());
    }

    const juce::PluginDescription clock = TestPlugins::describe ("KorvaneTestClock");
    juce::MemoryBlock blob, hostedState;
};
} // namespace

TEST_P (RestoredPlayback, RendersAsTheSamePluginGivenItsStateDirectly)
{
    const auto& c = GetParam();
    KorvaneProcessor processor;
    int restores = 0;
    processor.onStateRestored = [&] { ++restores; };

    if (c.preparedFirst)
        processor.prepareToPlay (ClockRendering::kSampleRate, ClockRendering::kBlockSize);

    if (c.restoredOnAThread)
    {
        std::thread host ([&] { restore (processor, blob); });
        EXPECT_TRUE (runMessageLoopUntil ([&] { return restores > 0; }));
        host.join();
    }
    else
    {
        restore (processor, blob);
    }

    ASSERT_EQ (1, restores);

    if (c.savedBeforeAudio && c.restoredOnAThread)
    {
        std::thread host ([&] { save (processor); });
        host.join();
    }
    else if (c.savedBeforeAudio)
    {
        save (processor);
    }

    if (!c.preparedFirst)
        processor.prepareToPlay (ClockRendering::kSampleRate, ClockRendering::kBlockSize);

    ClockRendering::expectPlaysAsGivenTheStateDirectly (processor, hostedState);
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, RestoredPlayback, ::testing::ValuesIn (kRestoreCases),
                          [] (const auto& info) { return std::string (info.param.name); });
