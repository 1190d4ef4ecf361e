/*
 * Plays a fixed 220 Hz sine and keeps a record of what the host did, for a test to read back
 * through the saved state. prepareToPlay clears the counters and the note log, processBlock fills
 * them on the audio thread, and getStateInformation turns them into XML attributes beside the
 * parameter values. The counters and the log's entries are atomics, so a state can be saved while
 * audio runs. setStateInformation brings back the parameters and a free text, but not the counters
 * or the log.
 */
#include "TestInstrumentProcessor.h"

#include "TestInstrumentEditor.h"

#include <cmath>
#include <cstdlib>

namespace
{
// One row of the parameter table, from which the constructor makes a bool or a float parameter.
struct ParameterSpec
{
    // Also the name of the parameter's attribute in the saved state, so it must be a valid XML
    // attribute name, and renaming it makes older states skip that parameter.
    const char* id;
    const char* name;
    bool isToggle;
    // Normalised, 0 to 1; a toggle starts on from 0.5 upwards.
    float defaultValue;
};

// The order is the order a host lists them in.
constexpr ParameterSpec kParameters[] = {
    {"masterVolume", "Master Volume", false, 0.8f},
    {"filterCutoff", "Filter Cutoff", false, 0.5f},
    {"filterResonance", "Filter Resonance", false, 0.2f},
    {"resonance", "Resonance", false, 0.2f},
    {"filterEnvAmount", "Filter Env Amount", false, 0.5f},
    {"osc1Level", "Osc 1 Level", false, 0.7f},
    {"osc1Pitch", "Osc 1 Pitch", false, 0.5f},
    {"osc2Waveform", "Osc 2 Waveform", false, 0.0f},
    {"midiCc74", "MIDI CC 74", false, 0.0f},
    {"ampAttack", "Amp Attack", false, 0.1f},
    {"ampDecay", "Amp Decay", false, 0.3f},
    {"ampSustain", "Amp Sustain", false, 0.7f},
    {"ampRelease", "Amp Release", false, 0.3f},
    {"lfoRate", "LFO Rate", false, 0.4f},
    {"lfoDepth", "LFO Depth", false, 0.0f},
    {"reverbMix", "Reverb Mix", false, 0.2f},
    {"delayTime", "Delay Time", false, 0.3f},
    {"chorusDepth", "Chorus Depth", false, 0.0f},
    {"powerDrive", "Power Drive", false, 0.0f},
    {"remixAmount", "Remix Amount", false, 0.5f},
    {"enabled", "Enabled", true, 1.0f},
    {"accent", "Accent", false, 0.5f},
    {"oscCc", "Osc CC", false, 0.5f},
    {"bypassFx", "Bypass FX", true, 0.0f},
    {"outputGain", "Output Gain", false, 0.5f},
};

// The level leaves headroom: the sine peaks at 0.25 of full scale.
constexpr double kToneHz = 220.0;
constexpr float kToneLevel = 0.25f;

// The attributes below share one XML element with the parameter IDs, so no parameter may use one
// of these names as its ID: the later write would replace the earlier.
const juce::Identifier kStateTag{"KorvaneTestInstrumentState"};
const juce::Identifier kNoteAttribute{"note"};
const juce::Identifier kProcessBlockCallsAttribute{"processBlockCalls"};
const juce::Identifier kNoteOnsAttribute{"noteOnsReceived"};
const juce::Identifier kNotesAttribute{"notesReceived"};

// Note-on for channel 1, note 60, velocity 100 packs to 0x01013C64. JUCE's isNoteOn is false for a
// note-on with velocity 0, so that message is logged as an off.
juce::uint32 packNote (const juce::MidiMessage& m)
{
    return (m.isNoteOn() ? 1u << 24 : 0u) | ((juce::uint32) m.getChannel() << 16) |
           ((juce::uint32) m.getNoteNumber() << 8) | (juce::uint32) m.getVelocity();
}

/** "on/1/60/100 off/1/60/0 ...": kind, channel, note and velocity of each logged note. */
juce::String describeNote (juce::uint32 packed)
{
    return juce::String ((packed >> 24) != 0 ? "on/" : "off/") + juce::String ((packed >> 16) & 0xff) + "/" +
           juce::String ((packed >> 8) & 0xff) + "/" + juce::String (packed & 0xff);
}

// Text that is no number reads as 0 and a negative number is raised to 0, so the reported latency
// is never below zero.
int latencyFromEnvironment()
{
    const char* text = std::getenv ("KORVANE_TEST_LATENCY");
    return text != nullptr ? juce::jmax (0, juce::String (text).getIntValue()) : 0;
}
} // namespace

