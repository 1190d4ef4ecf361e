#include "engine/PluginHost.h"

#include "edition/Edition.h"
#include "library/PluginLoadCheck.h"

#include <chrono>
#include <cmath>

namespace
{
// Some plug-ins refuse a set-up whose blocks hold fewer samples: a host's 1 is prepared as this.
constexpr int kMinimumBlockSize = 2;

// The silent block that hands parameter values to a plug-in while no audio runs: short, as no
// one hears it, yet with samples, as many plug-ins read their changes only in such a block.
constexpr int kDeliveryBlockSamples = 32;

// No block for this long, or for this many of the host's longest blocks when that is longer,
// means that no audio runs.
constexpr int kMinimumIdleMs = 250;
constexpr int kIdleBlocks = 3;

// However the audio thread behaves, a wait for its delivery ends after this many idle limits.
constexpr int kMaximumWaitIdleLimits = 4;

int idleLimitFor (double sampleRate, int blockSize)
{
    return juce::jmax (kMinimumIdleMs, (int) std::ceil (kIdleBlocks * blockSize * 1000.0 / sampleRate));
}

bool isValidSampleRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}
} // namespace

/** Hears the hosted plug-in announce a new latency or a change of its state, on whatever
    thread it does, and has the host act on it from the message thread. Parameter changes the
    audio thread reports come from the plug-in's own processing (meters among them) and are
    not followed: they are part of whatever state the plug-in gives when asked.

    A value set on the message thread (an edit in the plug-in's own editor) waits for its
    processor's next block, unless it came while the plug-in took a state: that state already
    holds it. A change the plug-in announces of its program or its own state is the plug-in's
    own and waits for nothing. */
class PluginHost::LatencyFollower final : public juce::AudioProcessorListener, private juce::AsyncUpdater
{
public:
    explicit LatencyFollower (PluginHost& hostToUpdate)
        : host (hostToUpdate)
    {
    }

    ~LatencyFollower() override { cancelPendingUpdate(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            return;

        if (!host.writingState)
            host.noteParameterChanges();

        reportStateChanged();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // New names, flags or a new list: counted at once, so that no roll decides on what the
        // plug-in declared before; followed from a later turn of the message thread, as the
        // plug-in is still inside its own call (a restart it asked for) and may not be replaced,
        // read or asked for more under it.
        if (details.parameterInfoChanged)
        {
            ++host.parameterInfoChanges;
            parameterInfoChanged = true;
            triggerAsyncUpdate();
        }

        const bool stateChanged = details.nonParameterStateChanged || details.programChanged;

        if (!details.latencyChanged && !stateChanged)
            return;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            if (details.latencyChanged)
                host.updateLatencyFromInstance();

            if (stateChanged)
                reportStateChanged();

            return;
        }

        if (stateChanged)
            stateChangedElsewhere = true;

        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        host.updateLatencyFromInstance();

        if (stateChangedElsewhere.exchange (false))
            reportStateChanged();

        if (parameterInfoChanged.exchange (false) && host.onParameterInfoChanged)
            host.onParameterInfoChanged();
    }

    void reportStateChanged()
    {
        if (host.onStateChanged)
            host.onStateChanged();
    }

    PluginHost& host;
    std::atomic<bool> stateChangedElsewhere{false};
    std::atomic<bool> parameterInfoChanged{false};
};

PluginHost::PluginHost()
    : latencyFollower (std::make_unique<LatencyFollower> (*this))
{
    formatManager.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    formatManager.addFormat (new juce::AudioUnitPluginFormat());
#endif
    midiCollector.reset (sampleRate);
    idleLimitMs = idleLimitFor (sampleRate, blockSize);
}

PluginHost::~PluginHost()
{
    // The owner is going too: nothing it could hear about the plug-in may reach it now.
    onLatencyChanged = nullptr;
    onStateChanged = nullptr;
    onParameterInfoChanged = nullptr;
    deleteInstanceInSection();
}

//==============================================================================
PluginHost::PausedSection::PausedSection (PluginHost& hostToPause)
    : host (hostToPause)
{
    host.pauseAudio();
}

