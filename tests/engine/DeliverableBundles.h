#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The VST3 bundles this build delivers, as a host finds them. */
struct DeliverableBundle
{
    const char* name;
    const char* path;
};

inline const DeliverableBundle kDeliverableBundles[] = {{"KorvaneInst", KORVANE_INST_VST3},
                                                        {"KorvaneFX", KORVANE_FX_VST3}};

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
