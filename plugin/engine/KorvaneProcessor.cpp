#include "engine/KorvaneProcessor.h"

#include "edition/Edition.h"
#include "engine/KorvaneEditor.h"
#include "library/CanonicalPath.h"
#include "library/LibraryMatch.h"

namespace
{
const char* const kVst3ProgramName = "Default";

// How long the hosted plug-in's parameters must rest before its state is read again: a drag in
// its editor is read once, when it ends, not at every step.
constexpr int kSettleMs = 250;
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
    // Values the plug-in's own editor set are noted by the host; anything it reports is read
    // again once it settles.
    pluginHost.onStateChanged = [this] { startTimer (kSettleMs); };

    // What may move follows the hosted plug-in's own changes of its parameters: no roll, undo or
    // redo decides on what it declared before it announced them.
    mutationEngine.watchParameterInfo (&pluginHost.parameterInfoChanges);
    pluginHost.onParameterInfoChanged = [this] { followHostedParameterInfo(); };
}

KorvaneProcessor::~KorvaneProcessor()
{
    stopTimer();
    cancelPendingUpdate();
}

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

    // An export or a freeze started right after a restore would otherwise render its first
    // blocks without the plug-in the project names; a real-time block never waits.
    if (isNonRealtime())
        restoreQueue.awaitArrivedRestores();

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
void KorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Any other thread writes what was last published, without waiting for the message
    // thread: a host may hold that thread still for as long as its save takes.
    if (mayAskHostedPlugin())
        publishHostedState();

    // A state too large to be read back is saved without the hosted plug-in's own state rather
    // than not at all: the project keeps the plug-in, the locks and the window, and the user is
    // told that the plug-in will come back in its default state.
    if (!stateToSave().writeTo (destData))
    {
        hostedStateLeftOut = true;
        triggerAsyncUpdate();
    }
}

void KorvaneProcessor::handleAsyncUpdate()
{
    if (!hostedStateLeftOut.exchange (false) || hostedStateLeftOutReported || !onHostedStateLeftOut)
        return;

    hostedStateLeftOutReported = true;
    onHostedStateLeftOut();
}

void KorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only parsing happens on the calling thread; everything that changes the processor
    // happens when the queue applies the restore on the message thread. From another thread
    // the call returns once the message thread has applied it, or after a bounded wait.
    if (auto restore = PluginState::readFrom (data, sizeInBytes))
        restoreQueue.add (std::move (*restore));
}

bool KorvaneProcessor::mayAskHostedPlugin()
{
    // Hosted plug-ins take the message manager's lock to hand out their state.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread() ||
           messageManager->currentThreadHasLockedMessageManager();
}

PluginState KorvaneProcessor::stateToSave() const
{
    // The pending restores are read before the published values: one that finishes meanwhile
    // has published all it establishes before it leaves the queue, so it is in one or the other.
    const auto pending = restoreQueue.getPending();

    PluginState state;
    bool carried = false;

    {
        const juce::ScopedLock sl (publishedLock);
        state = published;
        carried = hostedStateIsCarried;
    }

    state.intensity = MutationEngine::limitIntensity (state.intensity);

    // Restores still waiting for the message thread are about to replace these values, so a
    // save made now writes what they will establish, folded in arrival order.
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
        }
        else if (carried)
        {
            // What an earlier restore carried for a plug-in it could not load goes; a plug-in
            // still hosted keeps playing and stays named with its state.
            state.description = {};
            state.hasPlugin = false;
            state.hostedState.clear();
        }

        carried = false;
    }

    return state;
}

void KorvaneProcessor::applyRestoredState (const PluginState& restore)
{
    setIntensity (restore.intensity);
    setLockedParams (restore.lockedParams);
    setColour (restore.colour);
    setWindowSize (restore.width, restore.height);
    holdsWindowState = true;

    if (!restore.hasPlugin)
    {
        clearLoadedDescription();
        restoreLoadError = {};
    }
    else
    {
        juce::String errorText;

        if (loadRestoredPlugin (restore.description, errorText))
        {
            juce::MemoryBlock hostedState;

            if (restore.hostedState.isNotEmpty() && PluginState::decodeHostedState (restore.hostedState, hostedState))
                applyHostedState (hostedState);

            // Locks name parameters by index: only those the loaded plug-in has can exist.
            mutationEngine.keepLocksBelow (pluginHost.instance->getParameters().size());
            setLockedParams (mutationEngine.lockedParams);
        }
        else
        {
            // Recorded also when the load fails, so later saves keep naming the plug-in this
            // state carried, with its state, rather than whichever one was hosted before it.
            {
                const juce::ScopedLock sl (publishedLock);
                published.description = restore.description;
                published.hasPlugin = true;
                published.hostedState = restore.hostedState;
                hostedStateIsCarried = true;
            }

            // Kept for the window, open now or later: a project that comes back without its
            // plug-in must not look as if it had.
            const auto name =
                restore.description.name.isNotEmpty() ? restore.description.name : restore.description.fileOrIdentifier;
            restoreLoadError = "Error: " + name + " could not be loaded: " + errorText;
        }
    }

    if (onStateRestored)
        onStateRestored();
}

