#include "engine/KorvaneProcessor.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** The audio thread keeps calling processBlock, a host thread keeps saving (a pausing
    section of its own, and the processor's real save), while the message thread replaces
    the hosted plug-in and creates editors over and over, turning its message loop between
    them as a host's does. Nothing may crash, deadlock, call into a deleted instance, or find
    the instance replaced while its own section runs. */
TEST (PluginHostStress, AudioAndSaveThreadsSurviveLoadsUnloadsAndEditors)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto& host = processor.pluginHost;

    const juce::PluginDescription descriptions[] = {
        TestPlugins::describe ("KorvaneTestInstrument"),
        TestPlugins::describe ("KorvaneTestEffect"),
        TestPlugins::describe ("KorvaneTestWide"),
    };

    std::atomic<bool> running{true};
    std::atomic<bool> hostStopsAudio{false};
    std::atomic<bool> audioStopped{false};
    std::atomic<int> blocks{0};
    std::atomic<int> sections{0};
    std::atomic<int> overlaps{0};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;

            while (running)
            {
                // A host never processes while it releases or prepares the plug-in.
                audioStopped = hostStopsAudio.load();

                if (audioStopped)
                {
                    std::this_thread::yield();
                    continue;
                }

                buffer.clear();
                midi.clear();
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    std::thread saver (
        [&]
        {
            while (running)
            {
                {
                    PluginHost::PausedSection section (host);
                    auto* before = host.instance.get();

                    if (before != nullptr)
                    {
                        juce::MemoryBlock state;
                        before->getStateInformation (state);
                    }

                    std::this_thread::sleep_for (std::chrono::microseconds (50));

                    if (host.instance.get() != before || host.activeInstance.load() != nullptr)
                        ++overlaps;
                }

                juce::MemoryBlock blob;
                processor.getStateInformation (blob);
                ++sections;
                std::this_thread::yield();
            }
        });

    for (int round = 0; round < 60; ++round)
    {
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (descriptions[round % 3], error)) << error;

        std::unique_ptr<juce::AudioProcessorEditor> editor (host.createEditorForPlugin());
        EXPECT_NE (editor, nullptr);
        editor.reset();

        if (round % 5 == 4)
            host.unloadPlugin();

        if (round % 7 == 6)
        {
            hostStopsAudio = true;
            while (!audioStopped)
                std::this_thread::yield();

            processor.releaseResources();
            processor.prepareToPlay (48000.0, 64);

            hostStopsAudio = false;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    const auto blocksBefore = blocks.load();
    const auto sectionsBefore = sections.load();
    while (blocks.load() < blocksBefore + 10 || sections.load() < sectionsBefore + 2)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    running = false;
    audio.join();

    // The saver may be waiting for the message thread's lock: keep the loop turning.
    std::atomic<bool> saverDone{false};
    std::thread joiner (
        [&]
        {
            saver.join();
            saverDone = true;
        });
    while (!saverDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    joiner.join();

    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_GT (sections.load(), 0);
}
} // namespace
