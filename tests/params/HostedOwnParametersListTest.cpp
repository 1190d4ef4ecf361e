// The list and the mutation engine agree on what a hosted plug-in's parameters are Korvane's:
// what the list shows is what Lock All locks, and what Lock All leaves is nothing to move.

#include "engine/MutationEngine.h"
#include "engine/PluginHost.h"
#include "params/ParameterLockList.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
struct HostedListCase
{
    const char* name;
    const char* bundle;
    std::set<int> listed; // the plug-in's own indices
};

void PrintTo (const HostedListCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The instrument's "MIDI CC 74" (8) and "Osc CC" (22) are MIDI controllers' parameters. The
// effect's Drive Meter, Buffer Size, Sample Rate and Drive Peak (1, 3, 5, 6) are its own, and
// its parameter 2 has no name.
const HostedListCase kHostedListCases[] = {
    {"InstrumentWithMidiControllerParameters",
     "KorvaneTestInstrument",
     {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25}},
    {"EffectWithMetersSetUpValuesAndANamelessControl", "KorvaneTestMeters", {0, 4, 7}},
};

class HostedList : public ::testing::TestWithParam<HostedListCase>
{
protected:
    void SetUp() override
    {
        host.prepare (44100.0, 256);
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (TestPlugins::describe (GetParam().bundle), error)) << error;

        list.setSize (360, 500);
        PluginHost::PausedSection section (host);
        list.buildFromPlugin (host.instance.get());
    }

    std::set<int> listed() const
    {
        std::set<int> indices;

        for (auto* row : list.rows)
            indices.insert (row->paramIndex);

        return indices;
    }

    std::vector<float> values() const
    {
        std::vector<float> result;

        for (auto* parameter : host.instance->getParameters())
            result.push_back (parameter->getValue());

        return result;
    }

    PluginHost host;
    ParameterLockList list;
    MutationEngine engine;
};

TEST_P (HostedList, ListsWhatMutationMovesAndLockAllLeavesNothingToMove)
{
    EXPECT_EQ (GetParam().listed, listed());

    list.lockAll();
    EXPECT_EQ (GetParam().listed, list.getLockedIndices());

    engine.intensity = 1.0f;
    engine.lockedParams = list.getLockedIndices();
    const auto before = values();

    EXPECT_EQ (0, engine.mutate (host.instance.get()));
    EXPECT_EQ (0, engine.mutateFiltered (host.instance.get(), {"drive", "osc", "midi", "cc", "size", "rate"}));
    EXPECT_EQ (before, values());

    list.unlockAll();
    EXPECT_TRUE (list.getLockedIndices().empty());
}

INSTANTIATE_TEST_SUITE_P (LockList, HostedList, ::testing::ValuesIn (kHostedListCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
