/*
 * Implements a VST3 plug-in whose behaviour is chosen by a FixtureClass, with component, audio
 * processor and edit controller in one reference-counted object. Controller writes go to one array
 * of atomic values; a class may give the processor a second array, which process calls feed. A
 * restored state fills both, and a saved one is read from the processor's. Moves of the latency
 * and changes of the parameter list are told to the host through the component handler, after the
 * values behind them are stored. For classes that check their host, set-up must precede
 * activation, and activation must precede processing.
 */
#include "FixtureComponent.h"

#include "FixtureView.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace Steinberg;

namespace
{
// Marks the fixtures' own state, so a stream written by anything else is refused whole.
constexpr char kStateMagic[4] = {'K', 'V', 'T', 'F'};

// The start value of each parameter and the default reported to the host; the two must agree, or a
// host's reset to default would not return to the initial state.
constexpr double kDefaultParameterValue = 0.5;

// Faults of the host's calls, counted by every instance of a module that checks them.
std::atomic<int32> hostCallFaults{0};

// Cuts the text to leave room for the terminator. The step through unsigned char stops bytes above
// 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
template <size_t size>
void copyToString128 (char16 (&destination)[size], const std::string& source)
{
    const auto length = std::min (source.size(), size - 1);

    for (size_t i = 0; i < length; ++i)
        destination[i] = static_cast<char16> (static_cast<unsigned char> (source[i]));

    destination[length] = 0;
}

// A channel count not listed here gives kEmpty, which is then also what setBusArrangements expects
// from the host for that bus, so a class with a new width needs its own case.
Vst::SpeakerArrangement arrangementFor (int channels)
{
    switch (channels)
    {
        case 1:
            return Vst::SpeakerArr::kMono;
        case 2:
            return Vst::SpeakerArr::kStereo;
        case 4:
            return Vst::SpeakerArr::k40Music;
        default:
            return Vst::SpeakerArr::kEmpty;
    }
}

// A stream may report success and still deliver fewer bytes, so the number read is checked as
// well.
bool readExactly (IBStream& stream, void* destination, int32 numBytes)
{
    int32 numRead = 0;
    return stream.read (destination, numBytes, &numRead) == kResultOk && numRead == numBytes;
}

bool writeExactly (IBStream& stream, const void* source, int32 numBytes)
{
    int32 numWritten = 0;
    return stream.write (const_cast<void*> (source), numBytes, &numWritten) == kResultOk && numWritten == numBytes;
}
} // namespace

// Both value pointers must be set up before the loop. Without separate processor values they name
// the same array, and the second store merely repeats the first.
FixtureComponent::FixtureComponent (const FixtureClass& classToBe)
    : fixtureClass (classToBe)
    , parameterValues (new std::atomic<double>[classToBe.parameterNames.size()])
{
    processorValues = parameterValues.get();

    if (fixtureClass.processorTakesChangesOnlyInProcess)
    {
        separateProcessorValues.reset (new std::atomic<double>[classToBe.parameterNames.size()]);
        processorValues = separateProcessorValues.get();
    }

    for (size_t i = 0; i < fixtureClass.parameterNames.size(); ++i)
    {
        parameterValues[i].store (kDefaultParameterValue);
        processorValues[i].store (kDefaultParameterValue);
    }

    // The baseline for later announcements. With the default of 0.5, a class whose latency follows
    // its parameter starts at 500 samples, and the host is told only once that figure moves.
    announcedLatency = latencyNow();
}

// Drops the handler if the host let go of the object without calling terminate, which otherwise
// clears it.
FixtureComponent::~FixtureComponent()
{
    if (componentHandler != nullptr)
        componentHandler->release();
}

//==============================================================================
tresult PLUGIN_API FixtureComponent::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    using FUnknownPrivate::iidEqual;

    // The object has several base interfaces, each with its own FUnknown. Asking for FUnknown must
    // give the same pointer every time, because COM-style identity checks compare it, so it goes
    // through IComponent.
    if (iidEqual (iid, FUnknown_iid) || iidEqual (iid, IPluginBase_iid) || iidEqual (iid, Vst::IComponent_iid))
        *obj = static_cast<Vst::IComponent*> (this);
    else if (iidEqual (iid, Vst::IAudioProcessor_iid))
        *obj = static_cast<Vst::IAudioProcessor*> (this);
    else if (iidEqual (iid, Vst::IEditController_iid))
        *obj = static_cast<Vst::IEditController*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    // The caller owns the reference added here and must release it.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API FixtureComponent::addRef()
{
    return ++referenceCount;
}

