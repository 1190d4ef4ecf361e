// The plug-in state with a hosted plug-in: its own state travels in the blob, a restore
// recreates it, and the open main window follows.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "support/MessageLoop.h"
#include "support/PlainProcessor.h"
#include "support/TestPlugins.h"
#include "ui/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace StateTestSupport;

namespace
{
class HostedState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
        ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    }

    juce::AudioPluginInstance& instrument() { return *processor.pluginHost.instance; }

    KorvaneProcessor processor;
};

const juce::String kNote = juce::CharPointer_UTF8 ("Bridge pad, take 3 \xe2\x80\x94 \xc3\xbc & <ok>");

/** The tags of a save's children, in order. */
juce::String tagsOfSave (KorvaneProcessor& processor)
{
    auto xml = parse (save (processor));
    return xml != nullptr ? childTags (*xml) : juce::String ("<none>");
}

juce::String stateDataOf (const juce::MemoryBlock& blob)
{
    auto xml = parse (blob);
    auto* state = xml != nullptr ? xml->getChildByName ("STATE") : nullptr;
    return state != nullptr ? state->getStringAttribute ("data") : juce::String();
}

/** Attached to one instance, it hears that instance's parameter changes and no other's. A new
    instance may be given the address of the one deleted before it, so an address cannot tell
    them apart. */
class InstanceMarker final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int parameterChanges = 0;
};
} // namespace

TEST_F (HostedState, RoundTripRecreatesThePluginWithItsOwnState)
{
    editInstrumentState (instrument(),
                         [] (juce::XmlElement& own)
                         {
                             own.setAttribute ("filterCutoff", 0.37);
                             own.setAttribute ("osc1Level", 0.81);
                             own.setAttribute ("note", kNote);
                         });
    processor.setIntensity (0.123456789f);
    processor.setLockedParams ({1, 4});
    processor.setColour ((juce::int32) 0xff2a1742);
    processor.setWindowSize (1388, 628);

    const auto blob = save (processor);
    EXPECT_EQ (juce::String ("PLUGIN STATE MUTATION UI"), tagsOfSave (processor));

    KorvaneProcessor restored;
    restored.prepareToPlay (44100.0, 512);
    restore (restored, blob);

    ASSERT_NE (nullptr, restored.pluginHost.instance);
    auto& copy = *restored.pluginHost.instance;
    EXPECT_EQ (kNote, instrumentNote (copy));
    EXPECT_FLOAT_EQ (0.37f, copy.getParameters()[1]->getValue());
    EXPECT_FLOAT_EQ (0.81f, copy.getParameters()[5]->getValue());

    EXPECT_TRUE (restored.hasLoadedDescription());
    EXPECT_TRUE (sameDescription (processor.getLoadedDescription(), restored.getLoadedDescription()));
    EXPECT_EQ (0.123456789f, restored.mutationEngine.intensity);
    EXPECT_EQ ((std::set<int>{1, 4}), restored.mutationEngine.lockedParams);
    EXPECT_EQ ((juce::int32) 0xff2a1742, restored.getColour());
    EXPECT_EQ (1388, restored.getWindowWidth());
    EXPECT_EQ (628, restored.getWindowHeight());
    EXPECT_GT (renderPeak (restored), 0.01f);
}

/** JUCE's base-64 form written out by hand: the byte count, ".", then the data 6 bits at a time,
    least significant bit first, from the alphabet that starts with ".". */
juce::String juceBase64 (const juce::MemoryBlock& data)
{
    static const char* const alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const size_t bits = data.getSize() * 8;

    juce::String text = juce::String ((juce::int64) data.getSize()) + ".";

    for (size_t start = 0; start < bits; start += 6)
    {
        int value = 0;

        for (size_t b = 0; b < 6 && start + b < bits; ++b)
            value |= ((bytes[(start + b) / 8] >> ((start + b) % 8)) & 1) << b;

        text += alphabet[value];
    }

    return text;
}

