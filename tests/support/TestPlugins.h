#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Descriptions of the test plug-in bundles, as JUCE's VST3 format reports them in-process. */
namespace TestPlugins
{
/** The index-th plug-in type in the named test bundle; fails the calling test when absent. */
juce::PluginDescription describe (const juce::String& bundleName, int index = 0);

/** Sets the named environment variable for the lifetime of the object. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::String& value);
    ~ScopedEnvironment();

private:
    const char* name;
};
} // namespace TestPlugins