uint32 PLUGIN_API FixtureComponent::release()
{
    // The result is kept in a local because the object, and its counter with it, may be gone by
    // the return.
    const auto remaining = --referenceCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

//==============================================================================
tresult PLUGIN_API FixtureComponent::initialize (FUnknown*)
{
    return kResultOk;
}

tresult PLUGIN_API FixtureComponent::terminate()
{
    return setComponentHandler (nullptr);
}

//==============================================================================
tresult PLUGIN_API FixtureComponent::getControllerClassId (TUID)
{
    // The controller is this object, which hosts find through queryInterface.
    return kResultFalse;
}

tresult PLUGIN_API FixtureComponent::setIoMode (Vst::IoMode)
{
    return kResultOk;
}

int32 PLUGIN_API FixtureComponent::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return busExists (type, dir, 0) ? 1 : 0;
}

tresult PLUGIN_API FixtureComponent::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                                 Vst::BusInfo& bus)
{
    if (!busExists (type, dir, index))
        return kInvalidArgument;

    bus = {};
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = Vst::kMain;
    bus.flags = Vst::BusInfo::kDefaultActive;

    if (type == Vst::kEvent)
    {
        bus.channelCount = 16;
        copyToString128 (bus.name, "MIDI In");
    }
    else
    {
        bus.channelCount = channelsOf (dir);
        copyToString128 (bus.name, dir == Vst::kInput ? "Input" : "Output");
    }

    return kResultOk;
}

tresult PLUGIN_API FixtureComponent::getRoutingInfo (Vst::RoutingInfo&, Vst::RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API FixtureComponent::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    // Every bus stays usable either way: the fixtures render whatever buffers they are given.
    return busExists (type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API FixtureComponent::setActive (TBool state)
{
    // Thrown before anything is changed, so a failed activation leaves the active flag and the
    // call count as they were.
    if (state != 0 && throwsFrom ("prepare"))
        throw std::runtime_error (fixtureClass.name + ": activation failed on purpose");

    // Restarts the odd and even count, so for throwOnOddBlocks the first process call after each
    // activation throws.
    if (state != 0)
        processCalls = 0;

    // Reported but not refused: the activation goes ahead, and the fault shows in the count and on
    // the standard error.
    if (fixtureClass.checksHostCalls && state != 0 && !validSetup)
        reportFault ("activated without a valid set-up", 0.0);

    active = state != 0;
    return kResultOk;
}

// Serves the component and the controller alike, since both interfaces declare the same method.
// The layout is the magic, a count, then that many doubles in the machine's byte order: six
// parameters take 4 + 4 + 48 = 56 bytes. The count must match this class exactly, so a state from
// a class with another number of parameters is refused.
tresult PLUGIN_API FixtureComponent::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    char magic[sizeof (kStateMagic)] = {};
    int32 count = 0;

    if (!readExactly (*state, magic, sizeof (magic)) || std::memcmp (magic, kStateMagic, sizeof (magic)) != 0 ||
        !readExactly (*state, &count, sizeof (count)) || count != slotCount())
        return kResultFalse;

    std::vector<double> values (static_cast<size_t> (count));

    if (count > 0 && !readExactly (*state, values.data(), static_cast<int32> (values.size() * sizeof (double))))
        return kResultFalse;

    // A number outside the known changes is refused here, before any value is stored, because
    // later code compares it with the FixtureLayout constants.
    int32 change = FixtureLayout::none;

    if (fixtureClass.changesOwnParameters && (!readExactly (*state, &change, sizeof (change)) ||
                                              change < FixtureLayout::none || change > FixtureLayout::lastChange))
        return kResultFalse;

    // Applied only once the whole stream has been read, so a short stream changes nothing.
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The stores come before the announcements below, so a host that reads the parameters from
        // within the restart call already sees the restored values.
        parameterValues[i].store (std::clamp (values[i], 0.0, 1.0));
        processorValues[i].store (std::clamp (values[i], 0.0, 1.0));
    }

    // As a plug-in whose parameters follow its patch: a host asked to reload reads them again.
    if (fixtureClass.changesOwnParameters)
        makeLayoutChange (change, Vst::kReloadComponent);

    announceLatencyIfMoved();
    return kResultOk;
}

