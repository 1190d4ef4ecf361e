// Reading the hosted plug-in's state (the read once a roll of the die or a restore has settled, a
// save) leaves the plug-in in the audio path. The plug-in takes 50 ms to give its state while an
// audio thread renders blocks all along, and every block is checked sample by sample: none may
// come out dry (effect edition) or silent (instrument edition). Only the replacement of the
// plug-in that a restore makes may take it out.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "engine/PluginState.h"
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
constexpr int kRolls = 20;

struct SlowCase
{
    const char* name;
    int classIndex; // in KorvaneTestSlowState
    bool hearsItsInput;
};

const SlowCase kSlowCases[] = {{"Effect", 0, true}, {"Synth", 1, false}};

/** A host's audio thread: renders a sine through the processor, block after block, until it is
    stopped, and checks that every block passed through the plug-in, which adds 0.25 to what it
    hears. Blocks rendered while the plug-in is replaced are not checked. */
class RenderingThread
{
public:
    RenderingThread (KorvaneProcessor& processorToRender, bool pluginHearsItsInput)
        : processor (processorToRender)
        , hearsInput (pluginHearsItsInput)
        , thread ([this] { run(); })
    {
    }

    ~RenderingThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    /** Around a call that replaces the plug-in. */
    void replacementStarts() { ++replacements; }
    void replacementEnds() { ++replacements; }

    int blocks() const { return rendered.load(); }
    int unheardBlocks() const { return unheard.load(); }
    const std::string& firstUnheard() const { return firstUnheardBlock; } // once stopped

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, kBlockSize);
        juce::AudioBuffer<float> input (2, kBlockSize);
        juce::MidiBuffer midi;
        long long position = 0;

        while (running)
        {
            for (int i = 0; i < kBlockSize; ++i)
            {
                const auto sample = (float) (0.5 * std::sin (0.013 * (double) (position + i)));
                input.setSample (0, i, sample);
                input.setSample (1, i, -sample);
            }

            block.makeCopyOf (input, true);
            midi.clear();

            const auto replacementsBefore = replacements.load();
            processor.processBlock (block, midi);
            const auto replacementsAfter = replacements.load();

            if (replacementsBefore == replacementsAfter && replacementsBefore % 2 == 0)
                check (block, input);

            position += kBlockSize;
            ++rendered;

            // A block's worth of time would make the test long; this keeps blocks coming all
            // through every read without taking a core for it.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void check (const juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < kBlockSize; ++i)
            {
                const auto in = input.getSample (channel, i);
                const auto expected = hearsInput ? in + 0.25f : 0.25f;
                const auto out = block.getSample (channel, i);

                if (out != expected)
                {
                    if (unheard.load() == 0)
                        firstUnheardBlock = "block " + std::to_string (rendered.load()) + ", channel " +
                                            std::to_string (channel) + ", sample " + std::to_string (i) + ": " +
                                            std::to_string (out) + " where the plug-in plays " +
                                            std::to_string (expected) + " (input " + std::to_string (in) + ")";
                    ++unheard;
                    return;
                }
            }
        }
    }

    KorvaneProcessor& processor;
    const bool hearsInput;
    std::atomic<bool> running{true};
    std::atomic<int> replacements{0};
    std::atomic<int> rendered{0};
    std::atomic<int> unheard{0};
    std::string firstUnheardBlock;
    std::thread thread;
};

/** How often the plug-in had been asked for its state when the state a save writes now was read;
    saved on a host thread, which writes what the processor published and reads nothing. */
int publishedReads (KorvaneProcessor& processor)
{
    juce::MemoryBlock blob;
    std::thread host ([&] { processor.getStateInformation (blob); });
    host.join();

    juce::MemoryBlock hosted;
    const auto state = PluginState::readFrom (blob.getData(), (int) blob.getSize());

    if (!state || !PluginState::decodeHostedState (state->hostedState, hosted))
        return -1;

    return TestPlugins::stateReads (hosted).value_or (-1);
}

/** Runs the message loop until the plug-in's state has been read and published again. */
bool awaitNextRead (KorvaneProcessor& processor)
{
    const auto before = publishedReads (processor);
    return runMessageLoopUntil ([&] { return publishedReads (processor) > before; });
}

class StateReadsDuringPlayback : public ::testing::TestWithParam<SlowCase>
{
};
} // namespace

TEST_P (StateReadsDuringPlayback, LeaveThePluginInTheAudioPath)
{
    const auto& slow = GetParam();
    KorvaneProcessor processor;
    processor.prepareToPlay (kSampleRate, kBlockSize);
    ASSERT_TRUE (loadAndRecord (processor, TestPlugins::describe ("KorvaneTestSlowState", slow.classIndex)));
    auto* plugin = processor.pluginHost.instance.get();

    // The state restored later: values away from the plug-in's defaults, so the restored plug-in
    // reports them and is read again once they settle.
    for (auto* parameter : plugin->getParameters())
        parameter->setValue (0.875f);

    processor.hostedParametersChanged();
    const auto restoredLater = save (processor);

    RenderingThread audio (processor, slow.hearsItsInput);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.blocks() > 10; }));

    for (int roll = 0; roll < kRolls; ++roll)
    {
        SCOPED_TRACE ("roll " + std::to_string (roll));
        const auto blocksBefore = audio.blocks();

        // As a roll of the die in the window does.
        processor.mutationEngine.mutate (processor.pluginHost.instance.get());
        processor.hostedParametersChanged();

        ASSERT_TRUE (awaitNextRead (processor));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.blocks() > blocksBefore + 2; }));
    }

    // The restore replaces the plug-in, which may cost a block; the read once it settles may not.
    audio.replacementStarts();
    restore (processor, restoredLater);
    audio.replacementEnds();
    ASSERT_TRUE (awaitNextRead (processor));

    // A save on the message thread reads the plug-in afresh.
    const auto blocksBeforeSave = audio.blocks();
    save (processor);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.blocks() > blocksBeforeSave + 2; }));

    audio.stop();
    EXPECT_EQ (0, audio.unheardBlocks()) << "of " << audio.blocks() << "; the first: " << audio.firstUnheard();
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, StateReadsDuringPlayback, ::testing::ValuesIn (kSlowCases),
                          [] (const auto& info) { return std::string (info.param.name); });