TEST_F (HostedState, SaveWritesTheHostedBytesInJucesBase64Form)
{
    ASSERT_EQ (juce::String ("3.gI1X"), juceBase64 (juce::MemoryBlock ("abc", 3)));
    editInstrumentState (instrument(), [] (juce::XmlElement& own) { own.setAttribute ("note", kNote); });

    // Read after the save: a save may first give the instrument a block without samples, which
    // it counts in its state.
    const auto saved = save (processor);
    juce::MemoryBlock hostedBytes;
    instrument().getStateInformation (hostedBytes);

    EXPECT_EQ (juceBase64 (hostedBytes), stateDataOf (saved));
}

TEST_F (HostedState, RestoreRecreatesTheInstanceAndEmptiesTheHistory)
{
    const auto blob = save (processor);
    processor.mutationEngine.mutate (&instrument());
    processor.mutationEngine.mutate (&instrument());
    processor.mutationEngine.undo (&instrument());
    ASSERT_FALSE (processor.mutationEngine.undoStack.empty());
    ASSERT_FALSE (processor.mutationEngine.redoStack.empty());
    InstanceMarker marker;
    instrument().addListener (&marker);

    restore (processor, blob);

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    marker.parameterChanges = 0;
    instrument().getParameters()[0]->setValueNotifyingHost (0.25f);
    EXPECT_EQ (0, marker.parameterChanges) << "the instance from before the restore is still hosted";

    if (marker.parameterChanges > 0)
        instrument().removeListener (&marker);

    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
    EXPECT_TRUE (processor.mutationEngine.redoStack.empty());
}

TEST_F (HostedState, RestoreWithoutPluginKeepsTheHostedPluginPlaying)
{
    const auto* hosted = processor.pluginHost.instance.get();
    ASSERT_GT (renderPeak (processor), 0.01f);

    restore (processor, frame ("<KORVANE><MUTATION intensity=\"0.2\"/></KORVANE>"));

    EXPECT_EQ (hosted, processor.pluginHost.instance.get());
    EXPECT_TRUE (processor.hasLoadedDescription());
    EXPECT_EQ (instrumentDescription().fileOrIdentifier, processor.getLoadedDescription().fileOrIdentifier);
    EXPECT_GT (renderPeak (processor), 0.01f);
    EXPECT_EQ (juce::String ("PLUGIN STATE MUTATION UI"), tagsOfSave (processor));
}

TEST_F (HostedState, UndecodableStateTextLeavesTheDefaultState)
{
    editInstrumentState (instrument(), [] (juce::XmlElement& own) { own.setAttribute ("note", "edited"); });
    auto xml = parse (save (processor));
    xml->getChildByName ("STATE")->setAttribute ("data", "no dot here");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    restore (processor, blob);

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String(), instrumentNote (instrument()));
}

namespace
{
/** A blob whose hosted state, framed by JUCE's VST3 host, frames other text bytes. */
juce::MemoryBlock withHostedText (const juce::MemoryBlock& blob, const std::function<std::string (std::string)>& change)
{
    auto xml = parse (blob);
    auto* state = xml->getChildByName ("STATE");
    juce::MemoryBlock hosted;
    hosted.fromBase64Encoding (state->getStringAttribute ("data"));
    const std::string text (static_cast<const char*> (hosted.getData()) + 8, hosted.getSize() - 9);

    state->setAttribute ("data", frameBytes (change (text)).toBase64Encoding());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
}
} // namespace

TEST_F (HostedState, HostedStateTextThatIsNotUtf8LeavesTheDefaultState)
{
    editInstrumentState (instrument(), [] (juce::XmlElement& own) { own.setAttribute ("note", "edited"); });
    const auto blob = save (processor);

    // Each change alone leaves a document JUCE's parser would read: the lead byte swallows the
    // blank after it, and the bytes after the root are not looked at.
    const std::pair<const char*, std::function<std::string (std::string)>> changes[] = {
        {"ending inside a multi-byte sequence", [] (std::string text) { return text + "\xe2\x80"; }},
        {"stray lead byte in the middle",
         [] (std::string text)
         {
             const auto declarationEnd = text.find ("?>");
             EXPECT_NE (std::string::npos, declarationEnd);
             return text.insert (declarationEnd, "\xc3 ");
         }},
    };

    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        restore (processor, withHostedText (blob, change));

        ASSERT_NE (nullptr, processor.pluginHost.instance);
        EXPECT_EQ (juce::String(), instrumentNote (instrument()));
    }

    // The same blob unchanged restores the note.
    restore (processor, withHostedText (blob, [] (std::string text) { return text; }));
    EXPECT_EQ (juce::String ("edited"), instrumentNote (instrument()));
}

