// JUCE's VST3 wrapper appends a trailer of its own behind the state each built deliverable
// saves: a zero, a private value tree, the tree's size and an identifier. A host hands the whole
// blob back on a restore, damaged or not; the wrapper must read the trailer within the blob and
// only as far as such a tree can reach, and the deliverable must go on with a valid state.

#include "DeliverableBundles.h"
#include "engine/PluginState.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace
{
const char* const kIdentifier = "JUCEPrivateData";
constexpr float kRestoredIntensity = 0.375f;

using Bundle = DeliverableBundle;

/** The tree the wrapper writes: its one flag. */
juce::MemoryBlock privateTree()
{
    juce::ValueTree tree (kIdentifier);
    tree.setProperty ("Bypass", false, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A zero, the tree, the size field and the identifier, as the wrapper appends them. */
juce::MemoryBlock trailer (const juce::MemoryBlock& tree, juce::uint64 sizeField)
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0);
    out.write (tree.getData(), tree.getSize());
    out.writeInt64 ((juce::int64) sizeField);
    out.write (kIdentifier, std::strlen (kIdentifier));
    return out.getMemoryBlock();
}

juce::MemoryBlock join (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    juce::MemoryBlock joined (a);
    joined.append (b.getData(), b.getSize());
    return joined;
}

/** Value tree bytes: a name, then counts and values written by hand. */
juce::MemoryBlock treeBytes (const std::function<void (juce::MemoryOutputStream&)>& body)
{
    juce::MemoryOutputStream out;
    out.writeString (kIdentifier);
    body (out);
    return out.getMemoryBlock();
}

/** What the deliverable's own reader is left with once the wrapper has dealt with the trailer. */
enum class Rest
{
    wholeState,     // the state restores
    nothing,        // nothing changes
    truncatedState, // the state's reader decides: either is a valid outcome
};

struct TrailerCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& state)> blob;
    Rest rest;
};

const TrailerCase kCases[] = {
    {"AsTheWrapperWritesIt",
     [] (const auto& state) { return join (state, trailer (privateTree(), privateTree().getSize())); },
     Rest::wholeState},
    {"SizeFarBeyondTheBlob", [] (const auto& state) { return join (state, trailer (privateTree(), 1000000000000ull)); },
     Rest::wholeState},
    {"SizeOnePastWhatTheBlobHolds",
     [] (const auto& state)
     {
         // Room for the state, the zero and the tree in front of the size field, and one more.
         const auto tree = privateTree();
         return join (state, trailer (tree, state.getSize() + 8 + tree.getSize() + 1));
     },
     Rest::wholeState},
    {"IdentifierOnly",
     [] (const auto& state)
     {
         // The eight bytes in front of the identifier are the end of the state, taken for a
         // size: the state's reader gets the state without them.
         auto blob = state;
         blob.append (kIdentifier, std::strlen (kIdentifier));
         return blob;
     },
     Rest::truncatedState},
    {"IdentifierAndSizeOnly",
     [] (const auto&)
     {
         juce::MemoryOutputStream out;
         out.writeInt64 (0);
         out.write (kIdentifier, std::strlen (kIdentifier));
         return out.getMemoryBlock();
     },
     Rest::nothing},
    {"OversizedTree",
     [] (const auto& state)
     {
         juce::ValueTree tree (kIdentifier);
         tree.setProperty ("Bypass", false, nullptr);
         tree.setProperty ("padding", juce::var (juce::MemoryBlock (64 * 1024)), nullptr);
         juce::MemoryOutputStream out;
         tree.writeToStream (out);
         return join (state, trailer (out.getMemoryBlock(), out.getDataSize()));
     },
     Rest::wholeState},
    {"DeeplyNestedTree",
     [] (const auto& state)
     {
         // Each level is a child with a one-letter name and no properties: a deep recursion.
         constexpr int depth = 200000;
         const auto tree = treeBytes (
             [] (juce::MemoryOutputStream& out)
             {
                 out.writeCompressedInt (0);
                 out.writeCompressedInt (1);

                 for (int level = 0; level < depth; ++level)
                 {
                     out.writeString ("c");
                     out.writeCompressedInt (0);
                     out.writeCompressedInt (1);
                 }
             });
         return join (state, trailer (tree, tree.getSize()));
     },
     Rest::wholeState},
    {"PropertyCountBeyondTheBytes",
     [] (const auto& state)
     {
         const auto tree = treeBytes ([] (juce::MemoryOutputStream& out) { out.writeCompressedInt (0x7fffffff); });
         return join (state, trailer (tree, tree.getSize()));
     },
     Rest::wholeState},
    {"ChildCountBeyondTheBytes",
     [] (const auto& state)
     {
         const auto tree = treeBytes (
             [] (juce::MemoryOutputStream& out)
             {
                 out.writeCompressedInt (0);
                 out.writeCompressedInt (0x7fffffff);
             });
         return join (state, trailer (tree, tree.getSize()));
     },
     Rest::wholeState},
    {"ArrayCountBeyondTheBytes",
     [] (const auto& state)
     {
         const auto tree = treeBytes (
             [] (juce::MemoryOutputStream& out)
             {
                 out.writeCompressedInt (1);
                 out.writeString ("Bypass");
                 out.writeCompressedInt (6);
                 out.writeByte (7); // an array of
                 out.writeCompressedInt (0x7fffffff);
             });
         return join (state, trailer (tree, tree.getSize()));
     },
     Rest::wholeState},
};

