/*
 * Drives the main window of the edition that hosts effects, using test plug-ins in place of real
 * ones. The library tests write a library holding instruments as well, open the window and check
 * that neither the browser nor the random die offers anything but effects. Another test runs audio
 * on a second thread while effects are swapped, telling wet from dry blocks by their settled
 * level. The remaining tests roll the mutate die, once with all parameters locked and once for a
 * reference picture.
 */
#include "HostedWindowTestSupport.h"
#include "support/ExpectWritten.h"

#include <atomic>
#include <thread>

namespace
{
class EffectWindow : public HostedWindowTest
{
protected:
    juce::PluginDescription effect = TestPlugins::describe ("KorvaneTestEffect");
    juce::PluginDescription instrument = TestPlugins::describe ("KorvaneTestInstrument");

    /** The library files as the instrument edition leaves them after its scan: both kinds
        known, and its browser's remembered type flags. */
    void writeLibraryScannedByTheInstrumentEdition (const std::vector<juce::PluginDescription>& types)
    {
        // The format is registered before the database is built on this manager, which takes
        // ownership of it.
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());
        PluginDatabase database (formats);

        for (const auto& type : types)
            database.knownList.addType (type);

        expectWritten ([&] (juce::String& error) { return database.save (error); });
        // The stored flags show instruments and hide effects. The browser test still expects the
        // effect to be listed, so these flags must not decide what this edition offers.
        getBrowserStateFile().replaceWithText (
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            "\n"
            R"(<BrowserState vst3="1" au="1" clap="0" showInstr="1" showFx="0" sortCol="0" sortRev="0"/>)"
            "\n");
    }
};
} // namespace

TEST_F (EffectWindow, LoadButtonAndDieOfferEffects)
{
    openWindow();
    EXPECT_EQ (juce::String ("Load FX"), access().loadButton().getButtonText());
    EXPECT_EQ (juce::String ("Open the plugin browser to load a VST3 or AU instrument or effect"),
               access().loadButton().getTooltip());
    EXPECT_EQ (juce::String ("Load a random FX plugin from your library"), access().randomPluginDice().getTooltip());
}

TEST_F (EffectWindow, BrowserOffersOnlyEffectsOfALibraryTheInstrumentEditionScanned)
{
    // Written before openWindow, so the files are already in place when the window and its browser
    // come up.
    writeLibraryScannedByTheInstrumentEdition ({instrument, effect});
    openWindow();

    click (access().loadButton());
    ASSERT_NE (browserWindow(), nullptr);
    EXPECT_EQ (nullptr, BrowserTest::findAlert ("Allow Plugin Scan")) << "a library that is not empty is not scanned";
    EXPECT_EQ (juce::StringArray ("KorvaneTestEffect.vst3"), offeredFiles());

    // The check above found the effect alone in the list, so row 0 is that effect.
    browser().listBox.selectRow (0);
    click (browser().loadButton);
    EXPECT_EQ (juce::String ("Loaded: KorvaneTestEffect"), status());
    EXPECT_FALSE (processor.getLoadedDescription().isInstrument);
}

// One library setup for the random die and the status it must lead to. effectKnown adds the effect
// to the two instruments, and effectDisabled switches it off once the window is open.
struct RandomEffect
{
    const char* name;
    bool effectKnown;
    bool effectDisabled;
    const char* expectedStatus;
};

// GoogleTest finds this function by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const RandomEffect& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class RandomEffectLoad : public EffectWindow, public ::testing::WithParamInterface<RandomEffect>
{
};