PluginHost::PausedSection::~PausedSection()
{
    if (publishes)
        host.resumeAudio();
    else
        host.endPause();
}

PluginHost::ReadingSection::ReadingSection (PluginHost& hostToHold)
    : host (hostToHold)
{
    host.enterSection();
}

PluginHost::ReadingSection::~ReadingSection()
{
    host.leaveSection();
}

void PluginHost::enterSection()
{
    std::unique_ptr<juce::MessageManagerLock> lockForThisSection;
    const bool nested = sectionOwner.load() == std::this_thread::get_id();

    if (!nested && !juce::MessageManager::existsAndIsCurrentThread() &&
        juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        lockForThisSection = std::make_unique<juce::MessageManagerLock>();

    sectionLock.enter();
    sectionOwner = std::this_thread::get_id();

    if (++sectionDepth == 1)
        messageLock = std::move (lockForThisSection);
}

void PluginHost::pauseAudio()
{
    enterSection();
    ++pauseDepth;

    activeInstance.exchange (nullptr);

    // A hosted block lasts milliseconds: yield rather than sleep.
    while (processing.load())
        std::this_thread::yield();
}

void PluginHost::resumeAudio()
{
    jassert (pauseDepth > 0);

    if (pauseDepth == 1)
        activeInstance.store (instance.get());

    endPause();
}

void PluginHost::endPause()
{
    jassert (pauseDepth > 0);
    --pauseDepth;
    leaveSection();
}

void PluginHost::leaveSection()
{
    jassert (sectionDepth > 0);

    if (--sectionDepth > 0)
    {
        sectionLock.exit();
        return;
    }

    sectionOwner = std::thread::id();
    auto lockToRelease = std::move (messageLock);
    sectionLock.exit();
}

//==============================================================================
void PluginHost::prepare (double newSampleRate, int maximumBlockSize)
{
    // The host never prepares while it processes, so the pause costs nothing; it is taken so
    // that a prepare on a host thread is a section like any other.
    PausedSection section (*this);

    // A host that prepares without a usable set-up keeps the last one: plug-ins prepared with a
    // rate of 0 or blocks of no samples fail their own checks, or divide by them.
    if (isValidSampleRate (newSampleRate))
        sampleRate = newSampleRate;

    if (maximumBlockSize > 0)
        blockSize = juce::jmax (kMinimumBlockSize, maximumBlockSize);

    everPreparedByHost = true;
    releasedByHost = false;
    lastBlockTicks = 0;
    idleLimitMs = idleLimitFor (sampleRate, blockSize);
    midiCollector.reset (sampleRate);
    safetyLimiter.prepare (sampleRate, blockSize, 2);

    try
    {
        prepareHostedPlugin();
    }
    catch (...)
    {
        // A plug-in that fails to get ready is not run; it stays loaded (its editor may be
        // open) and is heard again once a later prepare succeeds.
        section.publishAtEnd (false);
    }
}

void PluginHost::prepareHostedPlugin()
{
    if (instance == nullptr)
        return;

    hostedPrepared = false;

    // JUCE's VST3 host skips a prepare whose rate and size it already has while the plug-in
    // is active, and the details set just below would make any prepare look like that: a host
    // that prepares again at a new rate without releasing first would leave the plug-in at the
    // old one. Releasing it first makes the new settings reach it.
    if (!juce::approximatelyEqual (instance->getSampleRate(), sampleRate) || instance->getBlockSize() != blockSize)
        instance->releaseResources();

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    hostedChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    hostedMonoInput = instance->getMainBusNumInputChannels() == 1;
    hostedMonoOutput = instance->getMainBusNumOutputChannels() == 1;
    scratchBuffer.setSize (juce::jmax (2, hostedChannels), blockSize, false, false, true);
    hostedPrepared = true;

    setLatency (instance->getLatencySamples());
}

void PluginHost::useRateUntilPrepared (double announcedSampleRate, int announcedBlockSize)
{
    // Written in a section like every other value a section reads; nothing runs to pause yet.
    PausedSection section (*this);
    section.publishAtEnd (hostedPrepared);

    if (everPreparedByHost)
        return;

    if (isValidSampleRate (announcedSampleRate))
        sampleRate = announcedSampleRate;

    if (announcedBlockSize > 0)
        blockSize = juce::jmax (kMinimumBlockSize, announcedBlockSize);

    idleLimitMs = idleLimitFor (sampleRate, blockSize);
}

void PluginHost::releaseResources()
{
    PausedSection section (*this);
    section.publishAtEnd (false);
    hostedPrepared = false;
    releasedByHost = true;

    try
    {
        if (instance != nullptr)
            instance->releaseResources();
    }
    catch (...)
    {
        // Released or not, it is not run again before the next prepare.
    }

    safetyLimiter.reset();
}

//==============================================================================
void PluginHost::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    midiCollector.removeNextBlockOfMessages (midi, numSamples);
    lastBlockTicks.store (juce::Time::getHighResolutionTicks());

    processing.exchange (true);
    auto* plugin = activeInstance.load();
    const auto changesBeforeBlock = parameterChanges.load();

    if (plugin == nullptr)
    {
        if (!Edition::current().passesDryInputWhenEmpty)
            buffer.clear();
    }
    else
    {
        try
        {
            processHosted (*plugin, buffer, midi);
            parameterChangesDelivered.store (changesBeforeBlock);
        }
        catch (...)
        {
            buffer.clear();
        }
    }

    processing.store (false);

    safetyLimiter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);
}