class DeliverableStateTrailer : public ::testing::TestWithParam<std::tuple<Bundle, TrailerCase>>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = instantiateDeliverable (bundle(), error);
        ASSERT_NE (nullptr, instance) << error;
    }

    static const Bundle& bundle() { return std::get<0> (GetParam()); }
    static const TrailerCase& trailerCase() { return std::get<1> (GetParam()); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::string nameOf (const ::testing::TestParamInfo<DeliverableStateTrailer::ParamType>& info)
{
    return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name;
}
} // namespace

TEST_P (DeliverableStateTrailer, RestoreKeepsAValidStateAndAWorkingInstance)
{
    const auto initial = componentState (*instance);
    const auto before = PluginState::readFrom (initial.getData(), (int) initial.getSize());
    ASSERT_TRUE (before.has_value());
    ASSERT_NE (kRestoredIntensity, before->intensity);

    PluginState wanted;
    wanted.intensity = kRestoredIntensity;
    juce::MemoryBlock state;
    wanted.writeTo (state);

    restoreComponentState (*instance, trailerCase().blob (state));

    const auto saved = componentState (*instance);
    const auto after = PluginState::readFrom (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (after.has_value()) << "the saved state is no Korvane state";
    if (trailerCase().rest == Rest::wholeState)
    {
        EXPECT_EQ (kRestoredIntensity, after->intensity);
    }
    else if (trailerCase().rest == Rest::nothing)
    {
        EXPECT_EQ (before->intensity, after->intensity);
    }

    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumInputChannels()), 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
    }

    instance->releaseResources();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

    // A sound state still restores afterwards.
    wanted.intensity = 0.625f;
    wanted.writeTo (state);
    restoreComponentState (*instance, join (state, trailer (privateTree(), privateTree().getSize())));
    const auto again = componentState (*instance);
    const auto restored = PluginState::readFrom (again.getData(), (int) again.getSize());
    ASSERT_TRUE (restored.has_value());
    EXPECT_EQ (0.625f, restored->intensity);
}

INSTANTIATE_TEST_SUITE_P (Trailers, DeliverableStateTrailer,
                          ::testing::Combine (::testing::ValuesIn (kDeliverableBundles), ::testing::ValuesIn (kCases)),
                          nameOf);
