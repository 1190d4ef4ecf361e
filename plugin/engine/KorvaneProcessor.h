#pragma once

#include "engine/MutationEngine.h"
#include "engine/PluginHost.h"
#include "engine/PluginState.h"
#include "engine/StateRestoreQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class MainComponent;

/** The plug-in object the music host creates. It has no parameters and no audio processing
    of its own: it owns the hosted plug-in with its audio path and the mutation engine, and
    keeps the plain values that travel in the plug-in state.
*/
class KorvaneProcessor : public juce::AudioProcessor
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

    void clearLoadedDescription();

    std::function<void()> onStateRestored;
    PluginHost pluginHost;
    MutationEngine mutationEngine;
    MainComponent* activeMainComponent = nullptr;
    juce::PluginDescription loadedDescription;
    bool hasLoadedDescription = false;
    juce::int32 uiColour = 0;
    juce::int32 uiWidth = 0;
    juce::int32 uiHeight = 0;

    /** Set once a window has committed its values or a state was restored: a window opened
        afterwards takes these values over instead of starting from its defaults. */
    bool holdsWindowState = false;

private:
    static BusesProperties makeBuses();

    PluginState stateToSave();
    juce::String readHostedState (bool mayUseUnloadedState);
    void applyRestoredState (const PluginState& restore);
    void applyHostedState (const juce::String& text);

    // What a restore carried for a plug-in it could not load (e.g. one not installed here).
    // Saves write it back while nothing is hosted and the recorded description still names
    // that plug-in, so opening and saving a project on such a machine keeps the user's data.
    // Message thread only; saves from other threads read it with that thread parked.
    bool keepsUnloadedState = false;
    juce::PluginDescription unloadedDescription;
    juce::String unloadedHostedState;

    // Declared last: destroyed first, so no restore is applied to a half-destroyed processor.
    StateRestoreQueue restoreQueue{[this] (const PluginState& restore) { applyRestoredState (restore); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneProcessor)
};