// Saves the processor's values, not the controller's. Where the two are separate, a controller
// write that has not yet arrived through a process call is therefore missing from the state.
// Whatever a class adds follows the values, each part written only if the previous one succeeded.
tresult PLUGIN_API FixtureComponent::getState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    // Counts slots, not declared parameters: a removed "Tone" still has its value saved, so the
    // size does not depend on the change in force.
    const int32 count = slotCount();
    std::vector<double> values (static_cast<size_t> (count));

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processorValues[i].load();

    bool written =
        writeExactly (*state, kStateMagic, sizeof (kStateMagic)) && writeExactly (*state, &count, sizeof (count)) &&
        (count == 0 || writeExactly (*state, values.data(), static_cast<int32> (values.size() * sizeof (double))));

    // Readers of the state above stop before this, so a restored state never brings it back.
    if (written && fixtureClass.checksHostCalls)
    {
        const FixtureSetupReport report{hostCallFaults.load(), active ? 1 : 0, samplesProcessed.load()};
        written = writeExactly (*state, &report, sizeof (report));
    }

    if (written && fixtureClass.changesOwnParameters)
    {
        const int32 change = layoutChange.load();
        // Held while the list is written out, since a write from the controller's side could grow
        // the vector and move its storage meanwhile.
        const std::lock_guard<std::mutex> lock (writesLock);
        const auto numWrites = static_cast<int32> (writes.size());
        written = writeExactly (*state, &change, sizeof (change)) &&
                  writeExactly (*state, &numWrites, sizeof (numWrites)) &&
                  (numWrites == 0 ||
                   writeExactly (*state, writes.data(), static_cast<int32> (writes.size() * sizeof (writes[0]))));
    }

    if (written && fixtureClass.getStateMs > 0)
    {
        // Sleeps on the calling thread, so the host is really kept waiting; the parameter values
        // in this state were read before the wait.
        std::this_thread::sleep_for (std::chrono::milliseconds (fixtureClass.getStateMs));
        const FixtureStateReads reads{++stateReads};
        written = writeExactly (*state, &reads, sizeof (reads));
    }

    return written ? kResultOk : kResultFalse;
}

//==============================================================================
tresult PLUGIN_API FixtureComponent::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                         Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // Accepts only the arrangement the class already has and stores nothing. A direction without a
    // bus needs a count of 0, and then its pointer may be null.
    const auto matches = [this] (Vst::BusDirection dir, const Vst::SpeakerArrangement* arrangements, int32 count)
    {
        if (count != getBusCount (Vst::kAudio, dir))
            return false;

        return count == 0 || (arrangements != nullptr && arrangements[0] == arrangementFor (channelsOf (dir)));
    };

    return matches (Vst::kInput, inputs, numIns) && matches (Vst::kOutput, outputs, numOuts) ? kResultTrue
                                                                                             : kResultFalse;
}

tresult PLUGIN_API FixtureComponent::getBusArrangement (Vst::BusDirection dir, int32 index,
                                                        Vst::SpeakerArrangement& arr)
{
    if (!busExists (Vst::kAudio, dir, index))
        return kInvalidArgument;

    arr = arrangementFor (channelsOf (dir));
    return kResultOk;
}

tresult PLUGIN_API FixtureComponent::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API FixtureComponent::getLatencySamples()
{
    return latencyNow();
}

tresult PLUGIN_API FixtureComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    if (fixtureClass.checksHostCalls)
    {
        // Remembered for setActive and process. A rate of 0 with blocks of 512, or a rate of 48000
        // with blocks of 1, both leave the set-up invalid.
        validSetup = setup.sampleRate > 0.0 && setup.maxSamplesPerBlock >= 2;
        maxSamplesPerBlock = setup.maxSamplesPerBlock;

        // Written as a negation so that NaN, which fails every comparison, is reported too.
        if (!(setup.sampleRate > 0.0))
            reportFault ("set up at a sample rate of", setup.sampleRate);

        if (setup.maxSamplesPerBlock < 2)
            reportFault ("set up with a maximum block size of", setup.maxSamplesPerBlock);
    }

    return setup.symbolicSampleSize == Vst::kSample32 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API FixtureComponent::setProcessing (TBool)
{
    return kResultOk;
}