void PluginHost::processHosted (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer,
                                juce::MidiBuffer& midi)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // A mono input hears the whole block, not only its first channel; the mean keeps a signal
    // that is the same on every channel exactly as it is. The destination's first channel
    // already holds the block's first channel.
    const auto mixInto = [&] (juce::AudioBuffer<float>& destination)
    {
        for (int k = 1; k < numChannels; ++k)
            destination.addFrom (0, 0, buffer, k, 0, numSamples);

        destination.applyGain (0, 0, numSamples, 1.0f / (float) numChannels);
    };

    const auto mixInput = hostedMonoInput && numChannels > 1;

    if (hostedChannels <= numChannels)
    {
        if (mixInput)
            mixInto (buffer);

        plugin.processBlock (buffer, midi);

        if (hostedMonoOutput)
            for (int k = 1; k < numChannels; ++k)
                buffer.copyFrom (k, 0, buffer, 0, 0, numSamples);

        return;
    }

    // The plug-in has more channels than the block: it works in the scratch buffer.
    if (scratchBuffer.getNumChannels() < hostedChannels || scratchBuffer.getNumSamples() < numSamples)
    {
        buffer.clear();
        return;
    }

    juce::AudioBuffer<float> view (scratchBuffer.getArrayOfWritePointers(), hostedChannels, numSamples);
    view.clear();

    const auto channelsIn = juce::jmin (plugin.getTotalNumInputChannels(), numChannels);

    for (int k = 0; k < channelsIn; ++k)
        view.copyFrom (k, 0, buffer, k, 0, numSamples);

    if (mixInput && channelsIn > 0)
        mixInto (view);

    plugin.processBlock (view, midi);

    // Hosted channels beyond the block's are computed and dropped.
    for (int k = 0; k < numChannels; ++k)
        buffer.copyFrom (k, 0, view, hostedMonoOutput ? 0 : k, 0, numSamples);
}

