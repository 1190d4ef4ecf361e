// A host restores a project on a thread of its own and renders at once, in real time or not (an
// export), while its message thread is free or waits for the thread that restores. Built into
// both editions: the instrument renders silence with nothing hosted, the effect its input.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "engine/StateRestoreQueue.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace StateTestSupport;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

// What a loaded machine gets on top of the bound the code keeps to; a call that deadlocks never
// returns at all.
constexpr int kDeadlineMs = StateRestoreQueue::maxWaitMs + 30000;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Waits on the message thread without running its loop, as a host's message thread waiting
    for another of its threads does. */
bool waitWithoutMessageLoop (const std::atomic<bool>& flag)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (kDeadlineMs);

    while (!flag && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return flag;
}

juce::PluginDescription effectDescription()
{
    return TestPlugins::describe ("KorvaneTestEffect");
}

/** A project's state naming the effect, which sounds at half its input. */
juce::MemoryBlock effectBlob()
{
    KorvaneProcessor source;
    EXPECT_TRUE (loadAndRecord (source, effectDescription()));
    return save (source);
}

void prepare (KorvaneProcessor& processor, bool offline)
{
    processor.setNonRealtime (offline);
    processor.prepareToPlay (kSampleRate, kBlockSize);
}

/** One block of a tone on both channels through the processor. */
juce::AudioBuffer<float> renderTone (KorvaneProcessor& processor)
{
    juce::AudioBuffer<float> block (2, kBlockSize);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kBlockSize; ++i)
            block.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block;
}

/** The first block of a processor that hosts the effect, loaded as the window loads it, or that
    hosts nothing. */
juce::AudioBuffer<float> firstBlockOfDirectProcessor (bool hostsEffect, bool offline)
{
    KorvaneProcessor processor;
    prepare (processor, offline);

    if (hostsEffect)
        EXPECT_TRUE (loadAndRecord (processor, effectDescription()));

    return renderTone (processor);
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kBlockSize; ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;

    return true;
}

//==============================================================================
struct RenderCase
{
    const char* name;
    bool messageThreadWaitsForTheRestore; // it runs its loop only once the restore call returned
    bool restoredWhenTheCallReturns;
};

class RestoreThenRenderOffline : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (RestoreThenRenderOffline, FirstBlockHearsTheRestoredPlugin)
{
    const auto& c = GetParam();
    const auto blob = effectBlob();
    const auto withEffect = firstBlockOfDirectProcessor (true, true);
    ASSERT_FALSE (sameSamples (withEffect, firstBlockOfDirectProcessor (false, true)));

    KorvaneProcessor processor;
    prepare (processor, true);

    std::atomic<bool> restoreReturned{false};
    std::atomic<bool> rendered{false};
    bool hostedWhenTheCallReturned = false;
    juce::AudioBuffer<float> first;

    std::thread host (
        [&]
        {
            restore (processor, blob);
            hostedWhenTheCallReturned = processor.pluginHost.instance != nullptr;
            restoreReturned = true;

            first = renderTone (processor);
            rendered = true;
        });

    if (c.messageThreadWaitsForTheRestore)
        EXPECT_TRUE (waitWithoutMessageLoop (restoreReturned)) << "the restore call never returned";

    EXPECT_TRUE (runMessageLoopUntil ([&] { return rendered.load(); }, kDeadlineMs));
    host.join();