// The order matters: host faults are counted first, so they are noted even for calls that return
// early or throw. Parameter changes come next, so a call without samples still delivers them
// unless the class ignores such calls, and so does a call that then throws.
tresult PLUGIN_API FixtureComponent::process (Vst::ProcessData& data)
{
    if (fixtureClass.checksHostCalls)
    {
        if (!active)
            reportFault ("processed while inactive, samples:", data.numSamples);

        if (data.numSamples > maxSamplesPerBlock)
            reportFault ("processed more samples than its set-up allows:", data.numSamples);

        // A negative count adds nothing, so the reported total cannot run backwards.
        samplesProcessed += std::max (data.numSamples, 0);
    }

    if (fixtureClass.processorIgnoresChangesWithoutSamples && data.numSamples <= 0)
        return kResultOk;

    applyParameterChanges (data.inputParameterChanges);

    // The counter moves only for this sound, because the test before it short-circuits. Calls 1, 3
    // and 5 after an activation throw, while 2 and 4 render.
    if (fixtureClass.sound == FixtureSound::throwOnOddBlocks && ++processCalls % 2 == 1)
        throw std::runtime_error (fixtureClass.name + ": process failed on purpose");

    if (data.numSamples <= 0 || data.numOutputs < 1 || data.outputs == nullptr)
        return kResultOk;

    if (data.symbolicSampleSize != Vst::kSample32)
        return kInvalidArgument;

    render (data);
    return kResultOk;
}

uint32 PLUGIN_API FixtureComponent::getTailSamples()
{
    return Vst::kNoTail;
}

//==============================================================================
tresult PLUGIN_API FixtureComponent::setComponentState (IBStream* state)
{
    // The component's state is already this object's state.
    return state != nullptr ? kResultOk : kInvalidArgument;
}

int32 PLUGIN_API FixtureComponent::getParameterCount()
{
    // Hosts are told one fewer while "Tone" is removed, although its slot and value remain: 6
    // slots, 5 parameters.
    return slotCount() - (isDeclared (FixtureLayout::tone) ? 0 : 1);
}

tresult PLUGIN_API FixtureComponent::getParameterInfo (int32 paramIndex, Vst::ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kInvalidArgument;

    // The parameters after one no longer declared move up a place; each keeps its ID.
    auto id = static_cast<Vst::ParamID> (paramIndex);

    // With "Tone" (ID 2) removed, index 1 is still ID 1, but index 2 becomes ID 3 and index 4
    // becomes ID 5.
    if (!isDeclared (FixtureLayout::tone) && id >= FixtureLayout::tone)
        ++id;

    const auto& name =
        fixtureClass.changesOwnParameters && layoutChange == FixtureLayout::rename && id == FixtureLayout::drive
            ? std::string (FixtureLayout::kRenamedDrive)
            : fixtureClass.parameterNames[id];

    info = {};
    info.id = id;
    copyToString128 (info.title, name);
    copyToString128 (info.shortTitle, name);
    info.stepCount = 0;
    info.defaultNormalizedValue = kDefaultParameterValue;
    info.unitId = Vst::kRootUnitId;
    info.flags = flagsOf (info.id);
    return kResultOk;
}

tresult PLUGIN_API FixtureComponent::getParamStringByValue (Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                            Vst::String128 string)
{
    if (!isValidParameter (id) || string == nullptr)
        return kInvalidArgument;

    char text[32] = {};
    std::snprintf (text, sizeof (text), "%.3f", valueNormalized);

    size_t i = 0;

    for (; text[i] != 0 && i < 127; ++i)
        string[i] = static_cast<char16> (text[i]);

    string[i] = 0;
    return kResultOk;
}

// Reads a leading number and ignores what follows it: "0.25 x" gives 0.25 and "7" is clamped to 1.
// Text that does not start with a number is refused and leaves the output untouched. Characters
// outside ASCII become question marks, which end the number.
tresult PLUGIN_API FixtureComponent::getParamValueByString (Vst::ParamID id, Vst::TChar* string,
                                                            Vst::ParamValue& valueNormalized)
{
    if (!isValidParameter (id) || string == nullptr)
        return kInvalidArgument;

    std::string text;

    for (size_t i = 0; string[i] != 0 && i < 127; ++i)
        text += string[i] < 128 ? static_cast<char> (string[i]) : '?';

    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    if (end == text.c_str())
        return kResultFalse;

    valueNormalized = std::clamp (value, 0.0, 1.0);
    return kResultOk;
}