//==============================================================================
bool PluginHost::loadPlugin (const juce::PluginDescription& description, juce::String& errorText)
{
    // Asked before anything changes, so that the plug-in hosted now keeps playing while the new
    // one is examined; a refusal is a failed load like any other, and the old instance goes.
    PluginLoadCheck::Approval approval;

    if (!PluginLoadCheck::mayLoad (formatManager, description, errorText, approval))
    {
        unloadPlugin();
        return false;
    }

    if (instance != nullptr)
        allNotesOff();

    // Published at the end only once the new instance is ready to run.
    PausedSection section (*this);
    section.publishAtEnd (false);

    try
    {
        releaseAndDeleteInstance();

        // The old plug-in's release may have taken a while: the binary must still be the file
        // that was vouched for when it is opened.
        if (!PluginLoadCheck::isStillApproved (approval, errorText))
            return false;

        instance = formatManager.createPluginInstance (approval.description, sampleRate, blockSize, errorText);

        if (instance == nullptr)
            return false;

        instance->addListener (latencyFollower.get());
        prepareHostedPlugin();

        // A new instance has no values waiting for it.
        parameterChangesDelivered.store (parameterChanges.load());
    }
    catch (...)
    {
        dropFailedInstance();
        errorText = "The plugin failed while loading: " + description.name;
        return false;
    }

    section.publishAtEnd (true);
    return true;
}

bool PluginHost::loadPlugin (const juce::File& file, juce::String& errorText)
{
    unloadPlugin();

    // Listing the types loads the plug-in's code: that happens in the scanner program.
    juce::OwnedArray<juce::PluginDescription> types;

    if (!PluginLoadCheck::findTypesOutOfProcess (formatManager, file.getFullPathName(), types, errorText))
        return false;

    return loadPlugin (*types.getFirst(), errorText);
}

void PluginHost::unloadPlugin()
{
    if (instance != nullptr)
        allNotesOff();

    deleteInstanceInSection();
}

void PluginHost::deleteInstanceInSection()
{
    PausedSection section (*this);
    section.publishAtEnd (false);

    try
    {
        releaseAndDeleteInstance();
    }
    catch (...)
    {
        dropFailedInstance();
    }
}

void PluginHost::releaseAndDeleteInstance()
{
    if (instance != nullptr)
    {
        instance->removeListener (latencyFollower.get());
        instance->releaseResources();
        instance.reset();
    }

    hostedPrepared = false;
    hostedChannels = 0;
    hostedMonoInput = false;
    hostedMonoOutput = false;
    setLatency (0);
}

void PluginHost::dropFailedInstance() noexcept
{
    if (instance != nullptr)
    {
        instance->removeListener (latencyFollower.get());
        instance.reset();
    }

    hostedPrepared = false;
    hostedChannels = 0;
    setLatency (0);
}

void PluginHost::setLatency (int newLatency)
{
    latencySamples = newLatency;

    if (onLatencyChanged)
        onLatencyChanged (newLatency);
}

void PluginHost::updateLatencyFromInstance()
{
    const auto latency = instance != nullptr ? instance->getLatencySamples() : 0;

    if (latency != latencySamples)
        setLatency (latency);
}

void PluginHost::allNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        sendMidiMessage (juce::MidiMessage::allNotesOff (channel));
        sendMidiMessage (juce::MidiMessage::allSoundOff (channel));
    }
}

//==============================================================================
juce::MemoryBlock PluginHost::readState()
{
    juce::MemoryBlock state;

    if (instance == nullptr)
        return state;

    awaitParameterDelivery();

    // Hosts ask a plug-in for its state while it plays, and both JUCE and VST3 let them: the read
    // keeps the instance from being replaced or released under it, and the plug-in goes on
    // playing however long it takes to give its state.
    const ReadingSection section (*this);

    try
    {
        deliverParameterChanges();

        if (instance != nullptr)
            instance->getStateInformation (state);
    }
    catch (...)
    {
        // A plug-in that cannot give its state is saved without one.
        state.reset();
    }

    return state;
}

bool PluginHost::audioRuns() const noexcept
{
    const auto last = lastBlockTicks.load();

    if (releasedByHost.load() || last == 0)
        return false;

    const auto idleSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - last);
    return idleSeconds * 1000.0 < idleLimitMs.load();
}

