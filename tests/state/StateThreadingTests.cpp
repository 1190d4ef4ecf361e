// Saves and restores that arrive on host threads other than the message thread.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace StateTestSupport;

namespace
{
constexpr int kLoopTimeoutMs = 60000;

/** Runs the work on a thread of its own while the message loop keeps turning, as a host's
    save or load thread runs beside its user interface. */
void onHostThread (const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread thread (
        [&]
        {
            work();
            done = true;
        });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }, kLoopTimeoutMs));
    thread.join();
}

/** Hands the bytes over on a thread that ends before the message loop runs again: the message
    thread waits for it, so the restore is left posted once its bounded wait runs out. */
void restoreFromHostThread (KorvaneProcessor& processor, const juce::MemoryBlock& blob)
{
    std::thread thread ([&] { restore (processor, blob); });
    thread.join();
}

/** A host thread releases and prepares the processor again at another rate, holding the message
    thread still meanwhile, and the message loop turns only until it is done. The hosted plug-in
    reports its new latency through a message to itself, which is still waiting afterwards. */
void prepareAgainOnHostThreadLeavingThePluginsMessagesWaiting (KorvaneProcessor& processor)
{
    const TestPlugins::ScopedEnvironment latency ("KORVANE_TEST_LATENCY", "64");
    std::atomic<bool> prepared{false};
    std::thread thread (
        [&]
        {
            const juce::MessageManagerLock messageThreadHeld;
            processor.releaseResources();
            processor.prepareToPlay (48000.0, 256);
            prepared = true;
        });

    // One pass of the loop at a time, so that none starts after the host thread lets go.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kLoopTimeoutMs;

    while (!prepared && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);

    EXPECT_TRUE (prepared.load());
    thread.join();
}

/** Runs the message loop until everything posted so far has run. */
void flushMessageLoop()
{
    auto flushed = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([flushed] { *flushed = true; });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return flushed->load(); }, kLoopTimeoutMs));
}

juce::MemoryBlock valuesBlob (double intensity, int lock)
{
    return frame ("<KORVANE><MUTATION intensity=\"" + juce::String (intensity) + "\"><L i=\"" + juce::String (lock) +
                  "\"/></MUTATION></KORVANE>");
}

juce::MemoryBlock instrumentBlob (const juce::String& note, float intensity)
{
    KorvaneProcessor source;
    EXPECT_TRUE (loadAndRecord (source, instrumentDescription()));
    editInstrumentState (*source.pluginHost.instance, [&] (juce::XmlElement& own) { own.setAttribute ("note", note); });
    source.setIntensity (intensity);
    source.setColour (1234);
    return save (source);
}

const juce::XmlElement* child (const juce::XmlElement& parent, const char* tag)
{
    return parent.getChildByName (tag);
}
} // namespace

TEST (StateThreading, RestoreFromAHostThreadIsAppliedOnTheMessageThread)
{
    const auto blob = instrumentBlob ("from the project", 0.6f);
    KorvaneProcessor processor;
    bool onMessageThread = false;
    int restored = 0;
    processor.onStateRestored = [&]
    {
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        ++restored;
    };

    restoreFromHostThread (processor, blob);

    EXPECT_EQ (0, restored);
    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (0.05f, processor.mutationEngine.intensity);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return restored > 0; }, kLoopTimeoutMs));

    EXPECT_EQ (1, restored);
    EXPECT_TRUE (onMessageThread);
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String ("from the project"), instrumentNote (*processor.pluginHost.instance));
    EXPECT_EQ (0.6f, processor.mutationEngine.intensity);
    EXPECT_EQ (1234, processor.getColour());
}

TEST (StateThreading, RestoresTakeEffectInArrivalOrder)
{
    struct Case
    {
        const char* name;
        bool lastOnMessageThread;
    };

    for (const auto& c : {Case{"both from host threads", false}, Case{"the last on the message thread", true}})
    {
        SCOPED_TRACE (c.name);

        KorvaneProcessor processor;
        std::vector<int> appliedLocks;
        processor.onStateRestored = [&] { appliedLocks.push_back (*processor.mutationEngine.lockedParams.begin()); };

        restoreFromHostThread (processor, valuesBlob (0.1, 1));
        restoreFromHostThread (processor, valuesBlob (0.2, 2));

        if (c.lastOnMessageThread)
            restore (processor, valuesBlob (0.3, 3));
        else
            restoreFromHostThread (processor, valuesBlob (0.3, 3));

        flushMessageLoop();

        EXPECT_EQ ((std::vector<int>{1, 2, 3}), appliedLocks);
        EXPECT_EQ (0.3f, processor.mutationEngine.intensity);
        EXPECT_EQ ((std::set<int>{3}), processor.mutationEngine.lockedParams);
    }
}

