// A hosted plug-in whose own state is 150 MiB, as sample-based instruments' states are: what a save
// writes, as a blob or as a preset, a restore reads back whole. Each test moves about a gigabyte;
// these tests never run beside each other.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "presets/PresetManager.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace StateTestSupport;

namespace
{
constexpr size_t kHostedStateBytes = (size_t) 150 << 20;

// What the caps of the first bounded readers were: a state of this size went beyond them.
constexpr size_t kFormerCap = (size_t) 256 << 20;

/** Text that is not one character repeated, so that a shifted or cut copy does not compare equal. */
juce::String largeNote (size_t bytes)
{
    std::string text (bytes, 'a');

    for (size_t i = 0; i < bytes; ++i)
        text[i] = (char) ('a' + (i * 7 + i / 4093) % 26);

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** A processor hosting the test instrument with a note of `bytes` in its own state. */
void hostWithLargeState (KorvaneProcessor& processor, const juce::String& note)
{
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));
    editInstrumentState (*processor.pluginHost.instance,
                         [&] (juce::XmlElement& own) { own.setAttribute ("note", note); });
    processor.setLockedParams ({1, 4});
}
} // namespace

TEST (LargeHostedState, BlobOfA150MiBStateRestoresWholeAndSavesTheSameAgain)
{
    const auto note = largeNote (kHostedStateBytes);
    juce::MemoryBlock blob;

    {
        KorvaneProcessor source;
        hostWithLargeState (source, note);
        blob = save (source);
    }

    ASSERT_GT (blob.getSize(), kFormerCap);
    ASSERT_LE (blob.getSize(), PluginState::maxBlobBytes);

    KorvaneProcessor restored;
    restore (restored, blob);

    ASSERT_NE (nullptr, restored.pluginHost.instance);
    EXPECT_EQ (note, instrumentNote (*restored.pluginHost.instance));
    EXPECT_EQ ((std::set<int>{1, 4}), restored.mutationEngine.lockedParams);

    // The host's next save keeps it all.
    EXPECT_EQ (blob, save (restored));
}

TEST (LargeHostedState, PresetOfA150MiBStateLoadsWhole)
{
    TemporaryHome home;
    const auto note = largeNote (kHostedStateBytes);
    PresetManager store;

    {
        KorvaneProcessor source;
        hostWithLargeState (source, note);

        PresetManager::Preset preset;
        preset.name = "Large";
        preset.category = "Korvane Tests";
        preset.pluginPath = instrumentDescription().fileOrIdentifier;
        preset.synthStateBase64 = PresetManager::encodeState (source.readHostedState());

        juce::String errorText;
        ASSERT_TRUE (store.savePreset (preset, errorText)) << errorText;
    }

    const auto file = store.presetFile ("Korvane Tests", "Large");
    ASSERT_GT ((size_t) file.getSize(), kFormerCap);

    PresetManager::Preset loaded;
    juce::String errorText;
    ASSERT_TRUE (store.loadPreset ("Korvane Tests", "Large", loaded, errorText)) << errorText;

    KorvaneProcessor restored;
    ASSERT_TRUE (loadAndRecord (restored, instrumentDescription()));
    juce::MemoryBlock state;
    ASSERT_TRUE (PresetManager::decodeState (loaded.synthStateBase64, state));
    loaded.synthStateBase64 = {};
    restored.applyHostedState (state);

    EXPECT_EQ (note, instrumentNote (*restored.pluginHost.instance));
}

//==============================================================================
// A state beyond what a restore reads is never written: the save keeps everything else.

namespace
{
/** Base-64 text of exactly `bytes` characters, as a state of about three quarters of it gives. */
juce::String base64TextOfLength (size_t bytes)
{
    juce::String text;
    text.preallocateBytes (bytes + 1);
    auto destination = text.getCharPointer();

    for (size_t i = 0; i < bytes; ++i)
        destination.write ((juce::juce_wchar) 'Q');

    destination.writeNull();
    return text;
}
} // namespace

TEST (LargeHostedState, ABlobBeyondTheLimitIsSavedWithoutTheHostedStateOnly)
{
    PluginState state;
    state.description = missingPluginDescription();
    state.hasPlugin = true;
    state.hostedState = base64TextOfLength (PluginState::maxBlobBytes);
    state.lockedParams = {3, 9};
    state.colour = 0x11223344;

    juce::MemoryBlock blob;
    EXPECT_FALSE (state.writeTo (blob));
    state.hostedState = {};

    ASSERT_LE (blob.getSize(), PluginState::maxBlobBytes);
    const auto read = PluginState::readFrom (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_TRUE (read->hasPlugin);
    EXPECT_TRUE (read->hostedState.isEmpty());
    EXPECT_EQ (state.lockedParams, read->lockedParams);
    EXPECT_EQ (state.colour, read->colour);
}

TEST (LargeHostedState, APresetBeyondTheLimitIsRefusedWithAReasonAndTheOldFileStays)
{
    TemporaryHome home;
    PresetManager store;

    PresetManager::Preset preset;
    preset.name = "Large";
    preset.category = "Korvane Tests";
    preset.pluginPath = instrumentDescription().fileOrIdentifier;
    ASSERT_TRUE (store.savePreset (preset));

    const auto file = store.presetFile ("Korvane Tests", "Large");
    const auto before = file.loadFileAsString();

    preset.synthStateBase64 = base64TextOfLength (PresetManager::maxPresetBytes);
    juce::String errorText;
    EXPECT_FALSE (store.savePreset (preset, errorText));
    EXPECT_TRUE (errorText.contains ("too large")) << errorText;
    EXPECT_EQ (before, file.loadFileAsString());
}
