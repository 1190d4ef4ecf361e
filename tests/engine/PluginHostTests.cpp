/*
 * Loads small test plug-ins into a PluginHost and checks what leaves its process call: how
 * channels are mapped through the scratch buffer, when a block must be silent, and what survives a
 * release, a second prepare or another load. The tests prepare the host first, and those that
 * check audio then load a plug-in, fill a buffer and process it in place. Most audio tests use
 * constant channel values and plug-ins with simple gains, so the exact result can be worked out by
 * hand. The last tests cover loading from a path, editors and queued MIDI. Host members such as
 * instance and activeInstance are read directly.
 */
#include "engine/PluginHost.h"
#include "support/TestPaths.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace
{
/** A host prepared like the processor prepares it, with one test plug-in loaded. */
class PluginHostTest : public ::testing::Test
{
protected:
    // Prepares before loading, so the rate and block size are already set when the plug-in
    // arrives. The index picks a type in a bundle with several: KorvaneTestMono has its synth at 0
    // and its effect at 1. A failed assertion leaves only this helper, and the calling test goes
    // on.
    void prepareAndLoad (const juce::String& bundle, double rate = 48000.0, int size = 256, int index = 0)
    {
        host.prepare (rate, size);
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (TestPlugins::describe (bundle, index), error)) << error;
    }

    // Hands in a new, empty MIDI buffer each time, so no events pass from one block to the next.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        host.process (buffer, midi);
    }

    // Values go to channels in list order. The list must not be longer than the buffer has
    // channels; with a shorter one the remaining channels keep their contents.
    static void fill (juce::AudioBuffer<float>& buffer, std::initializer_list<float> channelValues)
    {
        int ch = 0;
        for (auto value : channelValues)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, value);
            ++ch;
        }
    }

    /** The host's output must be what the hosted plug-in produced (given here per channel):
        the limiter passes everything below its ceiling as it is. */
    void expectLimited (const juce::AudioBuffer<float>& actual, std::initializer_list<float> hostedOutput,
                        const char* what = "")
    {
        int ch = 0;

        for (auto value : hostedOutput)
        {
            // Exact equality holds for results such as 0.1f from 0.2f because halving a float
            // changes only its exponent.
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (ch, i), value) << what << " channel " << ch << " sample " << i;

            ++ch;
        }
    }

    // googletest builds a new fixture for each test, so no plug-in or queued MIDI carries over.
    PluginHost host;
};

// The plug-in has four outputs but the host's block only two channels, so the scratch buffer must
// cover all four for the whole prepared length.
TEST_F (PluginHostTest, TwoInFourOutPluginProcessesThroughTheScratchBuffer)
{
    prepareAndLoad ("KorvaneTestWide");
    EXPECT_EQ (host.hostedChannels, 4);
    EXPECT_GE (host.scratchBuffer.getNumChannels(), 4);
    EXPECT_GE (host.scratchBuffer.getNumSamples(), 256);

    juce::AudioBuffer<float> buffer (2, 256);
    fill (buffer, {0.2f, -0.4f});
    process (buffer);

    // Inputs are halved by the plug-in; its third and fourth outputs are computed and dropped.
    expectLimited (buffer, {0.1f, -0.2f});
}

TEST_F (PluginHostTest, MonoHostBlockGetsTheFirstOutputOfAWidePlugin)
{
    prepareAndLoad ("KorvaneTestWide");

    juce::AudioBuffer<float> buffer (1, 256);
    // The first output is 0.6 halved, 0.3; the block has no room for the other three.
    fill (buffer, {0.6f});
    process (buffer);

    expectLimited (buffer, {0.3f});
}

// A block of 512 samples does not fit a scratch buffer prepared for 128. The whole block must be
// silenced, not just the part beyond 128, and the refusal must not affect later blocks.
TEST_F (PluginHostTest, BlockLongerThanThePreparedSizeIsSilentOnTheScratchPath)
{
    prepareAndLoad ("KorvaneTestWide", 48000.0, 128);

    juce::AudioBuffer<float> longBlock (2, 512);
    fill (longBlock, {0.2f, 0.2f});
    process (longBlock);
    EXPECT_EQ (longBlock.getMagnitude (0, 512), 0.0f);

    juce::AudioBuffer<float> normalBlock (2, 128);
    fill (normalBlock, {0.2f, 0.2f});
    process (normalBlock);
    // 0.2 halved is 0.1, clear of the 0.05 threshold.
    EXPECT_GT (normalBlock.getMagnitude (0, 128), 0.05f) << "the next block of the prepared size is processed";
}

// An exception from the plug-in must not leave process, and must not take the plug-in out of use.
// Four blocks show the recovery twice.
TEST_F (PluginHostTest, ThrowingPluginGivesSilenceAndIsCalledAgainNextBlock)
{
    prepareAndLoad ("KorvaneTestThrowing");

    // The fixture throws on its first, third, ... call and writes 0.5 on the others.
    for (int block = 1; block <= 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // 0.3 is neither of the expected results, so a block handed back unprocessed fails as
        // well.
        fill (buffer, {0.3f, 0.3f});
        process (buffer);

        // Block and call numbers agree only while the host calls the plug-in once per block and
        // not at all during loading.
        if (block % 2 == 1)
            expectLimited (buffer, {0.0f, 0.0f}, "throwing block");
        else
            expectLimited (buffer, {0.5f, 0.5f}, "next block");
    }
}