// Declares a stereo output and no input. The parameters are added here because a JUCE processor's
// list has to be in place before the host asks for it; addParameter takes ownership of each.
TestInstrumentProcessor::TestInstrumentProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Continuous parameters: a stepped range would round what a host sets.
    for (const auto& spec : kParameters)
    {
        const juce::ParameterID id{spec.id, 1};

        if (spec.isToggle)
            addParameter (new juce::AudioParameterBool (id, spec.name, spec.defaultValue >= 0.5f));
        else
            addParameter (new juce::AudioParameterFloat (id, spec.name, juce::NormalisableRange<float> (0.0f, 1.0f),
                                                         spec.defaultValue));
    }
}

//==============================================================================
void TestInstrumentProcessor::prepareToPlay (double sampleRate, int)
{
    // Starts the sine at zero. At 48000 Hz the step is about 0.0288 radians a sample; a rate of 0
    // gives a step of 0, which holds the sine at silence instead of dividing by zero.
    phase = 0.0;
    phaseIncrement = sampleRate > 0.0 ? juce::MathConstants<double>::twoPi * kToneHz / sampleRate : 0.0;
    processBlockCalls = 0;
    noteOnsReceived = 0;
    // Old entries stay in the array, but nothing reads past this count.
    notesLogged = 0;

    // Only the reported figure changes; the tone is not delayed by it.
    setLatencySamples (latencyFromEnvironment());
}

void TestInstrumentProcessor::releaseResources() {}

bool TestInstrumentProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TestInstrumentProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Counted before the early return below, so a block without channels still counts, and so do
    // its notes.
    ++processBlockCalls;

    for (const auto metadata : midiMessages)
    {
        const auto message = metadata.getMessage();

        // Goes on counting after the log is full, so this figure can exceed the number of note-ons
        // listed.
        if (message.isNoteOn())
            ++noteOnsReceived;

        if (message.isNoteOnOrOff())
            if (const auto index = notesLogged.load(); index < (int) notesReceived.size())
            {
                // The entry is stored before the count is raised, so a thread saving the state
                // never reads a slot that has not been filled.
                notesReceived[(size_t) index] = packNote (message);
                notesLogged = index + 1;
            }
    }

    // The same tone whatever is played, so a test can tell sound from silence without timing notes.
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0)
        return;

    auto* left = buffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = kToneLevel * (float) std::sin (phase);
        // Wrapping keeps the phase below two pi, so precision does not fade on long runs, and
        // carrying it over joins one block to the next without a click.
        phase = std::fmod (phase + phaseIncrement, juce::MathConstants<double>::twoPi);
    }

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}

//==============================================================================
juce::AudioProcessorEditor* TestInstrumentProcessor::createEditor()
{
    return new TestInstrumentEditor (*this);
}

bool TestInstrumentProcessor::hasEditor() const
{
    return true;
}

const juce::String TestInstrumentProcessor::getName() const
{
    return JucePlugin_Name;
}

bool TestInstrumentProcessor::acceptsMidi() const
{
    return true;
}

bool TestInstrumentProcessor::producesMidi() const
{
    return false;
}

bool TestInstrumentProcessor::isMidiEffect() const
{
    return false;
}

double TestInstrumentProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

int TestInstrumentProcessor::getNumPrograms()
{
    // JUCE asks for at least one program, as some hosts cope badly with none.
    return 1;
}

int TestInstrumentProcessor::getCurrentProgram()
{
    return 0;
}

void TestInstrumentProcessor::setCurrentProgram (int) {}

const juce::String TestInstrumentProcessor::getProgramName (int)
{
    return {};
}

void TestInstrumentProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TestInstrumentProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (kStateTag);

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            state.setAttribute (withId->getParameterID(), (double) withId->getValue());

    state.setAttribute (kNoteAttribute, note);
    state.setAttribute (kProcessBlockCallsAttribute, processBlockCalls.load());
    state.setAttribute (kNoteOnsAttribute, noteOnsReceived.load());

    juce::StringArray notes;

    // The count is raised only after an entry is written, so each slot read here holds a note of
    // the current run.
    for (int i = 0; i < notesLogged.load(); ++i)
        notes.add (describeNote (notesReceived[(size_t) i].load()));

    state.setAttribute (kNotesAttribute, notes.joinIntoString (" "));

    copyXmlToBinary (state, destData);
}

void TestInstrumentProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Null when the data is not a block written by copyXmlToBinary; then, or with a foreign tag,
    // nothing changes.
    const auto state = getXmlFromBinary (data, sizeInBytes);

    if (state == nullptr || !state->hasTagName (kStateTag))
        return;

    // A parameter missing from the state keeps its present value, and one out of range is clamped.
    // Setting it through the host-notifying call keeps the host's view in step.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (state->hasAttribute (withId->getParameterID()))
                withId->setValueNotifyingHost (
                    juce::jlimit (0.0f, 1.0f, (float) state->getDoubleAttribute (withId->getParameterID())));

    // An absent attribute leaves this empty. The text has no effect on the sound; it is handed
    // back by the next save.
    note = state->getStringAttribute (kNoteAttribute);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestInstrumentProcessor();
}
