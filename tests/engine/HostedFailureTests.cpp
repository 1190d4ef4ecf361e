// Hosted calls that throw inside a pausing section: the section ends, no lock is left held, and
// the audio path is what it is after any other failure.

#include "engine/PluginHost.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
/** Runs the work on a thread of its own (as a host's thread) while this thread keeps the message
    loop turning, as a host's message thread does. False if the work has not ended in time: it is
    then left waiting, and the test has failed. */
bool runOnAnotherThread (std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread (
        [work, done]
        {
            work();
            *done = true;
        })
        .detach();

    return runMessageLoopUntil ([done] { return done->load(); }, 10000);
}

/** Another thread can run a pausing section now: nothing of an earlier section is still held. */
bool anotherThreadCanPause (PluginHost& host)
{
    return runOnAnotherThread ([&host] { PluginHost::PausedSection section (host); });
}

float peakOfBlock (PluginHost& host, float input = 0.3f)
{
    juce::AudioBuffer<float> buffer (2, 256);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, 256);

    juce::MidiBuffer midi;
    host.process (buffer, midi);
    return juce::jmax (buffer.getMagnitude (0, 0, 256), buffer.getMagnitude (1, 0, 256));
}

TEST (HostedCallsThatThrow, APluginThatThrowsWhilePreparedFailsToLoadAndTheNextLoadWorks)
{
    PluginHost host;
    int reportedLatency = -1;
    host.onLatencyChanged = [&] (int latency) { reportedLatency = latency; };
    host.prepare (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestLatency"), error)) << error;
    ASSERT_EQ (reportedLatency, 500);

    {
        const TestPlugins::ScopedEnvironment throwing ("KORVANE_TEST_THROW_FROM", "prepare");
        EXPECT_FALSE (host.loadPlugin (TestPlugins::describe ("KorvaneTestThrowing"), error));
    }

    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (host.instance, nullptr) << "as after any failed load, the previous plug-in is gone too";
    EXPECT_EQ (host.activeInstance.load(), nullptr);
    EXPECT_EQ (host.hostedChannels, 0);
    EXPECT_EQ (reportedLatency, 0);
    EXPECT_EQ (peakOfBlock (host), 0.0f);
    EXPECT_TRUE (anotherThreadCanPause (host));

    error.clear();
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;
    EXPECT_GT (peakOfBlock (host), 0.1f);
}

TEST (HostedCallsThatThrow, APluginThatThrowsWhenTheHostPreparesItIsNotRunUntilAPrepareSucceeds)
{
    PluginHost host;
    host.prepare (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestThrowing"), error)) << error;
    auto* loaded = host.instance.get();

    {
        const TestPlugins::ScopedEnvironment throwing ("KORVANE_TEST_THROW_FROM", "prepare");

        // On a host thread, whose section also holds the message manager's lock.
        ASSERT_TRUE (runOnAnotherThread ([&host] { host.prepare (44100.0, 256); }));
    }

    EXPECT_EQ (host.instance.get(), loaded) << "it stays loaded: its editor may be open";
    EXPECT_EQ (host.activeInstance.load(), nullptr);
    EXPECT_EQ (peakOfBlock (host), 0.0f);
    EXPECT_EQ (peakOfBlock (host), 0.0f) << "not run on the next block either";
    EXPECT_TRUE (runMessageLoopUntil ([] { return true; })) << "the message thread is free";
    EXPECT_TRUE (anotherThreadCanPause (host));

    host.prepare (44100.0, 256);
    EXPECT_EQ (host.activeInstance.load(), loaded);

    // The fixture throws on every other block and sounds on the others.
    const auto first = peakOfBlock (host);
    const auto second = peakOfBlock (host);
    EXPECT_GT (juce::jmax (first, second), 0.1f);
}

TEST (HostedCallsThatThrow, AnEditorThatThrowsGivesNoEditorAndThePluginPlaysOn)
{
    PluginHost host;
    host.prepare (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestThrowing"), error)) << error;

    const TestPlugins::ScopedEnvironment throwing ("KORVANE_TEST_THROW_FROM", "editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.createEditorForPlugin());

    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (host.activeInstance.load(), host.instance.get()) << "published again";
    EXPECT_TRUE (anotherThreadCanPause (host));
}
} // namespace