TEST_F (PluginHostTest, ReleaseThenPrepareRepublishesTheHostedPlugin)
{
    prepareAndLoad ("KorvaneTestEffect");

    juce::AudioBuffer<float> buffer (2, 256);
    fill (buffer, {0.4f, 0.4f});
    process (buffer);
    expectLimited (buffer, {0.2f, 0.2f}, "before the release");

    // Releasing withdraws the plug-in from activeInstance but keeps instance, which lets the later
    // prepare publish it again without a load.
    host.releaseResources();
    EXPECT_EQ (host.activeInstance.load(), nullptr);
    EXPECT_NE (host.instance, nullptr);

    // Processing works in place, so the buffer holds the last output and must be filled again.
    fill (buffer, {0.4f, 0.4f});
    process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f) << "a released plug-in is not processed";

    host.prepare (44100.0, 256);
    EXPECT_EQ (host.activeInstance.load(), host.instance.get());

    fill (buffer, {0.4f, 0.4f});
    process (buffer);
    expectLimited (buffer, {0.2f, 0.2f}, "after preparing again");
}

//==============================================================================
TEST_F (PluginHostTest, MonoInstrumentIsHeardOnBothChannels)
{
    prepareAndLoad ("KorvaneTestMono", 48000.0, 256, 0);
    ASSERT_EQ (host.instance->getName(), "Korvane Test Mono Synth");

    juce::AudioBuffer<float> buffer (2, 256);
    // With silence going in, the 0.25 can only come from the synth, and on the right only by
    // copying its single output.
    fill (buffer, {0.0f, 0.0f});
    process (buffer);

    expectLimited (buffer, {0.25f, 0.25f});
}

TEST_F (PluginHostTest, MonoEffectHearsBothChannelsMixedAndIsHeardOnBoth)
{
    prepareAndLoad ("KorvaneTestMono", 48000.0, 256, 1);
    ASSERT_EQ (host.instance->getName(), "Korvane Test Mono Effect");

    // The plug-in halves what it hears: the mean of the two channels.
    juce::AudioBuffer<float> buffer (2, 256);
    // The mean is (0.5 - 0.25) / 2 = 0.125, halved 0.0625. Hearing the left channel alone would
    // give 0.25, and the plain sum 0.125.
    fill (buffer, {0.5f, -0.25f});
    process (buffer);
    expectLimited (buffer, {0.0625f, 0.0625f}, "stereo block");

    // In a mono block there is nothing to mix or to copy.
    juce::AudioBuffer<float> mono (1, 256);
    fill (mono, {0.5f});
    process (mono);
    expectLimited (mono, {0.25f}, "mono block");
}

//==============================================================================
struct BurstCase
{
    // Used as the test name's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    float kind; // below 1/3 NaN, below 2/3 +Inf, above -Inf
    bool left;
    bool right;
};

/** The effect that writes non-finite bursts, hosted; it passes its input through otherwise. */
class NonFiniteBursts : public PluginHostTest, public testing::WithParamInterface<BurstCase>
{
protected:
    // Needs a loaded plug-in, since it dereferences host.instance. Values are normalised, from 0
    // to 1.
    void setParameter (int index, float value) { host.instance->getParameters()[index]->setValue (value); }

    /** A block of a quiet sine on both channels, as the host hands it in. */
    static juce::AudioBuffer<float> quietSine (int block)
    {
        // The block number carries the phase on, so block 1 starts at sample 256 of the same sine.
        // The peak of 0.5 stays below the limiter's ceiling, which is why clean blocks can be
        // compared exactly.
        juce::AudioBuffer<float> buffer (2, 256);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * 256 + i) + (float) ch));

        return buffer;
    }
};

TEST_P (NonFiniteBursts, BlocksWithABurstAreSilentAndTheNextCleanBlockIsUntouched)
{
    prepareAndLoad ("KorvaneTestNonFinite");

    // Burst, Kind, Left, Right, as the fixture declares them.
    setParameter (1, GetParam().kind);
    setParameter (2, GetParam().left ? 1.0f : 0.0f);
    setParameter (3, GetParam().right ? 1.0f : 0.0f);

    // Covers a clean start, two bursts in a row, recovery, a single burst and two clean blocks
    // after it.
    const bool burstInBlock[] = {false, true, true, false, true, false, false};

    for (int block = 0; block < (int) std::size (burstInBlock); ++block)
    {
        setParameter (0, burstInBlock[block] ? 1.0f : 0.0f);

        const auto input = quietSine (block);
        // Processing overwrites its buffer, so the input is kept apart for the comparison.
        auto buffer = input;
        process (buffer);

        // Both channels must be silent even when the burst is written to only one.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), burstInBlock[block] ? 0.0f : input.getSample (ch, i))
                    << "block " << block << " channel " << ch << " sample " << i;
    }
}

