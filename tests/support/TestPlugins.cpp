#include "support/TestPlugins.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace TestPlugins
{
juce::PluginDescription describe (const juce::String& bundleName, int index)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TestPaths::bundle (bundleName).getFullPathName());

    if (!juce::isPositiveAndBelow (index, types.size()))
    {
        ADD_FAILURE() << "no plug-in type " << index << " in " << bundleName;
        return {};
    }

    return *types[index];
}

std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instrument)
{
    juce::MemoryBlock block;
    instrument.getStateInformation (block);
    auto hosted = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* component = hosted != nullptr ? hosted->getChildByName (kComponentStateTag) : nullptr;

    juce::MemoryBlock own;

    if (component == nullptr || !own.fromBase64Encoding (component->getAllSubText()))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
}

ScopedEnvironment::ScopedEnvironment (const char* variable, const juce::String& value)
    : name (variable)
{
    setenv (name, value.toRawUTF8(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    unsetenv (name);
}
} // namespace TestPlugins
