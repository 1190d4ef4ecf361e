/*
 * Declares one reference-counted object that answers a VST3 host through all three of its main
 * interfaces. The usual VST3 order runs from initialize through setupProcessing, setActive and
 * setProcessing to process, then back down to terminate. Controller calls and process normally
 * arrive on different threads, so most state that both sides may need is held in atomics, while
 * the list of writes has its own mutex. What sets one fixture apart from another comes in through
 * the FixtureClass given to the constructor.
 */
#pragma once

#include "FixtureClass.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** A whole test plug-in in one object: the component, its audio processor and its edit
    controller. Hosts find the controller by asking the component for it, so no second class
    and no connection between the two halves is needed. */
class FixtureComponent final : public Steinberg::Vst::IComponent,
                               public Steinberg::Vst::IAudioProcessor,
                               public Steinberg::Vst::IEditController
{
public:
    // Binds the argument to a reference member and copies nothing, so the FixtureClass must
    // outlive the object; a temporary would leave it dangling. The new object already carries one
    // reference, which its creator must release.
    explicit FixtureComponent (const FixtureClass& fixtureClass);

    // A copy would carry its own count and share the raw pointers of the first object, so hosts
    // share the one object through addRef and release instead.
    FixtureComponent (const FixtureComponent&) = delete;
    FixtureComponent& operator= (const FixtureComponent&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // Each of the three interfaces derives from FUnknown, and this single override serves them
    // all. A reference taken through one interface may therefore be released through another.
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase, shared by the component and the controller
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent. Its setState and getState have the same signatures as the controller's, so
    // one override answers both: the controller's state is another copy of the parameters.
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    // Indices passed to getBusInfo, activateBus and getBusArrangement run from zero to one less
    // than the count given here for the same direction.
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo,
                                                  Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
                                                      Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs,
                                                      Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    // VST3 hosts call this while the processor is inactive, so the block size and sample format do
    // not change under a running process call.
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    // Runs on the host's audio thread, where waiting on a lock or allocating memory can make the
    // block late.
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override;
    // This count bounds the index of getParameterInfo. It is separate from slotCount, which also
    // covers parameters that are not declared, so the two can differ.
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex,
                                                    Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID id,
                                                         Steinberg::Vst::ParamValue valueNormalized,
                                                         Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                         Steinberg::Vst::ParamValue& valueNormalized) override;
    // Normalized values run from 0 to 1 in VST3; this and plainParamToNormalized are meant to be
    // each other's inverse, so a change to one needs the matching change in the other.
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its life ends
    // through release.
    ~FixtureComponent();

    bool isValidParameter (Steinberg::Vst::ParamID id) const;

    /** The parameters it was made with, declared or not. */
    Steinberg::int32 slotCount() const;
    // Being declared is a narrower question than having a slot: a parameter can hold a value here
    // without being among those shown to the host.
    bool isDeclared (Steinberg::Vst::ParamID id) const;
    // The flags have the type that IComponentHandler::restartComponent takes, which is how a VST3
    // plug-in tells its host to read parameters, latency or buses again.
    void makeLayoutChange (int change, Steinberg::int32 restartFlags);
    void recordWrite (Steinberg::Vst::ParamID id);
    Steinberg::int32 flagsOf (Steinberg::Vst::ParamID id) const;
    bool refusesHostWrite (Steinberg::Vst::ParamID id, double value) const;
    bool busExists (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 index) const;
    int channelsOf (Steinberg::Vst::BusDirection dir) const;
    void applyParameterChanges (Steinberg::Vst::IParameterChanges* changes);
    void render (Steinberg::Vst::ProcessData& data);
    // Takes the name of a call as text, so the spelling at the place of the call has to match the
    // one the fixture is set up with.
    bool throwsFrom (const char* call) const;
    Steinberg::uint32 latencyNow() const;
    // Works with announcedLatency, the last figure the host was told, so that an unchanged latency
    // need not be announced again.
    void announceLatencyIfMoved();
    void reportFault (const char* what, double value) const;

    // A reference cannot be rebound, so an object keeps the same fixture for its whole life.
    // FixtureFactory passes an element of fixtureClasses().
    const FixtureClass& fixtureClass;
    // Starts at 1 for the creator. In createInstance a successful queryInterface takes it to 2 and
    // the release after it back to 1, the host's share; a refused interface leaves that release to
    // take it from 1 to 0.
    std::atomic<Steinberg::uint32> referenceCount{1};
    // Each element is atomic by itself, but the array is not: a reader can see one parameter's new
    // value beside another's old one. The array does not know its length, so an id must be checked
    // before it is used as an index.
    std::unique_ptr<std::atomic<double>[]> parameterValues;

    // The processor's own values when it keeps them apart from the controller's; otherwise
    // the same array as parameterValues.
    std::unique_ptr<std::atomic<double>[]> separateProcessorValues;
    // Owns nothing and must not be deleted; it points into one of the two arrays above and has to
    // be set again if that array is replaced. Null until it is set.
    std::atomic<double>* processorValues = nullptr;
    // A plain pointer that counts no reference by itself, and null until a host supplies a
    // handler, so it needs a check before use.
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    // Not atomic, unlike its neighbours, so only one thread at a time may touch it.
    long long processCalls = 0;
    std::atomic<bool> active{false};
    std::atomic<bool> validSetup{false};
    // Zero until a setup supplies a block size.
    std::atomic<Steinberg::int32> maxSamplesPerBlock{0};
    std::atomic<Steinberg::int32> samplesProcessed{0};
    long long clockSamples = 0; // an ownClock plug-in's clock; the audio thread's alone
    std::atomic<Steinberg::uint32> announcedLatency{0};

    // A plug-in that changes its own parameters: the change in force and the writes it was given.
    std::atomic<int> layoutChange{FixtureLayout::none};
    // Mutable so that const methods can lock it too. The vector below may move its elements as it
    // grows, so readers need the lock as much as writers do.
    mutable std::mutex writesLock;
    std::vector<FixtureLayout::Write> writes;
    std::atomic<Steinberg::int32> stateReads{0};
};
