/*
 * Runs the parameter list against a real hosted test instrument instead of hand-made rows. The
 * fixture loads the plug-in, builds the list while the host is paused and then applies the default
 * locks, so each test starts with those locks set. The tests compare rows, groups and locked
 * indices with the instance's own parameters, where the parameter index links the two sides.
 */
#include "ParamListTestSupport.h"

#include "engine/PluginHost.h"
#include "params/ParameterLockList.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
/** The list built from the test instrument the way the main window builds it after a load. */
class HostedInstrumentList : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the tests can use the
        // instance without checking it. The locks come last because they need the rows of the
        // build.
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
        ASSERT_NE (host.instance, nullptr);

        list.setSize (360, 500);
        rebuild();
        list.applyDefaultLocks();
    }

    void rebuild()
    {
        // The pause lasts until the end of this function and so covers the whole build.
        PluginHost::PausedSection section (host);
        list.buildFromPlugin (host.instance.get());
    }

    int indexOf (const juce::String& name) const
    {
        const auto& parameters = host.instance->getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getName (256) == name)
                return i;

        return -1;
    }

    const ParameterRowComponent* rowFor (const juce::String& name) const
    {
        for (auto* row : list.rows)
            if (row->name == name)
                return row;

        return nullptr;
    }

    // Declared before the list, so the list is destroyed while the plug-in instance still exists.
    PluginHost host;
    ParameterLockList list;
};

TEST_F (HostedInstrumentList, ListsEveryNamedParameterExceptMidiControllersUnderItsIndex)
{
    const auto& parameters = host.instance->getParameters();
    ASSERT_GT (list.rows.size(), 0);

    for (auto* row : list.rows)
    {
        ASSERT_TRUE (juce::isPositiveAndBelow (row->paramIndex, parameters.size()));
        EXPECT_EQ (parameters[row->paramIndex]->getName (256), row->name);
        EXPECT_TRUE (row->label.getText().startsWith (row->name));
    }

    for (const auto* name : {"Master Volume", "Filter Cutoff", "Resonance", "Osc 1 Level", "LFO Rate"})
        EXPECT_NE (rowFor (name), nullptr) << name;

    // Makes sure the instrument really has this parameter, so its missing row means that the list
    // left it out.
    const auto midiCc = indexOf ("MIDI CC 74");
    ASSERT_GE (midiCc, 0);
    EXPECT_EQ (rowFor ("MIDI CC 74"), nullptr);

    list.lockAll();
    EXPECT_EQ (list.getLockedIndices().count (midiCc), 0u);
}

TEST_F (HostedInstrumentList, EveryRowIsInExactlyOneGroup)
{
    // Counts how often each row occurs: as many entries as rows means none is missing, and a count
    // of 1 means none is in two groups.
    std::map<const ParameterRowComponent*, int> seen;

    for (const auto& group : list.content->groups)
    {
        EXPECT_FALSE (group.rows.empty()) << group.name;

        for (auto* row : group.rows)
            ++seen[row];
    }

    EXPECT_EQ ((int) seen.size(), list.rows.size());

    for (const auto& [row, count] : seen)
        EXPECT_EQ (count, 1) << row->name;
}

TEST_F (HostedInstrumentList, DefaultLocksHoldLevelControlsOnly)
{
    const auto locked = list.getLockedIndices();

    EXPECT_EQ (locked.count (indexOf ("Master Volume")), 1u);
    EXPECT_EQ (locked.count (indexOf ("Osc 1 Level")), 1u);
    EXPECT_EQ (locked.count (indexOf ("Filter Cutoff")), 0u);
    EXPECT_EQ (locked.count (indexOf ("LFO Rate")), 0u);
}

TEST_F (HostedInstrumentList, RefreshKeepsLocksByParameterIndex)
{
    // Replaces the default locks instead of adding to them, which is why two indices are expected
    // at the end.
    list.setLockedIndices ({indexOf ("Filter Cutoff"), indexOf ("Resonance")});
    const auto before = list.getLockedIndices();

    // A rebuild leaves all rows unlocked, so the caller has to save the indices beforehand and set
    // them again.
    rebuild();
    EXPECT_TRUE (list.getLockedIndices().empty());

    list.setLockedIndices (std::vector<int> (before.begin(), before.end()));
    EXPECT_EQ (list.getLockedIndices(), before);
    EXPECT_EQ (before.size(), 2u);
}

// The build in SetUp paused the host, and once that pause has ended the active instance must be
// the loaded one again.
TEST_F (HostedInstrumentList, AudioRunsAgainAfterTheBuild)
{
    EXPECT_EQ (host.activeInstance.load(), host.instance.get());
}
} // namespace
