// The hosted effect changes its own parameter list while it runs: on a command it renames "Drive"
// to a name the mutate die leaves alone, makes "Cutoff" read-only, hides "Sustain" or removes
// "Tone", each followed by the restart a plug-in sends for it, and it records every write it is
// given with what it declared for that parameter at that moment. Built into both editions' window
// tests.

#include "FixtureClass.h"
#include "HostedWindowTestSupport.h"
#include "edition/Edition.h"

#include <map>

namespace
{
// The plug-in's parameter IDs are also the hosted instance's parameter indices: JUCE fixes them
// when it makes the instance.
using FixtureLayout::cutoff;
using FixtureLayout::decay;
using FixtureLayout::drive;
using FixtureLayout::layout;
using FixtureLayout::sustain;
using FixtureLayout::tone;

struct LayoutChange
{
    const char* name;
    FixtureLayout::Change change;
    std::map<int, juce::String> rowsAfter;
    std::set<int> rolledAfter; // what the mutate die moves afterwards, with Decay locked
    int undoWrites;            // what undoing a roll made before the change writes back
};

void PrintTo (const LayoutChange& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Named after the edition, so that the two programs' tests keep apart in CTest.
#define ChangingParameters JUCE_JOIN_MACRO (KORVANE_EDITION_SUITE, ChangingParameters)

class ChangingParameters : public HostedWindowTest, public ::testing::WithParamInterface<LayoutChange>
{
protected:
    void SetUp() override
    {
        HostedWindowTest::SetUp();
        openWindow();

        // Entered in the library as the kind this edition hosts, so that its browser offers it.
        auto description = TestPlugins::describe ("KorvaneTestChangingParameters");
        description.isInstrument = Edition::current().hostsInstruments;
        addToLibrary (description);
        chooseInBrowser (description);
        ASSERT_NE (instance(), nullptr);
        ASSERT_EQ (instance()->getParameters().size(), 6);

        // The largest moves, so that every roll moves each parameter it may move.
        access().intensityDragger().setValue (100.0, juce::sendNotification);
    }

    juce::AudioPluginInstance* instance() { return processor.pluginHost.instance.get(); }

    /** Has the plug-in make the change, as its own editor would. */
    void command (int change)
    {
        instance()->getParameters()[layout]->setValue ((float) change / FixtureLayout::lastChange);
    }

    std::map<int, juce::String> rows()
    {
        std::map<int, juce::String> listed;

        for (auto* row : access().parameterList().rows)
            listed[row->paramIndex] = row->name;

        return listed;
    }

    void lockRow (int index)
    {
        for (auto* row : access().parameterList().rows)
            if (row->paramIndex == index)
                click (row->lockButton);
    }

    /** The writes the plug-in was given since the last call. */
    std::vector<TestPlugins::ParameterWrite> newWrites()
    {
        const auto report = TestPlugins::layoutReport (*instance());
        EXPECT_TRUE (report.has_value());

        if (!report.has_value())
            return {};

        const std::vector<TestPlugins::ParameterWrite> fresh (report->writes.begin() + (long) seen,
                                                              report->writes.end());
        seen = report->writes.size();
        return fresh;
    }

    /** Fails the test for every write the plug-in did not let a host make when it was given. */
    void expectOnlyWritable (const std::vector<TestPlugins::ParameterWrite>& writes, const char* what)
    {
        for (const auto& write : writes)
            EXPECT_TRUE (TestPlugins::hostMayWrite (write.flags))
                << what << " wrote parameter " << write.id << " declared with flags " << write.flags;
    }

    static std::set<int> idsOf (const std::vector<TestPlugins::ParameterWrite>& writes)
    {
        std::set<int> ids;

        for (const auto& write : writes)
            ids.insert (write.id);

        return ids;
    }

    void rollEveryGroupDie()
    {
        std::vector<RollingDie*> dice;

        if (auto* content = access().parameterList().content.get())
            for (const auto& group : content->groups)
                if (!group.keywords.isEmpty() && group.header != nullptr)
                    dice.push_back (&group.header->dice);

        for (auto* die : dice)
            pressOnDie (*die);
    }

    size_t seen = 0;
};

TEST_P (ChangingParameters, DiceUndoAndRedoWriteOnlyWhatMayMoveNow)
{
    const auto& expected = GetParam();
    lockRow (decay);
    ASSERT_EQ (std::set<int>{decay}, access().parameterList().getLockedIndices());

    // Undo history from before the change, holding the parameter about to change.
    rollMutateDie();
    newWrites();

    command (expected.change);
    ASSERT_EQ (expected.change, TestPlugins::layoutReport (*instance())->change);

    // Before the window has heard of the change: the die already goes by it.
    rollMutateDie();
    auto rolled = newWrites();
    expectOnlyWritable (rolled, "the die right after the change");
    EXPECT_EQ (expected.rolledAfter, idsOf (rolled));

    deliverPostedMessages();
    EXPECT_EQ (expected.rowsAfter, rows());
    EXPECT_EQ (std::set<int>{decay}, access().parameterList().getLockedIndices()) << "the lock stays on Decay";

    click (access().undoButton());
    click (access().undoButton());
    expectOnlyWritable (newWrites(), "undo");
    click (access().redoButton());
    expectOnlyWritable (newWrites(), "redo");
    rollEveryGroupDie();
    expectOnlyWritable (newWrites(), "the group dice");

    rollMutateDie();
    rolled = newWrites();
    expectOnlyWritable (rolled, "the die");
    EXPECT_EQ (expected.rolledAfter, idsOf (rolled)) << "each row writes its own parameter";

    // The project saved and restored: a fresh instance takes the state and makes the change again.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    deliverPostedMessages();
    ASSERT_NE (instance(), nullptr);
    seen = 0;
    ASSERT_EQ (expected.change, TestPlugins::layoutReport (*instance())->change);
    expectOnlyWritable (newWrites(), "the restore");

    EXPECT_EQ (expected.rowsAfter, rows());
    EXPECT_EQ (std::set<int>{decay}, access().parameterList().getLockedIndices());

    rollMutateDie();
    rolled = newWrites();
    expectOnlyWritable (rolled, "the die after the restore");
    EXPECT_EQ (expected.rolledAfter, idsOf (rolled));
    click (access().undoButton());
    expectOnlyWritable (newWrites(), "undo after the restore");
}

TEST_P (ChangingParameters, UndoLeavesOutWhatMayNoLongerMove)
{
    rollMutateDie();
    command (GetParam().change);

    // The window closed or not: the engine goes by what the plug-in declares now.
    auto& engine = processor.mutationEngine;
    EXPECT_EQ (GetParam().undoWrites, engine.undo (instance()));
    EXPECT_EQ (GetParam().undoWrites, engine.redo (instance()));
    expectOnlyWritable (newWrites(), "undo and redo");
}

INSTANTIATE_TEST_SUITE_P (
    KORVANE_EDITION_SUITE, ChangingParameters,
    ::testing::Values (
        LayoutChange{
            "RenameToAnExcludedName",
            FixtureLayout::rename,
            {{drive, "Master Volume"}, {tone, "Tone"}, {cutoff, "Cutoff"}, {sustain, "Sustain"}, {decay, "Decay"}},
            {tone, cutoff, sustain},
            5},
        LayoutChange{"ReadOnly",
                     FixtureLayout::readOnly,
                     {{drive, "Drive"}, {tone, "Tone"}, {sustain, "Sustain"}, {decay, "Decay"}},
                     {drive, tone, sustain},
                     4},
        LayoutChange{"Hidden",
                     FixtureLayout::hide,
                     {{drive, "Drive"}, {tone, "Tone"}, {cutoff, "Cutoff"}, {decay, "Decay"}},
                     {drive, tone, cutoff},
                     4},
        LayoutChange{"Removed",
                     FixtureLayout::remove,
                     {{drive, "Drive"}, {cutoff, "Cutoff"}, {sustain, "Sustain"}, {decay, "Decay"}},
                     {drive, cutoff, sustain},
                     4}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
