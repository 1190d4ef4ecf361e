#include "support/TestPlugins.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

namespace
{
/** The plug-in's own state inside a state JUCE's VST3 host handed out for it. */
std::optional<juce::MemoryBlock> componentState (const juce::MemoryBlock& block)
{
    auto hosted = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* component = hosted != nullptr ? hosted->getChildByName (kComponentStateTag) : nullptr;

    juce::MemoryBlock own;

    if (component == nullptr || !own.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;

    return own;
}

std::optional<juce::MemoryBlock> componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return componentState (block);
}

/** What a raw fixture's own state holds after its parameter values: the state is "KVTF", the
    parameter count and the values as doubles, then whatever the fixture reports. Empty when the
    state is no raw fixture's. */
std::optional<juce::MemoryBlock> rawFixtureTrailer (const std::optional<juce::MemoryBlock>& own)
{
    if (!own)
        return std::nullopt;

    juce::MemoryInputStream in (*own, false);
    char magic[4] = {};

    if (in.read (magic, 4) != 4 || std::memcmp (magic, "KVTF", 4) != 0)
        return std::nullopt;

    const auto count = in.readInt();

    if (count < 0 || !in.setPosition (in.getPosition() + (juce::int64) count * 8))
        return std::nullopt;

    juce::MemoryBlock trailer;
    in.readIntoMemoryBlock (trailer);
    return trailer;
}
} // namespace

std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instrument)
{
    const auto own = componentState (instrument);
    return own ? juce::AudioProcessor::getXmlFromBinary (own->getData(), (int) own->getSize()) : nullptr;
}

std::optional<HostCallReport> hostCallReport (juce::AudioPluginInstance& plugin)
{
    // The fault count, the active flag and the samples processed, each a 32-bit integer.
    const auto trailer = rawFixtureTrailer (componentState (plugin));

    if (!trailer || trailer->getSize() < 12)
        return std::nullopt;

    juce::MemoryInputStream in (*trailer, false);
    HostCallReport report;
    report.faults = in.readInt();
    report.active = in.readInt() != 0;
    report.samples = in.readInt();
    return report;
}

bool hostMayWrite (int flags)
{
    // Steinberg::Vst::ParameterInfo's kCanAutomate, kIsReadOnly and kIsHidden.
    constexpr int canAutomate = 1 << 0, readOnly = 1 << 1, hidden = 1 << 4;
    return flags != notDeclared && (flags & canAutomate) != 0 && (flags & (readOnly | hidden)) == 0;
}

std::optional<LayoutReport> layoutReport (juce::AudioPluginInstance& plugin)
{
    // The change, the number of writes and each write's parameter ID and flags, all 32-bit
    // integers.
    const auto trailer = rawFixtureTrailer (componentState (plugin));

    if (!trailer || trailer->getSize() < 8)
        return std::nullopt;

    juce::MemoryInputStream in (*trailer, false);

    LayoutReport report;
    report.change = in.readInt();
    const auto numWrites = in.readInt();

    if (numWrites < 0 || in.getNumBytesRemaining() < (juce::int64) numWrites * 8)
        return std::nullopt;

    for (int i = 0; i < numWrites; ++i)
    {
        ParameterWrite write;
        write.id = in.readInt();
        write.flags = in.readInt();
        report.writes.push_back (write);
    }

    return report;
}

std::optional<int> stateReads (const juce::MemoryBlock& hostState)
{
    // The count of reads as a 32-bit integer, and nothing after it.
    const auto trailer = rawFixtureTrailer (componentState (hostState));

    if (!trailer || trailer->getSize() != 4)
        return std::nullopt;

    return juce::MemoryInputStream (*trailer, false).readInt();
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
