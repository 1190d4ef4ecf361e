#pragma once

#include "engine/MutationEngine.h"
#include "engine/PluginHost.h"
#include "engine/PluginState.h"
#include "engine/StateRestoreQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <set>

/** The plug-in object the music host creates. It has no parameters and no audio processing
    of its own: it owns the hosted plug-in with its audio path and the mutation engine, and
    holds every value its state carries.

    Those values are written on the message thread, by the window as the user changes them
    and by restores, and published under a lock of the processor's own, so a save on any
    thread reads them without waiting for the message thread. The hosted plug-in's state is
    published too: read again whenever it may have changed, and read afresh by a save on the
    message thread, the one thread that may ask a hosted plug-in for it.
*/
class KorvaneProcessor : public juce::AudioProcessor, private juce::Timer, private juce::AsyncUpdater
{
public:
    KorvaneProcessor();
    ~KorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    // The values a save writes. Setters on the message thread; getters on any thread.

    /** Limited to 0..1; also the mutation engine's. */
    void setIntensity (float fraction);
    float getIntensity() const;

    /** Also the mutation engine's. */
    void setLockedParams (const std::set<int>& locked);
    std::set<int> getLockedParams() const;

    /** The window colour as ARGB; 0 for none recorded. */
    void setColour (juce::int32 argb);
    juce::int32 getColour() const;

    void setWindowSize (juce::int32 width, juce::int32 height);
    juce::int32 getWindowWidth() const;
    juce::int32 getWindowHeight() const;

    /** The plug-in a save names, if any: the hosted one, or the one a restore carried and
        could not load. */
    bool hasLoadedDescription() const;
    juce::PluginDescription getLoadedDescription() const;

    /** With nothing hosted, a save names no plug-in any more and what it carried for one goes
        too. A hosted plug-in keeps playing, so it stays named with its state. */
    void clearLoadedDescription();

    /** Why the last restore left no plug-in hosted, as the window's status line tells it; empty
        once a restore or a load has gone through since. Message thread. */
    const juce::String& getRestoreLoadError() const;

    //==============================================================================
    // Operations on the hosted plug-in. Message thread.

    /** Replaces the hosted plug-in: the window's editor goes first, the mutation history
        goes with the old instance. Records the plug-in when it loads; when it does not and
        an instance went, a save names none. */
    bool loadHostedPlugin (const juce::PluginDescription& description, juce::String& errorText);

    /** Gives the hosted plug-in a state in JUCE's framing; a state no plug-in can take leaves
        it as it is. The latency is read again afterwards. */
    void applyHostedState (const juce::MemoryBlock& state);

    /** The hosted plug-in's state now, with every parameter value set so far in it; empty
        when nothing is hosted or the plug-in fails to give it. */
    juce::MemoryBlock readHostedState();

    /** Call after the hosted plug-in's parameters were moved (mutation, undo): its published
        state is read again shortly, once the moves have settled. */
    void hostedParametersChanged();

    //==============================================================================
    /** Set once the window has handed its values over or a state was restored: a window
        opened afterwards takes these values over instead of starting from its defaults.
        Message thread. */
    bool holdsWindowState = false;

    /** The window's hooks; message thread. */
    std::function<void()> onStateRestored;
    std::function<void()> onHostedPluginReplacing;

    /** Called with what the mutation engine now lets move, once it has decided again after the
        hosted plug-in announced that its parameters changed. */
    std::function<void (const MutationEngine::MovableParameters&)> onHostedParametersDecided;

    /** Called after a save left the hosted plug-in's state out because the blob would have been
        larger than a restore can read (PluginState::maxBlobBytes); once for each hosted
        plug-in, whichever thread saved. */
    std::function<void()> onHostedStateLeftOut;

    PluginHost pluginHost;
    MutationEngine mutationEngine;

private:
    static BusesProperties makeBuses();

    void timerCallback() override;
    void handleAsyncUpdate() override;

    /** Decides again what may move, on the message thread, and tells the window. */
    void followHostedParameterInfo();

    PluginState stateToSave() const;
    void applyRestoredState (const PluginState& restore);

    /** The named plug-in, or else the library's entry for it (LibraryMatch). */
    bool loadRestoredPlugin (const juce::PluginDescription& description, juce::String& errorText);

    /** Reads the hosted plug-in's state into the published values. */
    void publishHostedState();

    /** Whether this thread may ask the hosted plug-in for its state without waiting for the
        message thread. */
    static bool mayAskHostedPlugin();

    // Everything a save writes; guarded by publishedLock, written on the message thread.
    mutable juce::CriticalSection publishedLock;
    PluginState published;

    // Whether the published hosted state is what a restore carried for a plug-in it could not
    // load (e.g. one not installed here). Saves write it back while the recorded description
    // names that plug-in, so opening and saving a project on such a machine keeps the user's
    // data. Guarded by publishedLock.
    bool hostedStateIsCarried = false;

    // Message thread.
    juce::String restoreLoadError;

    // Whether a save has left the hosted state out since the window last heard of it, and whether
    // it has heard of it for the plug-in now hosted (message thread).
    std::atomic<bool> hostedStateLeftOut{false};
    bool hostedStateLeftOutReported = false;

    // Declared last: destroyed first, so no restore is applied to a half-destroyed processor.
    StateRestoreQueue restoreQueue{[this] (const PluginState& restore) { applyRestoredState (restore); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneProcessor)
};
