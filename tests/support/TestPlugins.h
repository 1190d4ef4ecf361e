#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/** Descriptions of the test plug-in bundles, as JUCE's VST3 format reports them in-process. */
namespace TestPlugins
{
/** The index-th plug-in type in the named test bundle; fails the calling test when absent. */
juce::PluginDescription describe (const juce::String& bundleName, int index = 0);

/** The tag of the part of JUCE's VST3 state that holds the plug-in's own state. */
inline constexpr const char* kComponentStateTag = "IComponent";

/** The JUCE-built test instrument's own state element (its parameter values, its "note" text and
    its counts of blocks and notes), read out of the state JUCE's VST3 host hands out for it; null
    when it cannot be read. */
std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instrument);

/** What a raw test plug-in that checks its host's calls (KorvaneTestStrict) reports in its
    state: the faults its module has counted since it was loaded (a set-up without a rate or
    with blocks of fewer than 2 samples, a process call while inactive, ...), and whether this
    instance is active and how many samples it has processed. */
struct HostCallReport
{
    int faults = 0;
    bool active = false;
    int samples = 0;
};

/** Read out of the state JUCE's VST3 host hands out for the plug-in; empty when it has none. */
std::optional<HostCallReport> hostCallReport (juce::AudioPluginInstance& plugin);

/** A write that the test plug-in changing its own parameters (KorvaneTestChangingParameters) was
    given from the controller's side, with the VST3 flags it declared for that parameter ID at that
    moment, or notDeclared when it declared none. */
struct ParameterWrite
{
    int id = 0;
    int flags = 0;
};

inline constexpr int notDeclared = -1;

/** Whether a parameter declared with these flags at a write may be written by a host: it can be
    automated and is neither read-only nor hidden. */
bool hostMayWrite (int flags);

/** That plug-in's change in force (its FixtureLayout::Change) and the writes it was given, read
    out of its state; empty when it cannot be read. */
struct LayoutReport
{
    int change = 0;
    std::vector<ParameterWrite> writes;
};

std::optional<LayoutReport> layoutReport (juce::AudioPluginInstance& plugin);

/** How many times a raw test plug-in whose state takes a while (KorvaneTestSlowState) had been
    asked for its state, for the component and the controller both, when it gave this one; read
    out of a state JUCE's VST3 host handed out for it. Empty when the state holds no such count. */
std::optional<int> stateReads (const juce::MemoryBlock& hostState);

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
