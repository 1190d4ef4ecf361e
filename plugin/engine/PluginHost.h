#pragma once

#include "engine/SafetyLimiter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** The one hosted plug-in and the audio path around it.

    The audio thread and every other thread meet only in the pause handshake: a pausing
    section swaps the audio thread's instance pointer to null, waits until the audio thread
    is out of the hosted plug-in, works on the instance, and publishes it again.

    Sections may come from several threads (the message thread, and a host's prepare or
    release thread, or a save thread that already holds the message manager's lock). They are
    serialised by a recursive lock that a section holds from its start to its end, so one
    thread never finds the instance replaced, deleted or published under it by another. A
    nested pause on the same thread publishes only when the outermost pause ends. A section is
    a PausedSection or ReadingSection object, so a hosted call that throws inside it still ends
    it: no lock outlives the section, whatever the plug-in does.

    Reading the hosted plug-in's state pauses nothing: a ReadingSection holds the lock and
    leaves the plug-in playing, as hosts read a plug-in's state while it processes. Everything
    else a section does to the instance (replacing, releasing, preparing it, giving it a state,
    building the parameter list, creating its editor) pauses.

    A section on any other thread than the message thread first takes the message manager's
    lock, and keeps it to its end. Hosted plug-ins take that lock themselves when they are
    asked for their state or prepared off the message thread; taken in the other order, a
    host thread inside a section would wait for the message thread while the message thread
    waits to start its own section. A host's save must not wait for the message thread at
    all, so a save on another thread makes no section: it writes what the processor has
    published.
*/
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    /** One pausing section: pauses when made and ends the section when it goes, also while
        an exception from the hosted plug-in passes through. It publishes the instance again
        at its end unless told to leave the audio path without it. */
    class PausedSection
    {
    public:
        explicit PausedSection (PluginHost& hostToPause);
        ~PausedSection();

        void publishAtEnd (bool shouldPublish) noexcept { publishes = shouldPublish; }

        PausedSection (const PausedSection&) = delete;
        PausedSection& operator= (const PausedSection&) = delete;

    private:
        PluginHost& host;
        bool publishes = true;
    };

    /** A section that keeps the instance from being replaced, released or published by another
        thread while it lasts, without taking it out of the audio path. */
    class ReadingSection
    {
    public:
        explicit ReadingSection (PluginHost& hostToHold);
        ~ReadingSection();

        ReadingSection (const ReadingSection&) = delete;
        ReadingSection& operator= (const ReadingSection&) = delete;

    private:
        PluginHost& host;
    };

    /** A rate that is not above 0 or a block size below 1 leaves the last valid one: a hosted
        plug-in is only ever prepared with a usable set-up. */
    void prepare (double newSampleRate, int maximumBlockSize);
    void prepareHostedPlugin();
    void releaseResources();

    /** The rate and block size the hosted plug-in is prepared with until the host first
        prepares: those a wrapper announced before preparing (a Standalone's, a VST3 host's
        set-up), when they are valid. After the host's first prepare, its last ones hold.
        Message thread, before a load. */
    void useRateUntilPrepared (double announcedSampleRate, int announcedBlockSize);

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

    bool loadPlugin (const juce::PluginDescription& description, juce::String& errorText);
    bool loadPlugin (const juce::File& file, juce::String& errorText);
    void unloadPlugin();
    void allNotesOff();

    juce::AudioProcessorEditor* createEditorForPlugin();
    void sendMidiMessage (const juce::MidiMessage& message);

    /** Reports the hosted plug-in's latency if it differs from the one last reported. Message
        thread: called after a restore has given the hosted plug-in its state, and whenever the
        hosted plug-in announces a new latency. */
    void updateLatencyFromInstance();

    /** The hosted plug-in's state, read in a ReadingSection after every parameter value set so
        far has reached its processor; empty when nothing is hosted or the plug-in fails to give
        it. The plug-in keeps playing while it gives its state. While audio runs, the values
        reach it in the audio thread's next block, which this waits for (a few blocks at most,
        never for the message thread); only a delivery the audio thread does not make pauses,
        for the one block that makes it. Message thread, or a thread that holds the message
        manager's lock: hosted plug-ins take that lock to hand out their state. */
    juce::MemoryBlock readState();

    /** Gives the hosted plug-in a state in a section, then reports its latency, which may
        follow the state. No block runs through the plug-in for it, and the parameter values the
        plug-in reports while it takes the state wait for none. False when nothing is hosted or
        the plug-in throws; a plug-in that rejects the state keeps the one it has. Message
        thread. */
    bool applyState (const juce::MemoryBlock& state);

    /** Tells the host that parameter values were set on the hosted plug-in (by a mutation,
        an undo, its own editor) that its processor has not been given in a block yet: the next
        read of its state hands them over first. Message thread. */
    void noteParameterChanges() noexcept { ++parameterChanges; }

    std::function<void (int)> onLatencyChanged;

    /** Called on the message thread when the hosted plug-in reports that a parameter or its
        state changed there (its own editor, a program change, a state it was given), not for
        changes the audio thread reports. A value its own editor set is already noted. */
    std::function<void()> onStateChanged;

    /** Called on the message thread, from a turn of its own, after the hosted plug-in announced
        that its parameters changed (names, flags, which there are: a VST3 plug-in's
        kParamTitlesChanged or kReloadComponent restart). */
    std::function<void()> onParameterInfoChanged;

    /** Counts those announcements as they come, on whatever thread: what was decided about the
        parameters before the count moved is out of date. */
    std::atomic<juce::uint32> parameterInfoChanges{0};
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::atomic<juce::AudioPluginInstance*> activeInstance{nullptr};
    std::atomic<bool> processing{false};
    juce::AudioBuffer<float> scratchBuffer;
    int hostedChannels = 0;
    SafetyLimiter safetyLimiter;
    juce::MidiMessageCollector midiCollector;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int latencySamples = 0;

private:
    // Only through a PausedSection or a ReadingSection, so that no section outlives a hosted
    // call that throws.
    void enterSection();
    void pauseAudio();
    void resumeAudio();

    /** Ends a pause without publishing the instance. */
    void endPause();

    /** Pauses, then releases and deletes the instance; the audio path stays without it. */
    void deleteInstanceInSection();

    /** Releases and deletes the instance; the audio path must be paused. */
    void releaseAndDeleteInstance();

    /** Deletes an instance that threw, asking nothing more of it than its deletion does. */
    void dropFailedInstance() noexcept;

    void setLatency (int newLatency);

    /** While audio runs, waits until the audio thread has run a block that carried every
        parameter value set so far, or until no block has come for a while. Outside sections. */
    void awaitParameterDelivery() const;

    /** Has the plug-in's processor take the parameter values set since its last block, within a
        section: a VST3 processor hears of them only in a block, so with no audio running its
        state would still hold the old ones. With no audio, a short silent block with samples,
        output discarded; while audio runs, a block without samples, which no listener misses.
        Pauses for the block, and only when there is one to run. */
    void deliverParameterChanges() noexcept;

    /** Whether the host ran a block lately and has not released Korvane since. */
    bool audioRuns() const noexcept;

    /** Runs the hosted plug-in on the block, adapting the block's channels to the plug-in's. */
    void processHosted (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    class LatencyFollower;
    friend class LatencyFollower;

    /** Leaves a section; the outermost one releases the message manager's lock last. */
    void leaveSection();

    // Whether the hosted plug-in's main buses are mono. A mono main input hears all the
    // block's channels mixed; a mono main output is heard on all of them. Written with
    // hostedChannels.
    bool hostedMonoInput = false;
    bool hostedMonoOutput = false;

    // Whether the instance is prepared to process; written in sections.
    bool hostedPrepared = false;

    // Whether the instance is taking a state; message thread, in a section.
    bool writingState = false;

    // What tells a delivery whether audio runs: whether the host has released Korvane since it
    // last prepared it, when its last block started (0 for none since the prepare), and how long
    // without a block means that no audio runs.
    std::atomic<bool> releasedByHost{false};
    std::atomic<juce::int64> lastBlockTicks{0};
    std::atomic<int> idleLimitMs{0};
    bool everPreparedByHost = false; // written in sections

    // Parameter changes noted so far, and how many of them a block has given the plug-in: the
    // audio thread records the count it saw when a block started, a delivery the count it
    // delivered. A block takes every value set before it starts.
    std::atomic<juce::uint32> parameterChanges{0};
    std::atomic<juce::uint32> parameterChangesDelivered{0};

    juce::CriticalSection sectionLock;
    std::atomic<std::thread::id> sectionOwner{};
    int sectionDepth = 0;                                  // guarded by sectionLock
    int pauseDepth = 0;                                    // guarded by sectionLock
    std::unique_ptr<juce::MessageManagerLock> messageLock; // guarded by sectionLock
    std::unique_ptr<LatencyFollower> latencyFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHost)
};