Vst::ParamValue PLUGIN_API FixtureComponent::normalizedParamToPlain (Vst::ParamID, Vst::ParamValue valueNormalized)
{
    return valueNormalized;
}

Vst::ParamValue PLUGIN_API FixtureComponent::plainParamToNormalized (Vst::ParamID, Vst::ParamValue plainValue)
{
    return std::clamp (plainValue, 0.0, 1.0);
}

// Returns the controller's value, which can differ from the processor's when the class keeps them
// apart.
Vst::ParamValue PLUGIN_API FixtureComponent::getParamNormalized (Vst::ParamID id)
{
    return isValidParameter (id) ? parameterValues[id].load() : 0.0;
}

// The controller's way in. A write to "Layout" is a command and returns early, so it is neither
// recorded nor refused for being read-only. Other writes change the controller's value, which is
// the processor's too unless the class separates them.
tresult PLUGIN_API FixtureComponent::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    if (fixtureClass.changesOwnParameters)
    {
        if (id == FixtureLayout::layout)
        {
            // Indexed by the change number, so its order must follow FixtureLayout::Change and a
            // new change needs an entry here.
            static constexpr int32 restartFor[] = {Vst::kParamTitlesChanged, Vst::kParamTitlesChanged,
                                                   Vst::kReloadComponent, Vst::kParamTitlesChanged,
                                                   Vst::kReloadComponent};
            // Rounds to the nearest of the five changes: 0.5 times 4 is 2, readOnly, and 0.7 times
            // 4 is 2.8, which becomes 3, hide. The clamp keeps the index within the table above.
            const auto change =
                static_cast<int> (std::lround (std::clamp (value, 0.0, 1.0) * FixtureLayout::lastChange));
            parameterValues[FixtureLayout::layout].store (std::clamp (value, 0.0, 1.0));
            makeLayoutChange (change, restartFor[change]);
            return kResultOk;
        }

        // Recorded before the checks below, so writes to an undeclared or refused parameter are
        // kept as well.
        recordWrite (id);
    }

    if (!isValidParameter (id))
        return kInvalidArgument;

    if (refusesHostWrite (id, value))
        return kResultFalse;

    parameterValues[id].store (std::clamp (value, 0.0, 1.0));
    announceLatencyIfMoved();
    return kResultOk;
}

tresult PLUGIN_API FixtureComponent::setComponentHandler (Vst::IComponentHandler* handler)
{
    // Without this test, setting the same handler again could release its last reference before
    // taking a new one.
    if (handler == componentHandler)
        return kResultOk;

    if (componentHandler != nullptr)
        componentHandler->release();

    componentHandler = handler;

    if (componentHandler != nullptr)
        componentHandler->addRef();

    return kResultOk;
}

// Hands the caller a new view for the editor type; any other type, or a class without an editor,
// gets null.
IPlugView* PLUGIN_API FixtureComponent::createView (FIDString name)
{
    if (throwsFrom ("editor"))
        throw std::runtime_error (fixtureClass.name + ": editor failed on purpose");

    if (fixtureClass.editor == FixtureEditor::none || name == nullptr ||
        std::strcmp (name, Vst::ViewType::kEditor) != 0)
        return nullptr;

    return new FixtureView (fixtureClass);
}

//==============================================================================
bool FixtureComponent::isValidParameter (Vst::ParamID id) const
{
    // The ID indexes the value arrays, so callers must test it here first. An ID whose declaration
    // was removed is rejected although its slot exists.
    return id < fixtureClass.parameterNames.size() && isDeclared (id);
}

int32 FixtureComponent::slotCount() const
{
    return static_cast<int32> (fixtureClass.parameterNames.size());
}

bool FixtureComponent::isDeclared (Vst::ParamID id) const
{
    return !(fixtureClass.changesOwnParameters && layoutChange == FixtureLayout::remove && id == FixtureLayout::tone);
}

void FixtureComponent::makeLayoutChange (int change, int32 restartFlags)
{
    // Told from the edit controller's side, on the thread that made the change, as plug-ins do.
    if (layoutChange.exchange (change) != change && componentHandler != nullptr)
        componentHandler->restartComponent (restartFlags);
}

