// A hosted plug-in's state in a save holds the parameter values moved in the window, whether
// audio runs, never ran, stopped or was released, in either edition.

#include "StateTestSupport.h"

#include "edition/Edition.h"
#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace StateTestSupport;

namespace
{
struct SilentCase
{
    const char* name;
    bool played;   // prepared, one block
    bool released; // then released by the host
    bool audioRunning;
    bool savedOnHostThread;
};

const SilentCase kSilentCases[] = {{"NoAudioEver", false, false, false, false},
                                   {"NoAudioEverSavedOnAHostThread", false, false, false, true},
                                   {"AudioReleased", true, true, false, false},
                                   {"AudioReleasedSavedOnAHostThread", true, true, false, true},
                                   {"AudioStoppedWithoutARelease", true, false, false, false},
                                   {"AudioRunning", false, false, true, false},
                                   {"AudioRunningSavedOnAHostThread", false, false, true, true}};

// The test effect's processor takes parameter changes from any block, the strict one's only from
// blocks with samples, as plug-ins made with other frameworks do; the strict one also counts any
// set-up without a rate or block size it is prepared with.
const char* const kMovedPlugins[] = {"KorvaneTestEffect", "KorvaneTestStrict"};

class HostedStateOfMovedParameters : public ::testing::TestWithParam<std::tuple<const char*, SilentCase>>
{
protected:
    static std::vector<float> valuesOf (juce::AudioProcessor& plugin)
    {
        std::vector<float> values;

        for (auto* parameter : plugin.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    static std::vector<float> restoredValues (const juce::MemoryBlock& blob)
    {
        KorvaneProcessor restored;
        restore (restored, blob);
        return restored.pluginHost.instance != nullptr ? valuesOf (*restored.pluginHost.instance)
                                                       : std::vector<float>();
    }
};

juce::MemoryBlock saveOnHostThread (KorvaneProcessor& processor)
{
    juce::MemoryBlock blob;
    std::thread host ([&] { blob = save (processor); });
    host.join();
    return blob;
}
} // namespace

// Both processors hear of a parameter change only in a block, as most plug-ins with a separate
// controller do. The values moved in the window are what a save keeps, whether or not audio
// runs, and the output stays clean of whatever makes them reach the plug-in.
TEST_P (HostedStateOfMovedParameters, SaveKeepsTheValuesTheWindowShows)
{
    const auto& [bundle, c] = GetParam();
    const bool strict = juce::String (bundle) == "KorvaneTestStrict";
    KorvaneProcessor processor;
    ASSERT_TRUE (loadAndRecord (processor, TestPlugins::describe (bundle)));
    auto& effect = *processor.pluginHost.instance;
    const auto defaults = valuesOf (effect);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // The samples of the blocks the listener heard from the plug-in.
    std::atomic<int> heardSamples{0};

    if (c.played || c.audioRunning)
    {
        processor.prepareToPlay (48000.0, 256);
        buffer.clear();
        processor.processBlock (buffer, midi);
        heardSamples += 256;
    }

    if (c.released)
        processor.releaseResources();

    const auto withoutPlugin = Edition::current().passesDryInputWhenEmpty ? 0.5f : 0.0f;
    std::atomic<bool> stopAudio{false};
    std::atomic<bool> outputClean{true};
    std::thread audio;

    if (c.audioRunning)
        audio = std::thread (
            [&]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer none;

                while (!stopAudio)
                {
                    for (int channel = 0; channel < 2; ++channel)
                        juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.5f, 256);

                    processor.processBlock (block, none);

                    if (block.getSample (0, 0) == 0.25f)
                        heardSamples += 256;

                    // Halved by the effect, or what the edition plays while a section holds it
                    // out of the path.
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < 256; ++i)
                            if (const auto s = block.getSample (channel, i); s != 0.25f && s != withoutPlugin)
                                outputClean = false;

                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

    // As a mutation moves them, then tells the processor.
    const std::vector<float> moved{0.2f, 0.7f, 0.9f};

    for (size_t i = 0; i < moved.size(); ++i)
        effect.getParameters()[(int) i]->setValue (moved[i]);

    processor.hostedParametersChanged();
    ASSERT_NE (defaults, moved);
    EXPECT_EQ (moved, valuesOf (effect)) << "what the window shows";

    if (c.savedOnHostThread)
    {
        EXPECT_TRUE (
            runMessageLoopUntil ([&] { return restoredValues (saveOnHostThread (processor)) == moved; }, 60000));
    }
    else
    {
        EXPECT_EQ (moved, restoredValues (save (processor)));
    }

    stopAudio = true;

    if (audio.joinable())
        audio.join();

    EXPECT_TRUE (outputClean.load());

    if (strict)
    {
        const auto report = TestPlugins::hostCallReport (effect);
        ASSERT_TRUE (report.has_value());
        EXPECT_EQ (0, report->faults) << "a set-up without a rate or block size, or a block it forbids";
        EXPECT_EQ (!c.released, report->active) << "a plug-in the host released stays released";

        if (c.audioRunning)
        {
            EXPECT_EQ (heardSamples.load(), report->samples) << "it processed a block the listener did not hear";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, HostedStateOfMovedParameters,
                          ::testing::Combine (::testing::ValuesIn (kMovedPlugins), ::testing::ValuesIn (kSilentCases)),
                          [] (const auto& info)
                          {
                              return juce::String (std::get<0> (info.param))
                                         .fromFirstOccurrenceOf ("KorvaneTest", false, false)
                                         .toStdString() +
                                     std::get<1> (info.param).name;
                          });
