// A host may hand back a state made to hurt, or one damaged into something that would make JUCE's
// parser overflow the stack or run for minutes. Each is refused as unreadable bytes are: the
// restore is ignored and nothing changes. Locks keep only what the hosted plug-in can have.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "engine/MutationEngine.h"
#include "support/HostileXml.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>

using namespace StateTestSupport;

namespace
{
constexpr int kLoopTimeoutMs = 60000;

std::string utf8 (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

const juce::MemoryBlock& theRealBlob()
{
    static const auto blob = realInstrumentBlob();
    return blob;
}

class HostileState : public ::testing::TestWithParam<HostileXml::Kind>
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
        restore (processor, theRealBlob());
        ASSERT_NE (nullptr, processor.pluginHost.instance);
    }

    KorvaneProcessor processor;
};

/** The locks that come first in a blob go into a mutation element of their own before the real one. */
constexpr HostileXml::Reader kBlob{"KORVANE", "<MUTATION intensity=\"0.5\">", "<L i=\"5\"/>", "</MUTATION>"};

std::string nameOf (const ::testing::TestParamInfo<HostileXml::Kind>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostileState, BlobIsIgnoredAndNothingChanges)
{
    // The same values also as the part's neighbours: without the bounds, JUCE would read them.
    auto xml = parse (theRealBlob());
    xml->getChildByName ("UI")->setAttribute ("colour", 0x11223344);
    const auto document = HostileXml::insert (utf8 (xml->toString()), "KORVANE", GetParam().make (kBlob));
    ASSERT_FALSE (document.empty());

    const auto before = save (processor);
    restore (processor, frameBytes (document));

    EXPECT_EQ (before, save (processor));
    EXPECT_EQ (juce::String ("n"), instrumentNote (*processor.pluginHost.instance));
}

TEST_P (HostileState, HostedStateIsNotHandedToThePlugin)
{
    // The instrument's own state with the part beside it: without the bounds, JUCE's VST3 host
    // would parse it and hand the note over.
    auto xml = parse (theRealBlob());
    auto* state = xml->getChildByName ("STATE");
    juce::MemoryBlock hosted;
    ASSERT_TRUE (hosted.fromBase64Encoding (state->getStringAttribute ("data")));
    const auto hostedXml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
    ASSERT_NE (nullptr, hostedXml);

    const auto hostedDocument =
        HostileXml::insert (utf8 (hostedXml->toString()), utf8 (hostedXml->getTagName()), GetParam().make (kBlob));
    ASSERT_FALSE (hostedDocument.empty());
    state->setAttribute ("data", frameBytes (hostedDocument).toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    restore (processor, blob);

    // The rest of the state applies; the plug-in is recreated and keeps its default state.
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String(), instrumentNote (*processor.pluginHost.instance));
    EXPECT_EQ ((std::set<int>{2, 7, 12}), processor.mutationEngine.lockedParams);
}

INSTANTIATE_TEST_SUITE_P (HostileStates, HostileState, ::testing::ValuesIn (HostileXml::kinds), nameOf);

namespace
{
/** A host's restore thread with the stack size of macOS's secondary threads. */
class SmallStackThread : public juce::Thread
{
public:
    SmallStackThread (KorvaneProcessor& processorToRestore, const juce::MemoryBlock& blobToRestore)
        : juce::Thread ("host restore", 512 * 1024)
        , processor (processorToRestore)
        , blob (blobToRestore)
    {
    }

    void run() override { restore (processor, blob); }

private:
    KorvaneProcessor& processor;
    const juce::MemoryBlock& blob;
};

void restoreOnASmallStack (KorvaneProcessor& processor, const juce::MemoryBlock& blob)
{
    SmallStackThread thread (processor, blob);
    ASSERT_TRUE (thread.startThread());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !thread.isThreadRunning(); }, kLoopTimeoutMs));
    thread.stopThread (-1);
}
} // namespace

TEST (HostileStateOnAHostThread, DeepDocumentOnA512KilobyteStackIsRefused)
{
    KorvaneProcessor processor;
    const auto before = save (processor);

    for (auto levels : {2000, 27400})
    {
        SCOPED_TRACE (levels);
        restoreOnASmallStack (processor, frameBytes (HostileXml::nested ("KORVANE", levels)));
        EXPECT_EQ (before, save (processor));
    }

    // A real state restores on the same stack, applied on the message thread.
    restoreOnASmallStack (processor, theRealBlob());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return processor.pluginHost.instance != nullptr; }, kLoopTimeoutMs));
    EXPECT_EQ ((std::set<int>{2, 7, 12}), processor.mutationEngine.lockedParams);
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String ("n"), instrumentNote (*processor.pluginHost.instance));
}