// One value from each range of kind: 0.0 is below 1/3, 0.5 lies between 1/3 and 2/3, and 1.0 is
// above both.
const BurstCase kBurstCases[] = {
    {"NaNOnTheLeft", 0.0f, true, false},
    {"PlusInfinityOnTheRight", 0.5f, false, true},
    {"MinusInfinityOnBoth", 1.0f, true, true},
};

INSTANTIATE_TEST_SUITE_P (Bursts, NonFiniteBursts, testing::ValuesIn (kBurstCases),
                          [] (const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

//==============================================================================
TEST_F (PluginHostTest, PreparingAgainAtANewRateWithoutAReleaseReachesThePlugin)
{
    prepareAndLoad ("KorvaneTestInstrument", 44100.0, 512);
    // No release comes between, so this call alone must replace the rate the plug-in was loaded
    // with.
    host.prepare (96000.0, 512);

    // The instrument plays 220 Hz at the rate it was last prepared with: about 9 sign changes
    // in 2048 samples at 96 kHz, about 20 if it still thought the rate was 44.1 kHz.
    int signChanges = 0;
    float previous = 0.0f;
    juce::AudioBuffer<float> buffer (2, 512);

    for (int block = 0; block < 8; ++block)
    {
        process (buffer);

        // Only blocks 4 to 7 are counted, 4 * 512 = 2048 samples. As previous starts at 0, a
        // positive first sample adds one change, which the range of 7 to 11 allows for.
        for (int i = 0; block >= 4 && i < 512; ++i)
        {
            const auto sample = buffer.getSample (0, i);
            signChanges += (sample > 0.0f) != (previous > 0.0f) ? 1 : 0;
            previous = sample;
        }
    }

    EXPECT_GE (signChanges, 7);
    EXPECT_LE (signChanges, 11);
    EXPECT_EQ (host.instance->getSampleRate(), 96000.0);
}

TEST_F (PluginHostTest, LoadingAFileWithoutPluginsNamesThePath)
{
    host.prepare (44100.0, 256);
    // createTempFile only picks an unused name; the empty folder is made by the next call.
    const auto folder = juce::File::createTempFile ("not-a-plugin");
    ASSERT_TRUE (folder.createDirectory());

    juce::String error;
    EXPECT_FALSE (host.loadPlugin (folder, error));
    // The message is compared whole, so new wording in the host must be repeated here.
    EXPECT_EQ (error, "No valid plugin found in: " + folder.getFullPathName());
    EXPECT_EQ (host.instance, nullptr);

    folder.deleteRecursively();
}

TEST_F (PluginHostTest, LoadingABundleFileLoadsItsFirstType)
{
    host.prepare (44100.0, 256);

    juce::String error;
    // This overload takes a file and no description, so the host has to find the type itself.
    ASSERT_TRUE (host.loadPlugin (TestPaths::bundle ("KorvaneTestEffect"), error)) << error;
    ASSERT_NE (host.instance, nullptr);
    EXPECT_EQ (host.instance->getName(), TestPlugins::describe ("KorvaneTestEffect").name);
}

TEST_F (PluginHostTest, EditorIsNullWithoutAPluginAndCreatedWithOne)
{
    host.prepare (44100.0, 256);
    EXPECT_EQ (host.createEditorForPlugin(), nullptr);

    juce::String error;
    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.createEditorForPlugin());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (host.activeInstance.load(), host.instance.get()) << "published again after the editor";
    // An editor must be deleted before its processor, and the next load replaces the instance.
    editor.reset();

    ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;
    // As a local it is destroyed before the fixture's host, so it does not outlive its plug-in.
    std::unique_ptr<juce::AudioProcessorEditor> generic (host.createEditorForPlugin());
    EXPECT_NE (generic, nullptr) << "a plug-in without its own editor gets a generic one";
}

TEST_F (PluginHostTest, AllNotesOffQueuesBothMessagesForEveryChannel)
{
    host.prepare (44100.0, 256);
    host.allNotesOff();

    juce::MidiBuffer collected;
    host.midiCollector.removeNextBlockOfMessages (collected, 256);

    int count = 0;
    int channel = 1;
    bool expectAllNotesOff = true;

    // Expects channel 1 all notes off, channel 1 all sound off, then channel 2 and so on; the
    // channel moves on after the second message of a pair.
    for (const auto metadata : collected)
    {
        const auto message = metadata.getMessage();
        EXPECT_EQ (message.getChannel(), channel);
        EXPECT_EQ (expectAllNotesOff ? message.isAllNotesOff() : message.isAllSoundOff(), true);
        channel += expectAllNotesOff ? 0 : 1;
        expectAllNotesOff = !expectAllNotesOff;
        ++count;
    }

    // 16 channels with two messages each. Without this count an empty buffer would pass, as the
    // loop would check nothing.
    EXPECT_EQ (count, 32);
}
} // namespace
