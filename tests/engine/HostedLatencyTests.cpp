// The latency the processor reports follows the hosted plug-in's: after a restore, and whenever
// the plug-in announces a change, told to the host from the message thread and never while the
// processor is being destroyed.

#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Hears every latency the processor reports and the thread it is reported on. */
class LatencyListener final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;

        ++changes;
        latest = processor->getLatencySamples();

        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++changesOffTheMessageThread;
    }

    std::atomic<int> changes{0};
    std::atomic<int> changesOffTheMessageThread{0};
    std::atomic<int> latest{-1};
};

/** Runs the processor's audio callback on a thread of its own until destroyed. */
class AudioThread
{
public:
    explicit AudioThread (KorvaneProcessor& processorToRun)
        : thread (
              [this, &processorToRun]
              {
                  juce::AudioBuffer<float> buffer (2, 256);
                  juce::MidiBuffer midi;

                  while (!stop)
                  {
                      buffer.clear();
                      midi.clear();
                      processorToRun.processBlock (buffer, midi);
                      ++blocks;
                      std::this_thread::yield();
                  }
              })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks{0};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

bool loadLatencyFixture (KorvaneProcessor& processor)
{
    const auto description = TestPlugins::describe ("KorvaneTestLatency");
    juce::String error;

    return processor.loadHostedPlugin (description, error);
}

juce::AudioProcessorParameter& lookahead (KorvaneProcessor& processor)
{
    return *processor.pluginHost.instance->getParameters()[0];
}

TEST (HostedLatency, FollowsARestoredStateAndChangesWhileRunning)
{
    juce::MemoryBlock saved;

    {
        KorvaneProcessor source;
        source.prepareToPlay (48000.0, 256);
        ASSERT_TRUE (loadLatencyFixture (source));
        ASSERT_EQ (source.getLatencySamples(), 500);

        lookahead (source).setValueNotifyingHost (0.8f);
        ASSERT_EQ (source.getLatencySamples(), 800);
        source.getStateInformation (saved);
    }

    KorvaneProcessor processor;
    LatencyListener listener;
    processor.addListener (&listener);
    processor.prepareToPlay (48000.0, 256);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (processor.getLatencySamples(), 800) << "the restored state's latency";
    EXPECT_EQ (processor.pluginHost.latencySamples, 800);

    {
        AudioThread audio (processor);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.blocks > 4; }));

        lookahead (processor).setValueNotifyingHost (0.25f);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return processor.getLatencySamples() == 250; }))
            << processor.getLatencySamples();
    }

    // A plug-in may announce its latency from any thread; the host still hears it from the
    // message thread.
    std::thread ([&] { processor.pluginHost.instance->setLatencySamples (77); }).join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return processor.getLatencySamples() == 77; }))
        << processor.getLatencySamples();

    EXPECT_EQ (listener.latest.load(), 77);
    EXPECT_GE (listener.changes.load(), 3);
    EXPECT_EQ (listener.changesOffTheMessageThread.load(), 0);
    processor.removeListener (&listener);
}

TEST (HostedLatency, NothingIsReportedWhileTheProcessorIsDestroyed)
{
    LatencyListener listener;

    {
        KorvaneProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        ASSERT_TRUE (loadLatencyFixture (processor));
        ASSERT_EQ (processor.getLatencySamples(), 500);
        processor.addListener (&listener);
    }

    EXPECT_EQ (listener.changes.load(), 0);
}
} // namespace
