#include "engine/KorvaneProcessor.h"

#include "edition/Edition.h"
#include "engine/KorvaneEditor.h"
#include "ui/MainComponent.h"

namespace
{
const char* const kVst3ProgramName = "Default";
} // namespace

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

double KorvaneProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool KorvaneProcessor::acceptsMidi() const
{
    return true;
}
bool KorvaneProcessor::producesMidi() const
{
    return false;
}
bool KorvaneProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* KorvaneProcessor::createEditor()
{
    return new KorvaneEditor (*this);
}

bool KorvaneProcessor::hasEditor() const
{
    return true;
}
int KorvaneProcessor::getNumPrograms()
{
    return 1;
}
int KorvaneProcessor::getCurrentProgram()
{
    return 0;
}
void KorvaneProcessor::setCurrentProgram (int) {}
const juce::String KorvaneProcessor::getProgramName (int)
{
    // VST3 hosts and Steinberg's validator expect every program in the list a plug-in
    // publishes to have a name. Other formats keep the empty name they have always shown;
    // no stored state holds the name.
    if (wrapperType == wrapperType_VST3)
        return kVst3ProgramName;

    return {};
}
void KorvaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
namespace
{
bool describeSamePlugin (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    return a.createXml()->isEquivalentTo (b.createXml().get(), false);
}
} // namespace

void KorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    std::unique_ptr<juce::MessageManagerLock> messageThreadParked;

    if (messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        // Every value the blob carries is written on the message thread, inside its callbacks.
        // Parking that thread between two callbacks lets this save read them all as one
        // consistent set, with no lock for the writers to remember. It must come before the
        // pause: a hosted VST3 takes this same lock to hand out its state, and the message
        // thread may be waiting for the pause in a section of its own.
        messageThreadParked = std::make_unique<juce::MessageManagerLock>();
    }
    else if (activeMainComponent != nullptr)
    {
        activeMainComponent->commitPersistentState();
    }

    stateToSave().writeTo (destData);
}

void KorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only parsing happens on the calling thread; everything that changes the processor
    // happens when the queue applies the restore on the message thread.
    if (auto restore = PluginState::readFrom (data, sizeInBytes))
        restoreQueue.add (std::move (*restore));
}

PluginState KorvaneProcessor::stateToSave()
{
    PluginState state;
    state.description = loadedDescription;
    state.hasPlugin = hasLoadedDescription;
    state.intensity = MutationEngine::limitIntensity (mutationEngine.intensity);
    state.lockedParams = mutationEngine.lockedParams;
    state.colour = uiColour;
    state.width = uiWidth;
    state.height = uiHeight;

    // Restores still waiting for the message thread are about to replace these values, so a
    // save made now writes what they will establish, folded in arrival order.
    const auto pending = restoreQueue.getPending();
    bool hostedStateIsLive = true;

    for (const auto& restore : pending)
    {
        state.intensity = MutationEngine::limitIntensity (restore.intensity);
        state.lockedParams = restore.lockedParams;
        state.colour = restore.colour;
        state.width = restore.width;
        state.height = restore.height;

        if (restore.hasPlugin)
        {
            state.description = restore.description;
            state.hasPlugin = true;
            state.hostedState = restore.hostedState;
            hostedStateIsLive = false;
        }
        else
        {
            state.description = {};
            state.hasPlugin = false;
        }
    }

    if (hostedStateIsLive)
        state.hostedState = readHostedState (pending.empty());

    return state;
}

juce::String KorvaneProcessor::readHostedState (bool mayUseUnloadedState)
{
    juce::MemoryBlock hostedState;
    bool nothingHosted = true;

    {
        PluginHost::PausedSection section (pluginHost);
        nothingHosted = pluginHost.instance == nullptr;

        try
        {
            if (!nothingHosted)
                pluginHost.instance->getStateInformation (hostedState);
        }
        catch (...)
        {
            hostedState.reset();
        }
    }

    if (!hostedState.isEmpty())
        return hostedState.toBase64Encoding();

    if (mayUseUnloadedState && nothingHosted && keepsUnloadedState && hasLoadedDescription &&
        describeSamePlugin (loadedDescription, unloadedDescription))
        return unloadedHostedState;

    return {};
}

void KorvaneProcessor::applyRestoredState (const PluginState& restore)
{
    mutationEngine.intensity = MutationEngine::limitIntensity (restore.intensity);
    mutationEngine.lockedParams = restore.lockedParams;
    uiColour = restore.colour;
    uiWidth = restore.width;
    uiHeight = restore.height;
    holdsWindowState = true;

    // Whatever an earlier restore could not load is superseded by this one.
    keepsUnloadedState = false;
    unloadedDescription = {};
    unloadedHostedState.clear();

    if (!restore.hasPlugin)
    {
        clearLoadedDescription();
    }
    else
    {
        // The window's hosted editor refers to the instance about to be deleted.
        if (activeMainComponent != nullptr)
            activeMainComponent->removePluginEditor();

        juce::String errorText;
        const bool loaded = pluginHost.loadPlugin (restore.description, errorText);
        mutationEngine.clearHistory();

        // Recorded also when the load fails, so later saves keep naming the plug-in this
        // state carried rather than whichever one was hosted before it.
        loadedDescription = restore.description;
        hasLoadedDescription = true;

        if (loaded)
        {
            applyHostedState (restore.hostedState);
            mutationEngine.keepLocksBelow (pluginHost.instance->getParameters().size());
        }
        else
        {
            keepsUnloadedState = true;
            unloadedDescription = restore.description;
            unloadedHostedState = restore.hostedState;
        }
    }

    if (onStateRestored)
        onStateRestored();
}

void KorvaneProcessor::applyHostedState (const juce::String& text)
{
    juce::MemoryBlock hostedState;

    if (text.isEmpty() || !PluginState::decodeHostedState (text, hostedState))
        return;

    // JUCE's VST3 host parses a hosted state in the framing of its own XML writer in this
    // process; a framed document it could not read safely is a state no plug-in can take, and
    // the plug-in keeps the state it has.
    if (!PluginState::isHostedStateReadable (hostedState.getData(), (int) hostedState.getSize()))
        return;

    {
        PluginHost::PausedSection section (pluginHost);

        try
        {
            if (auto* plugin = pluginHost.instance.get())
                plugin->setStateInformation (hostedState.getData(), (int) hostedState.getSize());
        }
        catch (...)
        {
            // A plug-in that rejects its state keeps whatever it has.
        }
    }

    // A plug-in's latency may follow its state (look-ahead, oversampling): the host hears
    // whatever the plug-in reports now that the state is in.
    pluginHost.updateLatencyFromInstance();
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