TEST (StateThreading, SaveWhileARestoreIsPendingWritesWhatTheRestoreWillApply)
{
    const auto pendingBlob = instrumentBlob ("the restored one", 0.7f);
    const auto pending = parse (pendingBlob);
    ASSERT_NE (nullptr, pending);

    KorvaneProcessor processor;
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    editInstrumentState (*processor.pluginHost.instance,
                         [] (juce::XmlElement& own) { own.setAttribute ("note", "the replaced one"); });
    processor.setIntensity (0.2f);

    restoreFromHostThread (processor, pendingBlob);

    // The message loop has not run since, so the restore is still waiting on the message thread.
    ASSERT_EQ (0.2f, processor.mutationEngine.intensity);
    const auto onMessageThread = parse (save (processor));

    // A host thread's save does not wait for the message thread to apply the restore.
    juce::MemoryBlock savedOnHostThread;
    onHostThread ([&] { savedOnHostThread = save (processor); });
    const auto fromHostThread = parse (savedOnHostThread);

    for (const auto* written : {onMessageThread.get(), fromHostThread.get()})
    {
        ASSERT_NE (nullptr, written);
        EXPECT_EQ (juce::String ("PLUGIN STATE MUTATION UI"), childTags (*written));
        EXPECT_TRUE (child (*written, "PLUGIN")->isEquivalentTo (child (*pending, "PLUGIN"), false));
        EXPECT_EQ (child (*pending, "STATE")->getStringAttribute ("data"),
                   child (*written, "STATE")->getStringAttribute ("data"));
        EXPECT_EQ (0.7f, (float) child (*written, "MUTATION")->getDoubleAttribute ("intensity"));
        EXPECT_EQ (1234, child (*written, "UI")->getIntAttribute ("colour"));
    }

    flushMessageLoop();
    EXPECT_EQ (juce::String ("the restored one"), instrumentNote (*processor.pluginHost.instance));
}

TEST (StateThreading, SaveWhileARestoreWithoutPluginIsPendingKeepsTheHostedPlugin)
{
    KorvaneProcessor processor;
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    editInstrumentState (*processor.pluginHost.instance,
                         [] (juce::XmlElement& own) { own.setAttribute ("note", "still hosted"); });

    restoreFromHostThread (processor, valuesBlob (0.9, 5));
    const auto written = parse (save (processor));

    ASSERT_NE (nullptr, written);
    EXPECT_EQ (juce::String ("PLUGIN STATE MUTATION UI"), childTags (*written));
    EXPECT_EQ (0.9f, (float) child (*written, "MUTATION")->getDoubleAttribute ("intensity"));

    KorvaneProcessor check;
    ASSERT_TRUE (loadAndRecord (check, instrumentDescription()));
    juce::MemoryBlock hostedState;
    ASSERT_TRUE (hostedState.fromBase64Encoding (child (*written, "STATE")->getStringAttribute ("data")));
    check.pluginHost.instance->setStateInformation (hostedState.getData(), (int) hostedState.getSize());
    EXPECT_EQ (juce::String ("still hosted"), instrumentNote (*check.pluginHost.instance));

    flushMessageLoop();
}