    EXPECT_EQ (c.restoredWhenTheCallReturns, hostedWhenTheCallReturned);
    EXPECT_TRUE (sameSamples (withEffect, first)) << "the first block did not pass through the restored effect";
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, RestoreThenRenderOffline,
                          ::testing::Values (RenderCase{"MessageThreadFree", false, true},
                                             RenderCase{"MessageThreadWaitsForTheRestoreCall", true, false}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct BlockedCase
{
    const char* name;
    bool restoringThreadHoldsMessageManagerLock;
};

class RestoreWhileTheMessageThreadWaitsForIt : public ::testing::TestWithParam<BlockedCase>
{
};

TEST_P (RestoreWhileTheMessageThreadWaitsForIt, ReturnsWithinTheBoundAndIsAppliedLater)
{
    const auto& c = GetParam();
    const auto blob = effectBlob();

    KorvaneProcessor processor;
    prepare (processor, false);
    int restored = 0;
    bool appliedOnMessageThread = false;
    processor.onStateRestored = [&]
    {
        ++restored;
        appliedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    };

    std::atomic<bool> returned{false};
    double callMs = 0.0;
    bool hostedWhenTheCallReturned = true;

    std::thread host (
        [&]
        {
            std::unique_ptr<juce::MessageManagerLock> messageThreadHeld;

            if (c.restoringThreadHoldsMessageManagerLock)
                messageThreadHeld = std::make_unique<juce::MessageManagerLock>();

            const auto start = Clock::now();
            restore (processor, blob);
            callMs = millisecondsSince (start);
            hostedWhenTheCallReturned = processor.pluginHost.instance != nullptr;
            messageThreadHeld.reset();
            returned = true;
        });

    bool returnedInTime = false;

    // The loop grants the message manager's lock, and then waits inside that pass until the host
    // thread lets go; otherwise the message thread waits for the host thread outside its loop.
    if (c.restoringThreadHoldsMessageManagerLock)
        returnedInTime = runMessageLoopUntil ([&] { return returned.load(); }, kDeadlineMs);
    else
        returnedInTime = waitWithoutMessageLoop (returned);

    EXPECT_TRUE (returnedInTime) << "the restore call waited for the message thread";

    // Lets a call that waits for the message thread through, so that the test can end.
    if (!returnedInTime)
        runMessageLoopUntil ([&] { return returned.load(); }, kDeadlineMs);

    host.join();
    EXPECT_LE (callMs, (double) kDeadlineMs);
    EXPECT_FALSE (hostedWhenTheCallReturned);

    // The message thread cannot run while the caller holds its lock: there is nothing to wait for.
    if (c.restoringThreadHoldsMessageManagerLock)
        EXPECT_LT (callMs, (double) StateRestoreQueue::maxWaitMs);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return restored > 0; }, kDeadlineMs));
    EXPECT_EQ (1, restored);
    EXPECT_TRUE (appliedOnMessageThread);
    EXPECT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_TRUE (processor.hasLoadedDescription());
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, RestoreWhileTheMessageThreadWaitsForIt,
                          ::testing::Values (BlockedCase{"ThreadJoinedByTheMessageThread", false},
                                             BlockedCase{"RestoringThreadHoldsTheMessageManagerLock", true}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct StalledCase
{
    const char* name;
    bool offline;
};

class RenderWhileTheRestoreCannotBeApplied : public ::testing::TestWithParam<StalledCase>
{
};

// The message thread never gets to the restore while the host renders: a real-time block goes on
// at once as it always has, an offline one waits for the bound once and then goes on too.
TEST_P (RenderWhileTheRestoreCannotBeApplied, BlocksGoOnWithoutThePlugin)
{
    const auto& c = GetParam();
    const auto blob = effectBlob();
    const auto withNothing = firstBlockOfDirectProcessor (false, c.offline);

    KorvaneProcessor processor;
    prepare (processor, c.offline);

    std::atomic<bool> done{false};
    juce::AudioBuffer<float> first;
    double firstMs = 0.0;
    double laterMs = 0.0;

    std::thread host (
        [&]
        {
            restore (processor, blob);

            auto start = Clock::now();
            first = renderTone (processor);
            firstMs = millisecondsSince (start);

            start = Clock::now();

            for (int block = 0; block < 4; ++block)
                renderTone (processor);

            laterMs = millisecondsSince (start);
            done = true;
        });

    const bool finished = waitWithoutMessageLoop (done);
    EXPECT_TRUE (finished) << "a block waited for the message thread";

    if (!finished)
        runMessageLoopUntil ([&] { return done.load(); }, kDeadlineMs);

    host.join();

    EXPECT_TRUE (sameSamples (withNothing, first));
    EXPECT_LE (firstMs, (double) kDeadlineMs);

    // A wait would last the whole bound: neither a real-time block nor one after a wait that
    // ran out waits at all.
    if (!c.offline)
        EXPECT_LT (firstMs, (double) StateRestoreQueue::maxWaitMs);

    EXPECT_LT (laterMs, (double) StateRestoreQueue::maxWaitMs);

    // The restore is still posted, and applied once the message thread gets to it.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return processor.pluginHost.instance != nullptr; }, kDeadlineMs));
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, RenderWhileTheRestoreCannotBeApplied,
                          ::testing::Values (StalledCase{"RealTime", false}, StalledCase{"Offline", true}),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