//==============================================================================
namespace
{
/** A blob naming the plug-in, with locks as written. */
juce::MemoryBlock blobWithLocks (const juce::PluginDescription& description, const std::vector<juce::String>& indices)
{
    juce::XmlElement root ("KORVANE");
    root.addChildElement (description.createXml().release());
    auto* mutation = root.createNewChildElement ("MUTATION");

    for (const auto& index : indices)
        mutation->createNewChildElement ("L")->setAttribute ("i", index);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

int parameterCountOf (const juce::PluginDescription& description)
{
    KorvaneProcessor probe;
    EXPECT_TRUE (loadAndRecord (probe, description));
    return probe.pluginHost.instance != nullptr ? probe.pluginHost.instance->getParameters().size() : 0;
}
} // namespace

TEST (RestoredLocks, OnlyParametersTheHostedPluginHasStayLockedEachOnce)
{
    const auto count = parameterCountOf (instrumentDescription());
    ASSERT_GT (count, 20);

    KorvaneProcessor processor;
    restore (processor, blobWithLocks (instrumentDescription(),
                                       {"-5", "3", "3", "0", juce::String (count - 1), juce::String (count),
                                        juce::String (count + 7), "2147483647", "-2147483648", "x", ""}));

    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ ((std::set<int>{0, 3, count - 1}), processor.mutationEngine.lockedParams);

    // What the save writes is what the restore kept.
    const auto saved = parse (save (processor));
    EXPECT_EQ (juce::String ("L L L"), childTags (*saved->getChildByName ("MUTATION")));
}

TEST (RestoredLocks, WithoutThePluginOnlyIndicesSomePluginCouldHaveAreKept)
{
    KorvaneProcessor processor;
    restore (processor, blobWithLocks (missingPluginDescription(),
                                       {"-1", "-7", "4", "4", "99999", juce::String (MutationEngine::maxParameterCount),
                                        "2147483647"}));

    EXPECT_EQ (nullptr, processor.pluginHost.instance);
    EXPECT_EQ ((std::set<int>{4, 99999}), processor.mutationEngine.lockedParams);

    const auto saved = save (processor);
    const auto read = PluginState::readFrom (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ ((std::set<int>{4, 99999}), read->lockedParams);
}

TEST (RealStates, EveryParameterOfTheHostedPluginLockedSurvivesARoundTrip)
{
    KorvaneProcessor source;
    ASSERT_TRUE (loadAndRecord (source, instrumentDescription()));

    std::set<int> everyParameter;

    for (int i = 0; i < source.pluginHost.instance->getParameters().size(); ++i)
        everyParameter.insert (i);

    source.setLockedParams (everyParameter);

    KorvaneProcessor restored;
    restore (restored, save (source));

    ASSERT_NE (nullptr, restored.pluginHost.instance);
    EXPECT_EQ (everyParameter, restored.mutationEngine.lockedParams);
}

TEST (RealStates, ThousandsOfLocksAndALargeStateOfAPluginNotInstalledSurviveARoundTrip)
{
    // As a project saved with a plug-in of 2,000 parameters, all locked, reads where that
    // plug-in is missing: everything is kept for the next save.
    PluginState state;
    state.description = missingPluginDescription();
    state.hasPlugin = true;
    state.hostedState = juce::MemoryBlock (std::string (1 << 20, 'h').data(), 1 << 20).toBase64Encoding();

    for (int i = 0; i < 2000; ++i)
        state.lockedParams.insert (i);

    juce::MemoryBlock blob;
    state.writeTo (blob);

    KorvaneProcessor processor;
    restore (processor, blob);
    EXPECT_EQ (blob, save (processor));
}

TEST (RealStates, TheMostLocksAnyPluginCouldHaveAreRead)
{
    PluginState state;
    state.description = missingPluginDescription();
    state.hasPlugin = true;

    for (int i = 0; i < MutationEngine::maxParameterCount; ++i)
        state.lockedParams.insert (i);

    juce::MemoryBlock blob;
    state.writeTo (blob);
    const auto read = PluginState::readFrom (blob.getData(), (int) blob.getSize());

    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (state.lockedParams, read->lockedParams);
}