//==============================================================================
// What a restore carries for a plug-in it cannot load (a project opened where the plug-in is
// not installed) must survive later saves until another plug-in is actually loaded.
TEST_F (HostedState, RestoreOfAMissingPluginKeepsItsDataForLaterSaves)
{
    const auto carriedState = juce::MemoryBlock ("user's patch", 12).toBase64Encoding();
    const auto missing = missingPluginDescription();
    auto carried = std::make_unique<juce::XmlElement> ("KORVANE");
    carried->addChildElement (missing.createXml().release());
    carried->createNewChildElement ("STATE")->setAttribute ("data", carriedState);
    carried->createNewChildElement ("MUTATION")->setAttribute ("intensity", 0.4);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*carried, blob);

    int restored = 0;
    processor.onStateRestored = [&restored] { ++restored; };
    restore (processor, blob);

    EXPECT_EQ (1, restored);
    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_FLOAT_EQ (0.4f, processor.mutationEngine.intensity);

    const auto expectCarriedData = [&]
    {
        auto xml = parse (save (processor));
        ASSERT_NE (nullptr, xml);
        EXPECT_EQ (juce::String ("PLUGIN STATE MUTATION UI"), childTags (*xml));
        juce::PluginDescription written;
        written.loadFromXml (*xml->getChildByName ("PLUGIN"));
        EXPECT_TRUE (sameDescription (missing, written));
        EXPECT_EQ (carriedState, xml->getChildByName ("STATE")->getStringAttribute ("data"));
    };

    expectCarriedData();

    // A load of another plug-in that fails, with nothing hosted to lose, leaves the recorded
    // plug-in as it was.
    auto elsewhere = missing;
    elsewhere.fileOrIdentifier += "-elsewhere";
    EXPECT_FALSE (loadAndRecord (processor, elsewhere));
    expectCarriedData();

    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    const auto afterLoad = save (processor);
    EXPECT_NE (carriedState, stateDataOf (afterLoad));
    EXPECT_FALSE (stateDataOf (afterLoad).isEmpty());

    // And once that plug-in is gone with a failed load, a save names none, and the old data
    // stays gone too.
    EXPECT_FALSE (loadAndRecord (processor, elsewhere));
    EXPECT_EQ (juce::String ("MUTATION UI"), tagsOfSave (processor));
}

TEST_F (HostedState, RestoreOfAMissingPluginWithoutStateNamesItWithoutState)
{
    restore (processor, blobNamingMissingPlugin());

    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String ("PLUGIN MUTATION UI"), tagsOfSave (processor));
}

//==============================================================================
namespace
{
/** JUCE's VST3 host always hands out a non-empty state, so a plug-in with nothing to save
    can only be an in-process one. */
class StatelessPlugin final : public PlainProcessor<juce::AudioPluginInstance>
{
public:
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "Stateless"; }
};
} // namespace

TEST (HostedStateEmpty, AHostedPluginWithEmptyStateIsNamedWithoutState)
{
    KorvaneProcessor processor;
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    {
        PluginHost::PausedSection section (processor.pluginHost);
        processor.pluginHost.instance = std::make_unique<StatelessPlugin>();
    }

    EXPECT_EQ (juce::String ("PLUGIN MUTATION UI"), tagsOfSave (processor));
}

//==============================================================================
namespace
{
/** Notes, in order, when the hosted editor is deleted and when the hosted instance goes (the
    host reports a latency of 0 right after it deletes an instance). */
class TeardownOrder final : public juce::ComponentListener
{
public:
    TeardownOrder (KorvaneProcessor& p, juce::Component& editor)
        : processor (p)
        , watched (&editor)
        , previousLatencyCallback (p.pluginHost.onLatencyChanged)
    {
        editor.addComponentListener (this);
        processor.pluginHost.onLatencyChanged = [this] (int samples)
        {
            if (samples == 0 && events.indexOf ("instance deleted") < 0)
                events.add ("instance deleted");

            previousLatencyCallback (samples);
        };
    }

