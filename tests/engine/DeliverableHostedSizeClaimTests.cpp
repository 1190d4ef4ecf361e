// Each built deliverable, hosted as a host does, restores a state of its own whose hosted plug-in's
// state claims base-64 counts far beyond its characters: the deliverable answers at once, its
// hosted plug-in keeps its default state, the rest applies, and its next save is a valid state.
// The bundles carry the JUCE corrections that make it so.

#include "DeliverableBundles.h"
#include "engine/KorvaneProcessor.h"
#include "engine/PluginState.h"
#include "support/HostedStateClaims.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
/** The effect fixture's own state as the hosted state of a save holds it. */
juce::MemoryBlock hostedComponentBytes (const juce::String& hostedStateText)
{
    juce::MemoryBlock hosted;
    juce::MemoryBlock component;

    if (PluginState::decodeHostedState (hostedStateText, hosted))
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** A save hosting the effect fixture in this process, its first parameter moved when asked. */
PluginState savedWithEffect (bool moved)
{
    KorvaneProcessor source;
    juce::String error;
    EXPECT_TRUE (source.loadHostedPlugin (TestPlugins::describe ("KorvaneTestEffect"), error)) << error;

    if (moved)
    {
        source.pluginHost.instance->getParameters()[0]->setValue (0.9f);
        source.hostedParametersChanged();
    }

    source.setLockedParams ({1, 2});
    source.setIntensity (0.375f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    return *PluginState::readFrom (blob.getData(), (int) blob.getSize());
}

class DeliverableHostedSizeClaim
    : public ::testing::TestWithParam<std::tuple<DeliverableBundle, HostedStateClaims::Case>>
{
};

std::string nameOf (const ::testing::TestParamInfo<DeliverableHostedSizeClaim::ParamType>& info)
{
    return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name;
}
} // namespace

TEST_P (DeliverableHostedSizeClaim, HostedPluginKeepsItsDefaultStateAndTheRestApplies)
{
    juce::String error;
    auto instance = instantiateDeliverable (std::get<0> (GetParam()), error);
    ASSERT_NE (nullptr, instance) << error;

    const auto defaults = savedWithEffect (false);
    juce::MemoryBlock blob;
    savedWithEffect (true).writeTo (blob);
    const auto damaged = HostedStateClaims::withHostedXmlEdited (blob, std::get<1> (GetParam()).edit);
    ASSERT_FALSE (damaged.isEmpty());

    restoreComponentState (*instance, damaged);

    const auto saved = componentState (*instance);
    const auto after = PluginState::readFrom (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (after.has_value()) << "the saved state is no Korvane state";
    EXPECT_TRUE (after->hasPlugin);
    EXPECT_EQ (0.375f, after->intensity);
    EXPECT_EQ ((std::set<int>{1, 2}), after->lockedParams);

    const auto component = hostedComponentBytes (after->hostedState);
    ASSERT_FALSE (component.isEmpty());
    EXPECT_EQ (hostedComponentBytes (defaults.hostedState), component);
}

INSTANTIATE_TEST_SUITE_P (HostedSizeClaims, DeliverableHostedSizeClaim,
                          ::testing::Combine (::testing::ValuesIn (kDeliverableBundles),
                                              ::testing::ValuesIn (HostedStateClaims::kCases)),
                          nameOf);

TEST (DeliverableHostedState, AnUndamagedOneRestoresThePluginsOwnState)
{
    for (const auto& bundle : kDeliverableBundles)
    {
        SCOPED_TRACE (bundle.name);
        juce::String error;
        auto instance = instantiateDeliverable (bundle, error);
        ASSERT_NE (nullptr, instance) << error;

        const auto moved = savedWithEffect (true);
        juce::MemoryBlock blob;
        moved.writeTo (blob);
        restoreComponentState (*instance, blob);

        const auto saved = componentState (*instance);
        const auto after = PluginState::readFrom (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (hostedComponentBytes (moved.hostedState), hostedComponentBytes (after->hostedState));
        EXPECT_NE (hostedComponentBytes (savedWithEffect (false).hostedState),
                   hostedComponentBytes (after->hostedState));
    }
}
