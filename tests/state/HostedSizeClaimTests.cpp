// The hosted plug-in's state inside a blob is JUCE's VST3 host state: the component's and the
// controller's states as base-64 text "<byte count>.<characters>". A count far beyond what its
// characters carry made JUCE allocate and zero gigabytes for a state of two kilobytes. Such a
// state is unreadable: the hosted plug-in keeps its default state and the rest of the blob applies.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "support/HostedStateClaims.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <functional>

using namespace StateTestSupport;

namespace
{
constexpr float kSavedDrive = 0.9f;

/** The effect fixture, whose component is its own controller: JUCE's host saves both parts. */
juce::PluginDescription effectDescription()
{
    return TestPlugins::describe ("KorvaneTestEffect");
}

float driveOf (KorvaneProcessor& processor)
{
    return processor.pluginHost.instance->getParameters()[0]->getValue();
}

/** A save of the effect with its first parameter moved, two locks and a colour. */
juce::MemoryBlock savedEffectBlob()
{
    KorvaneProcessor source;
    EXPECT_TRUE (loadAndRecord (source, effectDescription()));
    source.pluginHost.instance->getParameters()[0]->setValue (kSavedDrive);
    source.hostedParametersChanged();
    source.setLockedParams ({1, 2});
    source.setColour (0x11223344);
    return save (source);
}

class HostedSizeClaim : public ::testing::TestWithParam<HostedStateClaims::Case>
{
};

std::string nameOf (const ::testing::TestParamInfo<HostedStateClaims::Case>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostedSizeClaim, PluginKeepsItsDefaultStateAndTheRestApplies)
{
    const auto blob = HostedStateClaims::withHostedXmlEdited (savedEffectBlob(), GetParam().edit);
    ASSERT_FALSE (blob.isEmpty());

    KorvaneProcessor restored;
    ASSERT_TRUE (loadAndRecord (restored, effectDescription()));
    const auto defaultDrive = driveOf (restored);
    ASSERT_NE (kSavedDrive, defaultDrive);

    restore (restored, blob);

    ASSERT_NE (nullptr, restored.pluginHost.instance);
    EXPECT_EQ (defaultDrive, driveOf (restored));
    EXPECT_EQ ((std::set<int>{1, 2}), restored.mutationEngine.lockedParams);
    EXPECT_EQ (0x11223344, restored.getColour());

    // The next save is a valid state naming the plug-in, with the plug-in's state as it is now.
    const auto next = save (restored);
    const auto read = PluginState::readFrom (next.getData(), (int) next.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_TRUE (read->hasPlugin);
    EXPECT_TRUE (read->hostedState.isNotEmpty());
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, HostedSizeClaim, ::testing::ValuesIn (HostedStateClaims::kCases),
                          nameOf);

TEST (KORVANE_EDITION_SUITE, AnUndamagedHostedStateStillRestores)
{
    KorvaneProcessor restored;
    restore (restored, savedEffectBlob());

    ASSERT_NE (nullptr, restored.pluginHost.instance);
    EXPECT_EQ (kSavedDrive, driveOf (restored));
}