void PluginHost::awaitParameterDelivery() const
{
    // Within a section of this thread's own the audio thread cannot reach the plug-in.
    if (sectionOwner.load() == std::this_thread::get_id())
        return;

    const auto changes = parameterChanges.load();
    const auto delivered = [&] { return (juce::int32) (parameterChangesDelivered.load() - changes) >= 0; };

    // Bounded whatever the audio thread does: it may stop, throw in every block, or be held by
    // a host that saves on it. The thread that waits needs nothing of the message thread.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto limitMs = (double) (kMaximumWaitIdleLimits * idleLimitMs.load());

    while (!delivered() && audioRuns() && activeInstance.load() != nullptr &&
           juce::Time::getMillisecondCounterHiRes() - start < limitMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void PluginHost::deliverParameterChanges() noexcept
{
    // Only when a change waits for a block: a block, even one without samples, is an event in
    // the plug-in's life (some count them).
    const auto changes = parameterChanges.load();

    if (changes == parameterChangesDelivered.load())
        return;

    parameterChangesDelivered.store (changes);

    // Only this block takes the plug-in out of the audio path, and only when the audio thread
    // has not delivered: no audio runs, or it has run no block through the plug-in for as long
    // as a delivery may take (a plug-in that throws in every block).
    PausedSection section (*this);

    // While audio runs, a block with samples would move the plug-in on by a block the listener
    // never hears; the audio thread delivers, and only a delivery it did not make in time takes
    // a block without samples. With no audio nobody hears anything: the block has samples, as
    // many plug-ins take parameter changes only from one that has.
    const auto numSamples = audioRuns() ? 0 : juce::jmin (kDeliveryBlockSamples, blockSize);

    // A released plug-in does not process; it is prepared for the one block and released
    // again, as the host left it.
    const bool wasPrepared = hostedPrepared;

    try
    {
        if (!wasPrepared)
            prepareHostedPlugin();

        // Silent input, no MIDI, output dropped. The audio thread is out of the plug-in for the
        // whole section. The block has every channel the plug-in has, as each of its buses is
        // mapped onto the block's channels.
        if (hostedPrepared && scratchBuffer.getNumChannels() >= hostedChannels &&
            scratchBuffer.getNumSamples() >= numSamples)
        {
            juce::AudioBuffer<float> block (scratchBuffer.getArrayOfWritePointers(), hostedChannels, numSamples);
            block.clear();
            juce::MidiBuffer noMidi;
            instance->processBlock (block, noMidi);
        }
    }
    catch (...)
    {
        // A plug-in that fails here still gives whatever state it holds.
    }

    if (!wasPrepared)
    {
        hostedPrepared = false;

        try
        {
            instance->releaseResources();
        }
        catch (...)
        {
            // Released or not, it is not run again before the next prepare.
        }
    }

    // A plug-in the host has released stays out of the audio path until it is prepared again.
    section.publishAtEnd (hostedPrepared);
}

bool PluginHost::applyState (const juce::MemoryBlock& state)
{
    bool applied = false;

    {
        PausedSection section (*this);

        try
        {
            if (instance != nullptr)
            {
                // The values the plug-in reports while it takes the state come with the state: they
                // need no block, and the host's next block is the first the plug-in sees after it.
                const juce::ScopedValueSetter<bool> taking (writingState, true);
                instance->setStateInformation (state.getData(), (int) state.getSize());
                applied = true;
            }
        }
        catch (...)
        {
            // A plug-in that rejects its state keeps whatever it has.
        }

        section.publishAtEnd (hostedPrepared);
    }

    // A plug-in's latency may follow its state (look-ahead, oversampling): the host hears
    // whatever the plug-in reports now that the state is in.
    updateLatencyFromInstance();
    return applied;
}

//==============================================================================
juce::AudioProcessorEditor* PluginHost::createEditorForPlugin()
{
    if (instance == nullptr)
        return nullptr;

    PausedSection section (*this);

    try
    {
        if (instance != nullptr)
            return instance->hasEditor() ? instance->createEditor() : new juce::GenericAudioProcessorEditor (*instance);
    }
    catch (...)
    {
        // As a plug-in that answers with no editor; it keeps playing.
    }

    return nullptr;
}

void PluginHost::sendMidiMessage (const juce::MidiMessage& message)
{
    juce::MidiMessage copy (message);
    copy.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    midiCollector.addMessageToQueue (copy);
}
