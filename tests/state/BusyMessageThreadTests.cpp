// Saves from a host thread while the message thread is busy, as a host's is while it holds its
// message thread for the call. Built into both editions.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace StateTestSupport;

namespace
{
struct BusyCase
{
    const char* name;
    bool hostsPlugin;
    bool windowOpen;
};

class BusyMessageThread : public ::testing::TestWithParam<BusyCase>
{
};

// Generous: a save that needs the message thread never returns at all.
constexpr int kDeadlineMs = 60000;

bool carriesTheValues (const juce::XmlElement& saved, bool namesPlugin)
{
    const auto* mutation = saved.getChildByName ("MUTATION");
    const auto* ui = saved.getChildByName ("UI");

    return (saved.getChildByName ("PLUGIN") != nullptr) == namesPlugin &&
           (saved.getChildByName ("STATE") != nullptr) == namesPlugin && mutation != nullptr && ui != nullptr &&
           (float) mutation->getDoubleAttribute ("intensity") == 0.37f &&
           ui->getIntAttribute ("colour") == (int) 0xff336699u;
}

TEST_P (BusyMessageThread, EverySaveFromAHostThreadReturns)
{
    const auto& c = GetParam();
    KorvaneProcessor processor;

    if (c.hostsPlugin)
    {
        ASSERT_TRUE (loadAndRecord (processor, TestPlugins::describe ("KorvaneTestEffect")));
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    if (c.windowOpen)
        editor.reset (processor.createEditorIfNeeded());

    processor.setIntensity (0.37f);
    processor.setColour ((juce::int32) 0xff336699u);

    std::atomic<bool> finished{false};
    int saves = 0;
    int wrongSaves = 0;

    // A save every 20 ms for 2 s.
    std::thread host (
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);

            while (std::chrono::steady_clock::now() < end)
            {
                const auto xml = parse (save (processor));
                ++saves;

                if (xml == nullptr || !carriesTheValues (*xml, c.hostsPlugin))
                    ++wrongSaves;

                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }

            finished = true;
        });

    // Busy, never turning the message loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (kDeadlineMs);

    while (!finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    EXPECT_TRUE (finished.load()) << "a save waited for the message thread";

    // Lets a save that waits for the message thread through, so that the test can end.
    if (!finished)
        runMessageLoopUntil ([&] { return finished.load(); }, kDeadlineMs);

    host.join();

    EXPECT_GT (saves, 0);
    EXPECT_EQ (0, wrongSaves);
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, BusyMessageThread,
                          ::testing::Values (BusyCase{"NothingHosted", false, false},
                                             BusyCase{"PluginHosted", true, false},
                                             BusyCase{"NothingHostedWindowOpen", false, true},
                                             BusyCase{"PluginHostedWindowOpen", true, true}),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