TEST_P (RandomEffectLoad, NeverPicksAnInstrument)
{
    const auto& param = GetParam();
    // Two instruments against at most one effect, so a die that ignored the plug-in kind would
    // probably show it within a few rolls.
    std::vector<juce::PluginDescription> library{instrument,
                                                 describeCopy ("KorvaneTestInstrument", "SecondInstrument")};

    if (param.effectKnown)
        library.push_back (effect);

    writeLibraryScannedByTheInstrumentEdition (library);
    openWindow();

    if (param.effectDisabled)
        switchOff (effect);

    // The later rolls also cover picking the effect while it is already loaded, since it is the
    // only candidate.
    for (int roll = 0; roll < 3; ++roll)
    {
        rollRandomPluginDie();
        EXPECT_EQ (juce::String (param.expectedStatus), status());

        // Nothing is hosted when the library has no usable effect, and then the status alone is
        // checked.
        if (auto* hosted = processor.pluginHost.instance.get())
        {
            EXPECT_EQ (juce::String ("KorvaneTestEffect"), hosted->getName());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    EffectWindow, RandomEffectLoad,
    ::testing::Values (RandomEffect{"AnEffectAmongInstruments", true, false, "Loaded: KorvaneTestEffect"},
                       RandomEffect{"OnlyInstruments", false, false, "No FX plugins found in library"},
                       RandomEffect{"DisabledEffect", true, true, "No FX plugins found in library"}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EffectWindow, InputPassesDryWhileAnEffectIsReplaced)
{
    constexpr int blockSize = 32;
    constexpr float input = 0.1f;
    processor.prepareToPlay (48000.0, blockSize);

    openWindow();
    const auto other = describeCopy ("KorvaneTestEffect", "OtherEffect");
    addToLibrary (effect);
    addToLibrary (other);
    chooseInBrowser (effect);
    ASSERT_EQ (juce::String ("Loaded: KorvaneTestEffect"), status());

    // What the limiter makes of the halved and of the dry input once it has settled.
    const auto settled = [] (float level)
    {
        // A fresh limiter gets 2000 blocks of 32 samples, about 1.3 seconds at 48 kHz, so the last
        // sample is its steady output for that level.
        SafetyLimiter limiter;
        limiter.prepare (48000.0, blockSize, 2);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < 2000; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, blockSize);

            limiter.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        }

        return buffer.getSample (0, blockSize - 1);
    };

    // The test effect halves its input, so 0.05 into the limiter stands for wet and 0.1 for dry.
    const auto wet = settled (input * 0.5f);
    const auto dry = settled (input);
    // Each block is sorted with a tolerance of 0.01 around either level. A gap of more than 0.02
    // keeps the two bands from overlapping.
    ASSERT_GT (dry, wet + 0.02f);

    // Shared between the audio thread and the test thread, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> wetBlocks{0}, dryBlocks{0}, otherBlocks{0};
    std::atomic<float> quietest{1.0f};

    // The host's audio thread, faster than real time so every replacement spans many blocks.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            while (!stop)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, blockSize);

                processor.processBlock (buffer, midi);
                const auto out = buffer.getSample (0, blockSize - 1);

                if (std::abs (out - wet) < 0.01f)
                    ++wetBlocks;
                else if (std::abs (out - dry) < 0.01f)
                    ++dryBlocks;
                else
                    ++otherBlocks;

                // The separate compare and store are enough because only this thread writes the
                // value while it runs.
                if (out < quietest)
                    quietest = out;
            }
        });

    for (int i = 0; i < 4; ++i)
    {
        // Starts with the other plug-in, as the first is already loaded, so each of the four
        // passes is a real replacement.
        chooseInBrowser (i % 2 == 0 ? other : effect);
        // Not an ASSERT: returning from the test while the thread is still joinable would end the
        // whole program through std::terminate.
        EXPECT_TRUE (status().startsWith ("Loaded: ")) << status();

        // The host plays a few blocks through each plug-in before the next replaces it.
        const auto blocksBefore = wetBlocks + dryBlocks + otherBlocks;
        // Keeps the message loop running until at least five more blocks have been processed.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return wetBlocks + dryBlocks + otherBlocks > blocksBefore + 4; }));
    }

    // The thread loops until this flag is set, so it must precede join. After join the counters no
    // longer change and can be judged together.
    stop = true;
    audio.join();

    EXPECT_GT (dryBlocks.load(), 0) << "blocks while the effect was being replaced";
    EXPECT_GT (wetBlocks.load(), 0);

    // The limiter glides between the two levels for a few blocks after each change; never silence.
    EXPECT_LT (otherBlocks.load(), (wetBlocks + dryBlocks) / 10);
    EXPECT_GT (quietest.load(), wet * 0.5f);
}

TEST_F (EffectWindow, EverythingLockedMutatesNothingButOffersUndo)
{
    openWindow();
    addToLibrary (effect);
    chooseInBrowser (effect);
    ASSERT_NE (processor.pluginHost.instance, nullptr);
    // Full intensity, so that unchanged values are down to the locks and not to a small move.
    access().intensityDragger().setValue (100.0, juce::sendNotification);
    access().parameterList().lockAll();
    const auto before = processor.mutationEngine.takeSnapshot (processor.pluginHost.instance.get());

    rollMutateDie();

    EXPECT_EQ (juce::String ("Mutated 0 parameters"), status());
    EXPECT_TRUE (access().undoButton().isEnabled());
    // A roll that moves nothing still adds one undo step.
    EXPECT_EQ (1, access().undoButton().depth);
    EXPECT_FALSE (access().redoButton().isEnabled());

    const auto after = processor.mutationEngine.takeSnapshot (processor.pluginHost.instance.get());
    // Fatal, because the loop below indexes both snapshots by the same position.
    ASSERT_EQ (before.size(), after.size());

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (before[i].normalisedValue, after[i].normalisedValue) << i;
}

TEST_F (EffectWindow, PictureAfterAMutation)
{
    checkPictureAfterMutation (effect, "main-window-effect-mutated");
}
