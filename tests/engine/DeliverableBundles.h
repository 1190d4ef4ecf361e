#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <memory>
#include <string>

/** The VST3 bundles this build delivers, as a host finds them. */
struct DeliverableBundle
{
    const char* name;
    const char* path;
};

inline const DeliverableBundle kDeliverableBundles[] = {{"KorvaneInst", KORVANE_INST_VST3},
                                                        {"KorvaneFX", KORVANE_FX_VST3}};

/** Holds one reference to a VST3 object, for a test that hosts a bundle through its VST3
    interfaces as a host does. */
template <typename Interface>
class Held
{
public:
    Held() = default;
    Held (const Held&) = delete;
    Held& operator= (const Held&) = delete;
    ~Held() { reset(); }

    void reset()
    {
        if (object != nullptr)
            object->release();

        object = nullptr;
    }

    /** Takes the object a query or a factory hands out, with the reference it carries. */
    void** receive()
    {
        reset();
        return reinterpret_cast<void**> (&object);
    }

    Interface* operator->() const { return object; }
    Interface* get() const { return object; }

private:
    Interface* object = nullptr;
};

/** A bundle's component and its edit controller, made from the module's factory, initialised with
    the host's context and connected to each other, as a host pairs them. */
struct ComponentAndController
{
    Held<Steinberg::Vst::IComponent> component;
    Held<Steinberg::Vst::IEditController> controller;
    Held<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;

    /** Empty when all went well, else what failed. */
    std::string create (Steinberg::IPluginFactory& factory, Steinberg::FUnknown* hostContext)
    {
        using namespace Steinberg;

        for (int32 i = 0; i < factory.countClasses(); ++i)
        {
            PClassInfo info{};

            if (factory.getClassInfo (i, &info) == kResultOk &&
                std::strcmp (info.category, kVstAudioEffectClass) == 0 &&
                factory.createInstance (info.cid, Vst::IComponent_iid, component.receive()) != kResultOk)
                return "no component";
        }

        if (component.get() == nullptr || component->initialize (hostContext) != kResultOk)
            return "no initialised component";

        TUID controllerClass{};

        if (component->getControllerClassId (controllerClass) != kResultTrue ||
            factory.createInstance (controllerClass, Vst::IEditController_iid, controller.receive()) != kResultOk ||
            controller->initialize (hostContext) != kResultOk)
            return "no initialised controller";

        if (component->queryInterface (Vst::IConnectionPoint_iid, componentPoint.receive()) != kResultOk ||
            controller->queryInterface (Vst::IConnectionPoint_iid, controllerPoint.receive()) != kResultOk)
            return "no connection points";

        controllerPoint->connect (componentPoint.get());
        componentPoint->connect (controllerPoint.get());
        return {};
    }

    /** Disconnects and terminates both, and lets them go. */
    void release()
    {
        if (componentPoint.get() != nullptr && controllerPoint.get() != nullptr)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }

        componentPoint.reset();
        controllerPoint.reset();

        if (controller.get() != nullptr)
            controller->terminate();

        if (component.get() != nullptr)
            component->terminate();

        controller.reset();
        component.reset();
    }
};

/** Loads the bundle's one plug-in through JUCE's VST3 hosting, as a host does; nullptr with the
    reason in `error` when the bundle does not hold exactly one loadable plug-in. */
inline std::unique_ptr<juce::AudioPluginInstance> instantiateDeliverable (const DeliverableBundle& bundle,
                                                                          juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.path);

    if (types.size() != 1)
    {
        error = juce::String (types.size()) + " plug-ins found in " + bundle.path;
        return nullptr;
    }

    return format.createInstanceFromDescription (*types.getFirst(), 48000.0, 256, error);
}

/** The state JUCE's VST3 host keeps for the instance: the component's own bytes, trailer and all. */
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock component;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** Hands the bytes to the component's setState as a host restoring a project does. */
inline void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}
