/*
 * Checks KorvaneProcessor from the outside, as a plug-in host meets it: its answers about buses,
 * programs and MIDI, the layouts it accepts, and its sound and latency with and without a hosted
 * plug-in. The audio tests call prepareToPlay, load through the pluginHost member where a plug-in
 * is wanted, then run processBlock and measure the buffer. The latency tests set an environment
 * variable before the plug-in is loaded and follow its figure up to getLatencySamples.
 */
#include "BusLayouts.h"
#include "engine/KorvaneProcessor.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// The largest absolute sample over all channels, 0 for a buffer without channels.
float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = juce::jmax (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return result;
}

TEST (InstrumentProcessor, AnswersTheHostLikeAnInstrumentWithoutPrograms)
{
    KorvaneProcessor processor;

    EXPECT_EQ (processor.getName(), "Korvane Inst");
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Indices outside the single program are accepted without effect: after -3 or 99 the current
    // program is still 0.
    for (int index : {-3, 0, 1, 99})
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << "outside a VST3 build the program has no name";
    }
}

TEST (InstrumentProcessor, NamesItsOneProgramInTheVst3Build)
{
    // The wrappers announce the format of the next processor before building it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    KorvaneProcessor processor;
    // JUCE keeps the announced type outside the processor and reads it during construction. Left
    // at VST3, it would also apply to processors built by later tests, where the program is
    // expected to have no name.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

// The main output alone decides. A quad input is accepted beside a stereo output, while a stereo
// input without an output is refused.
TEST (InstrumentProcessor, SupportsMonoOrStereoOutputWhateverTheInput)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();
    const auto lcr = juce::AudioChannelSet::createLCR();

    struct Case
    {
        Layout layout;
        bool supported;
    };

    const Case cases[] = {
        {makeLayout ({}, {stereo}), true},     {makeLayout ({}, {mono}), true}, {makeLayout ({quad}, {stereo}), true},
        {makeLayout ({mono}, {stereo}), true}, {makeLayout ({}, {lcr}), false}, {makeLayout ({}, {quad}), false},
        {makeLayout ({stereo}, {}), false},    {makeLayout ({}, {}), false},
    };

    KorvaneProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.supported)
            << c.layout.inputBuses.size() << " inputs, main output "
            << c.layout.getMainOutputChannelSet().getDescription();
}

// Reads the count from the instrument's saved state. The result is -1 when there is no state or no
// such attribute, which cannot be mistaken for a count of 0.
int noteOnsHeardBy (juce::AudioPluginInstance& instrument)
{
    auto state = TestPlugins::instrumentState (instrument);
    return state != nullptr ? state->getIntAttribute ("noteOnsReceived", -1) : -1;
}

TEST (InstrumentProcessor, IsSilentWithoutAHostedPluginAndDropsMidi)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // Sends one note by each route: the given note in the host's MIDI buffer and the note above it
    // through sendMidiMessage, so each call makes two note-ons. The 0.9 fill makes a buffer that
    // is left untouched fail the silence check.
    const auto playBlock = [&] (int note)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.9f, 256);

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        processor.pluginHost.sendMidiMessage (juce::MidiMessage::noteOn (1, note + 1, (juce::uint8) 100));
        processor.processBlock (buffer, midi);
    };

    // Four blocks offer 4 * 2 = 8 note-ons while nothing is loaded.
    for (int block = 0; block < 4; ++block)
    {
        playBlock (60);
        EXPECT_EQ (peak (buffer), 0.0f);
    }

    // Dropped, not kept: an instrument loaded afterwards hears none of those notes, and only
    // the host's and the keyboard's notes of its own blocks.
    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
    // Valid only while this plug-in stays loaded; another load or an unload would leave it
    // dangling.
    auto& instrument = *processor.pluginHost.instance;

    // A block without new notes comes first, so that anything still queued from before the load
    // would reach the instrument and show up in the count.
    midi.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (noteOnsHeardBy (instrument), 0);

    playBlock (72);
    // Notes 72 and 73, one by each route, on top of the 0 counted before.
    EXPECT_EQ (noteOnsHeardBy (instrument), 2);
}

TEST (InstrumentProcessor, ReportsTheHostedPluginsLatencyAndZeroAfterUnloading)
{
    // Set before the load so that the plug-in finds it, and declared first so that it outlives the
    // processor.
    const TestPlugins::ScopedEnvironment latency ("KORVANE_TEST_LATENCY", "321");

    KorvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    ASSERT_EQ (processor.getLatencySamples(), 0);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
    // The figure has to arrive without another prepareToPlay; the load alone must update the
    // processor.
    EXPECT_EQ (processor.getLatencySamples(), 321);
    EXPECT_EQ (processor.pluginHost.latencySamples, 321);

    processor.pluginHost.unloadPlugin();
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (InstrumentProcessor, AFailedLoadResetsTheLatencyAndLeavesSilence)
{
    const TestPlugins::ScopedEnvironment latency ("KORVANE_TEST_LATENCY", "64");

    KorvaneProcessor processor;
    processor.prepareToPlay (44100.0, 128);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
    ASSERT_EQ (processor.getLatencySamples(), 64);

    // Only the path differs from a description that has just loaded, so the missing file is what
    // makes this load fail.
    auto missing = TestPlugins::describe ("KorvaneTestInstrument");
    missing.fileOrIdentifier = "/nonexistent/Gone.vst3";
    // Cleared so that any text found afterwards comes from the failed load.
    error.clear();

    EXPECT_FALSE (processor.pluginHost.loadPlugin (missing, error));
    EXPECT_FALSE (error.isEmpty());
    // The failed load also gives up the plug-in that was running before; it is not kept as a
    // fallback.
    EXPECT_EQ (processor.pluginHost.instance, nullptr);
    EXPECT_EQ (processor.pluginHost.hostedChannels, 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    juce::AudioBuffer<float> buffer (2, 128);
    // A new AudioBuffer is not initialised, so it is silenced before one sample is set. That 0.5
    // would show in the peak if the block were passed through.
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (peak (buffer), 0.0f);
}

TEST (InstrumentProcessor, HostsTheInstrumentAudiblyThroughTheLimiter)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // No note is sent, as the test instrument sounds without one. The peak is taken from the
    // eighth block only.
    for (int block = 0; block < 8; ++block)
        processor.processBlock (buffer, midi);

    EXPECT_GT (peak (buffer), 0.1f);
    EXPECT_LE (peak (buffer), 1.0f);
}

TEST (InstrumentProcessor, MonoInstrumentIsHeardOnBothChannels)
{
    KorvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    juce::String error;
    ASSERT_TRUE (processor.pluginHost.loadPlugin (TestPlugins::describe ("KorvaneTestMono", 0), error)) << error;
    ASSERT_EQ (processor.pluginHost.instance->getName(), "Korvane Test Mono Synth");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        // Cleared each time so that 0.25 on the right cannot be left over from the block before.
        buffer.clear();
        processor.processBlock (buffer, midi);

        // A range from 0.25 to 0.25 means that every sample of the channel has exactly that value.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (buffer.findMinMax (ch, 0, 512), juce::Range<float> (0.25f, 0.25f))
                << "block " << block << " channel " << ch;
    }
}
} // namespace
