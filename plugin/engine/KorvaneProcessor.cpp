#include "engine/KorvaneProcessor.h"

#include "edition/Edition.h"
#include "engine/KorvaneEditor.h"

KorvaneProcessor::BusesProperties KorvaneProcessor::makeBuses()
{
    BusesProperties buses;

    if (Edition::current().hasInputBus)
        buses = buses.withInput ("Input", juce::AudioChannelSet::stereo(), true);

    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KorvaneProcessor::KorvaneProcessor()
    : juce::AudioProcessor (makeBuses())
{
    pluginHost.onLatencyChanged = [this] (int samples) { setLatencySamples (samples); };
}

KorvaneProcessor::~KorvaneProcessor() = default;

const juce::String KorvaneProcessor::getName() const
{
    return Edition::current().pluginName;
}

void KorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    pluginHost.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void KorvaneProcessor::releaseResources()
{
    pluginHost.releaseResources();
}

void KorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    pluginHost.process (buffer, midi);
}

double KorvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool KorvaneProcessor::acceptsMidi() const { return true; }
bool KorvaneProcessor::producesMidi() const { return false; }
bool KorvaneProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KorvaneProcessor::createEditor()
{
    return new KorvaneEditor (*this);
}

bool KorvaneProcessor::hasEditor() const { return true; }
int KorvaneProcessor::getNumPrograms() { return 1; }
int KorvaneProcessor::getCurrentProgram() { return 0; }
void KorvaneProcessor::setCurrentProgram (int) {}
const juce::String KorvaneProcessor::getProgramName (int) { return {}; }
void KorvaneProcessor::changeProgramName (int, const juce::String&) {}

void KorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void KorvaneProcessor::setStateInformation (const void*, int)
{
}

bool KorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    if (Edition::current().hasInputBus)
        return layout.getMainInputChannelSet() == output;

    return true;
}

void KorvaneProcessor::clearLoadedDescription()
{
    hasLoadedDescription = false;
    loadedDescription = juce::PluginDescription();
}