// JUCE's event loop collects the callbacks of all ready file descriptors before it calls any of
// them, so a posted restore that deletes the hosted plug-in may share its pass with the plug-in's
// own descriptor, whenever the plug-in has messages of its own waiting. Here it always does.
TEST (StateThreading, RestorePostedWhileTheHostedPluginHasMessagesWaitingIsApplied)
{
    struct Case
    {
        const char* name;
        juce::PluginDescription description;
        bool loads;
    };

    for (const auto& c : {Case{"the same plug-in again", instrumentDescription(), true},
                          Case{"a plug-in that is not installed", missingPluginDescription(), false}})
    {
        SCOPED_TRACE (c.name);

        auto carried = std::make_unique<juce::XmlElement> ("KORVANE");
        carried->addChildElement (c.description.createXml().release());
        carried->createNewChildElement ("MUTATION")->setAttribute ("intensity", 0.3);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*carried, blob);

        KorvaneProcessor processor;
        ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
        int restored = 0;
        processor.onStateRestored = [&restored] { ++restored; };

        prepareAgainOnHostThreadLeavingThePluginsMessagesWaiting (processor);
        restoreFromHostThread (processor, blob);
        flushMessageLoop();

        EXPECT_EQ (1, restored);
        EXPECT_EQ (c.loads, processor.pluginHost.instance != nullptr);
        EXPECT_EQ (0.3f, processor.mutationEngine.intensity);
    }
}

TEST (StateThreading, RestorePostedForAProcessorThatIsGoneDoesNothing)
{
    const auto blob = instrumentBlob ("never applied", 0.5f);
    auto restored = std::make_shared<int> (0);

    {
        KorvaneProcessor processor;
        processor.onStateRestored = [restored] { ++*restored; };
        restoreFromHostThread (processor, blob);
    }

    flushMessageLoop();
    EXPECT_EQ (0, *restored);
}

TEST (StateThreading, SaveFromAHostThreadReadsEveryValueFromOneMoment)
{
    KorvaneProcessor processor;
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::vector<juce::MemoryBlock> blobs;

    std::thread saver (
        [&]
        {
            while (written < 20000 || blobs.size() < 100)
                blobs.push_back (save (processor));

            done = true;
        });

    // The message thread is the values' only writer, as the window is: one value at a time, in
    // this order, each step k + 1 after k.
    for (int k = 1; !done; ++k)
    {
        processor.setLockedParams ({k});
        processor.setColour (k);
        processor.setWindowSize (k, k);
        written = k;
    }

    saver.join();

    for (const auto& blob : blobs)
    {
        const auto xml = parse (blob);
        ASSERT_NE (nullptr, xml);
        const auto* mutation = child (*xml, "MUTATION");
        const auto* ui = child (*xml, "UI");

        if (mutation->getNumChildElements() == 0) // saved before the first write
            continue;

        ASSERT_EQ (1, mutation->getNumChildElements());
        ASSERT_NE (nullptr, ui);
        const auto locks = mutation->getChildElement (0)->getIntAttribute ("i");
        const auto colour = ui->getIntAttribute ("colour");
        const auto width = ui->getIntAttribute ("w");

        // Each value whole, and all of them as they were at one moment between two writes.
        EXPECT_EQ (width, ui->getIntAttribute ("h"));
        EXPECT_TRUE (width <= colour && colour <= locks && locks <= width + 1)
            << "locks " << locks << ", colour " << colour << ", size " << width;
    }
}

// A hosted VST3 hands out its state under JUCE's message-thread lock. A save on a host thread
// must not wait for that lock while holding the pause that a message-thread section (here the
// creation of the hosted editor) is waiting for.
TEST (StateThreading, SaveFromAHostThreadBesideMessageThreadSectionsCompletes)
{
    KorvaneProcessor processor;
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    editInstrumentState (*processor.pluginHost.instance,
                         [] (juce::XmlElement& own) { own.setAttribute ("note", "saved beside the window"); });

    // The processor reads the edited state in a save on the message thread, as it reads it
    // whenever the plug-in reports a change.
    save (processor);

    std::atomic<bool> done{false};
    std::vector<juce::MemoryBlock> blobs;
    std::thread saver (
        [&]
        {
            for (int i = 0; i < 20; ++i)
                blobs.push_back (save (processor));

            done = true;
        });

    while (!done)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.pluginHost.createEditorForPlugin());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    saver.join();

    for (const auto& blob : blobs)
    {
        KorvaneProcessor restored;
        restore (restored, blob);
        ASSERT_NE (nullptr, restored.pluginHost.instance);
        EXPECT_EQ (juce::String ("saved beside the window"), instrumentNote (*restored.pluginHost.instance));
    }
}