// Stores what the host could have known when it wrote: the flags are taken now, because a later
// layout change would alter them.
void FixtureComponent::recordWrite (Vst::ParamID id)
{
    const auto declared = id < fixtureClass.parameterNames.size() && isDeclared (id);
    const FixtureLayout::Write write{static_cast<int32> (id), declared ? flagsOf (id) : FixtureLayout::notDeclared};

    const std::lock_guard<std::mutex> lock (writesLock);
    writes.push_back (write);
}

Steinberg::int32 FixtureComponent::flagsOf (Vst::ParamID id) const
{
    const auto& flags = fixtureClass.parameterFlags;
    // A class may list fewer flags than parameters; those past the end can be automated and
    // nothing else.
    auto own = id < flags.size() ? flags[id] : static_cast<int32> (Vst::ParameterInfo::kCanAutomate);

    if (fixtureClass.changesOwnParameters)
    {
        const auto change = layoutChange.load();

        if (change == FixtureLayout::readOnly && id == FixtureLayout::cutoff)
            own |= Vst::ParameterInfo::kIsReadOnly;

        if (change == FixtureLayout::hide && id == FixtureLayout::sustain)
            own |= Vst::ParameterInfo::kIsHidden;
    }

    return own;
}

// Used for controller writes and process calls alike. The write is refused for any class, but
// counted as a fault only by one that checks its host.
bool FixtureComponent::refusesHostWrite (Vst::ParamID id, double value) const
{
    // The plug-in's own values: a meter's reading, or the set-up it was given.
    if ((flagsOf (id) & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden)) == 0)
        return false;

    if (fixtureClass.checksHostCalls)
        reportFault (("wrote the read-only parameter " + std::to_string (id) + ", value:").c_str(), value);

    return true;
}

// The one test of which buses exist, shared by the bus queries so that they cannot disagree. At
// most one bus exists for each media type and direction; note input belongs to instruments only.
bool FixtureComponent::busExists (Vst::MediaType type, Vst::BusDirection dir, int32 index) const
{
    if (index != 0)
        return false;

    if (type == Vst::kEvent)
        return dir == Vst::kInput && fixtureClass.subCategory == "Instrument";

    return type == Vst::kAudio && channelsOf (dir) > 0;
}

bool FixtureComponent::throwsFrom (const char* call) const
{
    if (fixtureClass.sound != FixtureSound::throwOnOddBlocks)
        return false;

    const char* calls = std::getenv ("KORVANE_TEST_THROW_FROM");
    // A substring search, so one value such as "prepare,editor" makes both calls throw.
    return calls != nullptr && std::strstr (calls, call) != nullptr;
}

uint32 FixtureComponent::latencyNow() const
{
    if (!fixtureClass.latencyFollowsFirstParameter || fixtureClass.parameterNames.empty())
        return 0;

    // Adding 0.5 before the cast rounds to the nearest sample: 0.2504 gives 250.9, cut to 250, and
    // 0.2506 gives 251.1, cut to 251. It reads the controller's value, so a change that reaches
    // only separate processor values does not move the latency.
    return static_cast<uint32> (parameterValues[0].load() * kMaxFixtureLatency + 0.5);
}

void FixtureComponent::announceLatencyIfMoved()
{
    const auto latency = latencyNow();

    // Told from the edit controller's side, as plug-ins tell it, on the thread that moved it.
    if (announcedLatency.exchange (latency) != latency && componentHandler != nullptr)
        componentHandler->restartComponent (Vst::kLatencyChanged);
}

void FixtureComponent::reportFault (const char* what, double value) const
{
    // Shared by the whole module, which is why a const method can raise it and why it outlives the
    // instance.
    ++hostCallFaults;
    std::fprintf (stderr, "%s: host fault: %s %g\n", fixtureClass.name.c_str(), what, value);
}

int FixtureComponent::channelsOf (Vst::BusDirection dir) const
{
    return dir == Vst::kInput ? fixtureClass.inputChannels : fixtureClass.outputChannels;
}

void FixtureComponent::applyParameterChanges (Vst::IParameterChanges* changes)
{
    if (changes == nullptr)
        return;

    for (int32 i = 0; i < changes->getParameterCount(); ++i)
    {
        auto* queue = changes->getParameterData (i);

        if (queue == nullptr || queue->getPointCount() <= 0 || !isValidParameter (queue->getParameterId()))
            continue;

        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        // Only the last point of a queue is taken, whatever its offset, so the new value holds for
        // the whole block and there is no ramp within it.
        if (queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk &&
            !refusesHostWrite (queue->getParameterId(), value))
            processorValues[queue->getParameterId()].store (std::clamp (value, 0.0, 1.0));
    }
}