bool KorvaneProcessor::loadRestoredPlugin (const juce::PluginDescription& description, juce::String& errorText)
{
    if (loadHostedPlugin (description, errorText))
        return true;

    // A project made on another machine names the plug-in where it was installed there; the
    // library knows where it is here, as it does for a preset. The same file is not tried twice.
    const auto match = LibraryMatch::findInLibraryFiles (pluginHost.formatManager, description);

    if (!match.has_value() ||
        CanonicalPath::of (match->fileOrIdentifier) == CanonicalPath::of (description.fileOrIdentifier))
        return false;

    return loadHostedPlugin (*match, errorText);
}

//==============================================================================
bool KorvaneProcessor::loadHostedPlugin (const juce::PluginDescription& description, juce::String& errorText)
{
    // The window's hosted editor refers to the instance about to be deleted.
    if (onHostedPluginReplacing)
        onHostedPluginReplacing();

    // Until the host prepares, the plug-in takes the set-up a wrapper announced (the Standalone's,
    // a VST3 host's before it activates), so that it is never prepared with none.
    pluginHost.useRateUntilPrepared (getSampleRate(), getBlockSize());

    const bool replacesInstance = pluginHost.instance != nullptr;
    const bool loaded = pluginHost.loadPlugin (description, errorText);
    hostedStateLeftOutReported = false;
    restoreLoadError = {};

    // Snapshots point at the parameters of the instance the load has just deleted.
    mutationEngine.clearHistory();

    if (loaded)
    {
        {
            const juce::ScopedLock sl (publishedLock);
            published.description = description;
            published.hasPlugin = true;
            published.hostedState.clear();
            hostedStateIsCarried = false;
        }

        publishHostedState();
    }
    else if (replacesInstance)
    {
        // The previous plug-in and its state went with its instance, and the chosen one never
        // had a state: a save names no plug-in rather than one the user no longer has. With
        // nothing hosted before, what a restore carried for a missing plug-in stays.
        const juce::ScopedLock sl (publishedLock);
        published.description = juce::PluginDescription();
        published.hasPlugin = false;
        published.hostedState.clear();
        hostedStateIsCarried = false;
    }

    return loaded;
}

void KorvaneProcessor::applyHostedState (const juce::MemoryBlock& state)
{
    // JUCE's VST3 host parses a hosted state in the framing of its own XML writer in this
    // process; a framed document it could not read safely is a state no plug-in can take, and
    // the plug-in keeps the state it has.
    if (state.isEmpty() || !PluginState::isHostedStateReadable (state.getData(), (int) state.getSize()))
        return;

    pluginHost.applyState (state);
    publishHostedState();
}

juce::MemoryBlock KorvaneProcessor::readHostedState()
{
    auto state = pluginHost.readState();

    if (pluginHost.instance != nullptr)
    {
        const juce::ScopedLock sl (publishedLock);
        published.hostedState = state.isEmpty() ? juce::String() : state.toBase64Encoding();
        hostedStateIsCarried = false;
    }

    return state;
}

void KorvaneProcessor::publishHostedState()
{
    // With nothing hosted, what a restore carried for a plug-in it could not load stays.
    if (pluginHost.instance != nullptr)
        readHostedState();
}

void KorvaneProcessor::hostedParametersChanged()
{
    pluginHost.noteParameterChanges();

    // Restarted by every change: read once the changes settle.
    startTimer (kSettleMs);
}

void KorvaneProcessor::followHostedParameterInfo()
{
    auto* instance = pluginHost.instance.get();

    if (instance == nullptr)
        return;

    const auto& movable = mutationEngine.decideMovable (instance);

    if (onHostedParametersDecided)
        onHostedParametersDecided (movable);
}

void KorvaneProcessor::timerCallback()
{
    stopTimer();
    publishHostedState();
}

//==============================================================================
void KorvaneProcessor::setIntensity (float fraction)
{
    const auto limited = MutationEngine::limitIntensity (fraction);
    mutationEngine.intensity = limited;

    const juce::ScopedLock sl (publishedLock);
    published.intensity = limited;
}

float KorvaneProcessor::getIntensity() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.intensity;
}

void KorvaneProcessor::setLockedParams (const std::set<int>& locked)
{
    mutationEngine.lockedParams = locked;

    const juce::ScopedLock sl (publishedLock);
    published.lockedParams = locked;
}

std::set<int> KorvaneProcessor::getLockedParams() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.lockedParams;
}

void KorvaneProcessor::setColour (juce::int32 argb)
{
    const juce::ScopedLock sl (publishedLock);
    published.colour = argb;
}

juce::int32 KorvaneProcessor::getColour() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.colour;
}

void KorvaneProcessor::setWindowSize (juce::int32 width, juce::int32 height)
{
    const juce::ScopedLock sl (publishedLock);
    published.width = width;
    published.height = height;
}

juce::int32 KorvaneProcessor::getWindowWidth() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.width;
}

juce::int32 KorvaneProcessor::getWindowHeight() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.height;
}

bool KorvaneProcessor::hasLoadedDescription() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.hasPlugin;
}

juce::PluginDescription KorvaneProcessor::getLoadedDescription() const
{
    const juce::ScopedLock sl (publishedLock);
    return published.description;
}

void KorvaneProcessor::clearLoadedDescription()
{
    // What plays is what a save writes: a hosted plug-in stays named, with its state.
    if (pluginHost.instance != nullptr)
        return;

    const juce::ScopedLock sl (publishedLock);
    published.description = juce::PluginDescription();
    published.hasPlugin = false;
    published.hostedState.clear();
    hostedStateIsCarried = false;
}

const juce::String& KorvaneProcessor::getRestoreLoadError() const
{
    return restoreLoadError;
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