    ~TeardownOrder() override
    {
        processor.pluginHost.onLatencyChanged = previousLatencyCallback;

        if (watched != nullptr)
            watched->removeComponentListener (this);
    }

    void componentBeingDeleted (juce::Component&) override { events.add ("editor deleted"); }

    KorvaneProcessor& processor;
    juce::Component::SafePointer<juce::Component> watched;
    std::function<void (int)> previousLatencyCallback;
    juce::StringArray events;
};

class HostedStateWithWindow : public HostedState
{
protected:
    void SetUp() override
    {
        HostedState::SetUp();
        window = std::make_unique<MainComponent> (processor);
        window->showPluginEditor();
        ASSERT_NE (nullptr, window->getHostedEditor());
    }

    void TearDown() override { window.reset(); }

    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (HostedStateWithWindow, EditorGoesBeforeItsInstanceAndTheWindowTakesTheRestoredValues)
{
    processor.setIntensity (0.42f);
    processor.setLockedParams ({3, 9});
    processor.setColour ((juce::int32) 0xff102030);
    processor.setWindowSize (1000, 600);
    const auto blob = save (processor);

    TeardownOrder order (processor, *window->getHostedEditor());

    restore (processor, blob);

    EXPECT_EQ (juce::String ("editor deleted, instance deleted"), order.events.joinIntoString (", "));
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_NE (nullptr, window->getHostedEditor());
    EXPECT_NEAR (42.0, window->getIntensityPercent(), 1.0e-4);
    EXPECT_EQ ((std::set<int>{3, 9}), window->getLockedIndices());
    EXPECT_EQ (0xff102030u, window->getCustomColour());
}

TEST_F (HostedStateWithWindow, FailedRestoreLeavesTheWindowWithoutEditor)
{
    restore (processor, blobNamingMissingPlugin());

    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (nullptr, window->getHostedEditor());
}

TEST_F (HostedStateWithWindow, SaveOnTheMessageThreadTakesTheWindowsValues)
{
    window->setIntensityPercent (42.0);
    window->setLockedIndices ({9, 3});
    window->setCustomColour (0xff2a1742);
    window->setSize (1100, 640);

    const auto xml = parse (save (processor));

    EXPECT_EQ (0.42f, processor.mutationEngine.intensity);
    EXPECT_EQ ((std::set<int>{3, 9}), processor.mutationEngine.lockedParams);
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ (0.42f, (float) xml->getChildByName ("MUTATION")->getDoubleAttribute ("intensity"));
    EXPECT_EQ (2, xml->getChildByName ("MUTATION")->getNumChildElements());
    EXPECT_EQ (-14018750, xml->getChildByName ("UI")->getIntAttribute ("colour"));
    EXPECT_EQ (1100, xml->getChildByName ("UI")->getIntAttribute ("w"));
    EXPECT_EQ (640, xml->getChildByName ("UI")->getIntAttribute ("h"));
}

// The message thread is busy in the test body while the host thread saves, as a host's is
// while it waits for its save: the values reach the save without it.
TEST_F (HostedStateWithWindow, SaveOnAnotherThreadRightAfterAChangeCarriesTheWindowsValues)
{
    processor.setIntensity (0.25f);
    window->setIntensityPercent (80.0);
    window->setLockedIndices ({2, 5});
    window->setCustomColour (0xff336699);

    juce::MemoryBlock blob;
    std::thread saver ([&] { blob = save (processor); });
    saver.join();

    auto xml = parse (blob);
    ASSERT_NE (nullptr, xml);
    const auto* mutation = xml->getChildByName ("MUTATION");
    ASSERT_NE (nullptr, mutation);
    EXPECT_EQ (0.8f, (float) mutation->getDoubleAttribute ("intensity"));
    ASSERT_EQ (2, mutation->getNumChildElements());
    EXPECT_EQ (2, mutation->getChildElement (0)->getIntAttribute ("i"));
    EXPECT_EQ (5, mutation->getChildElement (1)->getIntAttribute ("i"));
    EXPECT_EQ ((int) 0xff336699u, xml->getChildByName ("UI")->getIntAttribute ("colour"));
    EXPECT_FALSE (stateDataOf (blob).isEmpty());
}
