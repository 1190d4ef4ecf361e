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
