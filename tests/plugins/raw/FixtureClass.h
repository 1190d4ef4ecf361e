#pragma once

#include <pluginterfaces/base/ftypes.h>

#include <string>
#include <vector>

/** What a raw test plug-in writes to its outputs. */
enum class FixtureSound
{
    silence,          // every output channel is zero
    halfGain,         // each output channel is its input channel times 0.5
    wideSplit,        // outputs 0 and 1 are inputs 0 and 1 times 0.5, output 2 is +0.75, output 3 is -0.75
    throwOnOddBlocks, // odd-numbered process calls throw, even-numbered ones write 0.5 everywhere;
                      // activation and editor creation throw as well when the environment
                      // variable KORVANE_TEST_THROW_FROM names "prepare" or "editor"
    quarterLevel,     // every output channel is +0.25
    nonFiniteBursts,  // each output channel is its input channel; see FixtureBurst for the bursts
    ownClock,         // each output channel is half its input channel plus a ramp on the plug-in's
                      // own clock; see FixtureClock
    quarterAbove      // each output channel is its input channel plus 0.25 (0.25 without an input)
};

/** The parameters of a nonFiniteBursts plug-in, in order, and what they do. While "Burst" is
    above 0.5, each block carries a burst on the channels whose "Left" or "Right" is above 0.5:
    kBurstLength samples from the middle of the block (fewer if the block ends first) hold NaN
    when "Kind" is below 1/3, +Inf below 2/3 and -Inf above. */
namespace FixtureBurst
{
enum Parameter
{
    burst,
    kind,
    left,
    right
};

constexpr int kBurstLength = 16;
} // namespace FixtureBurst

/** The clock of an ownClock plug-in, as a reverb's modulation or a random sequence runs: it counts
    every sample the instance has processed since it was made, and neither an activation nor a
    state restarts it. The ramp climbs from 0 over kPeriod samples of that clock and starts again;
    its height is the first parameter's value, as the processor holds it, times kHeight. */
namespace FixtureClock
{
constexpr int kPeriod = 997;
constexpr double kHeight = 0.25;
} // namespace FixtureClock

/** The parameters of a plug-in that changes its own parameter list (FixtureClass::
    changesOwnParameters), in order, with their IDs (their positions in this list), and the changes
    it makes. Its "Layout" parameter, which it declares read-only, is its command: a value written
    to it from the controller's side (as its own editor would) makes the change numbered by the
    value times lastChange, rounded, to the list it was made with, and the plug-in then tells its
    host with the restart a plug-in sends for that change. Its state holds the change after the
    parameter values, so a restored state makes it again (announced with kReloadComponent). */
namespace FixtureLayout
{
enum Parameter
{
    layout,
    drive,
    tone,
    cutoff,
    sustain,
    decay
};

enum Change
{
    none,
    rename,   // "Drive" is called renamedDrive; kParamTitlesChanged
    readOnly, // "Cutoff" is read-only; kReloadComponent
    hide,     // "Sustain" is hidden; kParamTitlesChanged
    remove,   // "Tone" is no longer declared; the later ones move up a place; kReloadComponent
    lastChange = remove
};

constexpr const char* kRenamedDrive = "Master Volume";

/** What such a plug-in adds to its state after its parameter values: the change in force, then
    the number of writes it was given from the controller's side since it was made (commands
    excepted), each with what it declared for that parameter ID at that moment. */
struct Write
{
    Steinberg::int32 id;
    Steinberg::int32 flags; // its ParameterInfo flags then, or notDeclared
};

constexpr Steinberg::int32 notDeclared = -1;
} // namespace FixtureLayout

/** The editor of a raw test plug-in: a view with an X window of its own, drawn with Xlib
    (FixtureEditorPicture.h), sized like the views of plug-ins made with other frameworks. */
enum class FixtureEditor
{
    none,             // no editor
    noSmallerThanOwn, // takes content scales of 1 and above; below 1 it stays at its own size
    sizedOnFirstIdle  // opens at a provisional size and, on its first idle from the host's run
                      // loop, takes its own size and reports it to the host's frame
};

/** One plug-in class that a raw test module declares in its factory. */
struct FixtureClass
{
    Steinberg::uint32 uid[4];
    std::string name;
    std::string subCategory; // "Fx" or "Instrument"
    int inputChannels;       // 0 for no audio input bus
    int outputChannels;
    std::vector<std::string> parameterNames;
    FixtureSound sound;

    /** The latency is the first parameter's value times kMaxFixtureLatency, announced to the
        host whenever a parameter change or a restored state moves it. Otherwise it is 0. */
    bool latencyFollowsFirstParameter = false;

    /** Whether the audio processor keeps parameter values of its own, as most plug-ins with a
        separate edit controller do: it takes changes only from the parameter changes of a
        process call, and its state (the component's) holds its own values. Otherwise the
        processor and the controller share one set of values. */
    bool processorTakesChangesOnlyInProcess = false;

    /** Whether the processor, as DPF's does, returns from a process call without samples before
        it reads the parameter changes: it takes them only from blocks with samples. */
    bool processorIgnoresChangesWithoutSamples = false;

    /** Whether the plug-in checks what hosts ask of it, as DPF's asserts do: a set-up whose rate
        is not above 0 or whose blocks may hold fewer than 2 samples, an activation without a
        valid set-up, a process call while inactive or with more samples than the set-up allows.
        Each is printed to the standard error and counted in a count the whole module shares
        (an instance already deleted still shows its faults); the count, whether this instance
        is active and how many samples it has processed follow the parameter values in its
        state (FixtureSetupReport). */
    bool checksHostCalls = false;

    /** The VST3 flags of the parameters (Steinberg::Vst::ParameterInfo), in the order of
        parameterNames; a parameter without an entry can be automated and nothing else. A host
        that writes a parameter flagged read-only or hidden, from the controller's side or in a
        process call, commits a fault that a plug-in checking its host's calls counts. */
    std::vector<Steinberg::int32> parameterFlags = {};

    /** Whether the plug-in changes its own parameter list on a command (FixtureLayout), and
        records every write it is given. */
    bool changesOwnParameters = false;

    /** How long each getState call takes, in milliseconds, as a sampler's does while it gathers
        its samples; 0 for at once. Such a plug-in ends its state with how many times this
        instance has been asked for it so far, this time included (FixtureStateReads). */
    int getStateMs = 0;

    FixtureEditor editor = FixtureEditor::none;

    /** The editor's own size at content scale 1. */
    int editorWidth = 360;
    int editorHeight = 440;
};

/** What a plug-in that checks its host's calls adds to its state after its parameter values. */
struct FixtureSetupReport
{
    Steinberg::int32 faults;  // in this module, since it was loaded
    Steinberg::int32 active;  // 1 while this instance is active, else 0
    Steinberg::int32 samples; // processed by this instance, in every block it was given
};

/** What a plug-in whose getState takes a while adds to its state, after its parameter values and
    after the FixtureSetupReport when it has one. */
struct FixtureStateReads
{
    Steinberg::int32 count; // getState calls on this instance, of the component and the controller
};

constexpr int kMaxFixtureLatency = 1000;

/** The classes of the module being built; every raw fixture module defines this once. */
const std::vector<FixtureClass>& fixtureClasses();