void FixtureComponent::render (Vst::ProcessData& data)
{
    const auto numSamples = data.numSamples;
    const Vst::AudioBusBuffers* input = data.numInputs > 0 && data.inputs != nullptr ? data.inputs : nullptr;
    auto& output = data.outputs[0];
    // Marks no channel as silent, even when zeros are written, so the host has to look at the
    // samples themselves.
    output.silenceFlags = 0;

    if (output.channelBuffers32 == nullptr)
        return;

    // Null for a missing bus, buffer list or channel, so an output with no matching input falls
    // back to the constant part of its sound.
    const auto inputChannel = [input] (int32 channel) -> const float*
    {
        if (input == nullptr || input->channelBuffers32 == nullptr || channel >= input->numChannels)
            return nullptr;

        return input->channelBuffers32[channel];
    };

    for (int32 channel = 0; channel < output.numChannels; ++channel)
    {
        float* out = output.channelBuffers32[channel];

        if (out == nullptr)
            continue;

        // Input and output may share a buffer, so each sample is read before it is written.
        const auto scaledInput = [&] (float gain)
        {
            if (const float* in = inputChannel (channel))
                for (int32 i = 0; i < numSamples; ++i)
                    out[i] = in[i] * gain;
            else
                std::fill (out, out + numSamples, 0.0f);
        };
        const auto halfOfInput = [&] { scaledInput (0.5f); };

        switch (fixtureClass.sound)
        {
            case FixtureSound::silence:
                std::fill (out, out + numSamples, 0.0f);
                break;

            case FixtureSound::halfGain:
                halfOfInput();
                break;

            case FixtureSound::wideSplit:
                if (channel < 2)
                    halfOfInput();
                else
                    std::fill (out, out + numSamples, channel == 2 ? 0.75f : -0.75f);
                break;

            case FixtureSound::throwOnOddBlocks:
                std::fill (out, out + numSamples, 0.5f);
                break;

            case FixtureSound::quarterLevel:
                std::fill (out, out + numSamples, 0.25f);
                break;

            case FixtureSound::quarterAbove:
                if (const float* in = inputChannel (channel))
                    for (int32 i = 0; i < numSamples; ++i)
                        out[i] = in[i] + 0.25f;
                else
                    std::fill (out, out + numSamples, 0.25f);
                break;

            case FixtureSound::ownClock:
            {
                // Must come first, because the loop below adds the ramp to what is already in the
                // buffer.
                scaledInput (0.5f);
                const auto height = processorValues[0].load() * FixtureClock::kHeight;

                // With the parameter at 0.5 the height is 0.125: clock sample 0 adds 0, sample 996
                // adds just under 0.125 and sample 997 adds 0 again.
                for (int32 i = 0; i < numSamples; ++i)
                    out[i] +=
                        static_cast<float> (height * static_cast<double> ((clockSamples + i) % FixtureClock::kPeriod) /
                                            FixtureClock::kPeriod);
                break;
            }

            case FixtureSound::nonFiniteBursts:
                scaledInput (1.0f);

                // Only the first two channels can carry a burst, since "Left" and "Right" are
                // adjacent and picked by adding the channel number.
                if (channel < 2 && parameterValues[FixtureBurst::burst].load() > 0.5 &&
                    parameterValues[FixtureBurst::left + channel].load() > 0.5)
                {
                    const auto kind = parameterValues[FixtureBurst::kind].load();
                    const auto value = kind < 1.0 / 3.0   ? std::numeric_limits<float>::quiet_NaN()
                                       : kind < 2.0 / 3.0 ? std::numeric_limits<float>::infinity()
                                                          : -std::numeric_limits<float>::infinity();
                    // A block of 512 is hit from sample 256 to 271; a block of 20 only from 10 to
                    // 19, as the end is held to the block.
                    const auto start = numSamples / 2;
                    std::fill (out + start, out + std::min (numSamples, start + FixtureBurst::kBurstLength), value);
                }
                break;
        }
    }

    // Advanced once, after the channel loop, so that every channel of a block gets the same ramp.
    clockSamples += numSamples;
}
