/*
 * Drives the mutate die, Undo and Redo of a window that hosts the test instrument, and checks what
 * the user sees against what the mutation engine holds. The fixture loads the instrument through
 * the browser. The parameterised test then plays a string of clicks and compares the status line,
 * the buttons and the engine's two stacks. Two further tests compare parameter values: one walks
 * back and forth through the whole history, the other mutates with locks set. The intensity is
 * raised before the first roll, because the value checks rely on a roll that moves something.
 */
#include "HostedWindowTestSupport.h"

namespace
{
/** The hosted instrument loaded through the browser, then a sequence of clicks on the mutate
    die ('M'), Undo ('U') and Redo ('R'). */
class MutationActions : public HostedWindowTest
{
protected:
    // The library entry has to exist before the browser is asked for the instrument. The closing
    // assertion is fatal, so googletest skips the test body when nothing was loaded, and the tests
    // can use the instance without checking it again.
    void SetUp() override
    {
        HostedWindowTest::SetUp();
        openWindow();
        const auto instrument = TestPlugins::describe ("KorvaneTestInstrument");
        addToLibrary (instrument);
        chooseInBrowser (instrument);
        ASSERT_NE (processor.pluginHost.instance, nullptr);
    }

    // Replays the letters in order, one click each. A letter other than M, U or R is passed over
    // without an error, so a typing mistake in a sequence shows up only as an unexpected status or
    // depth.
    void play (const std::string& clicks)
    {
        for (auto c : clicks)
        {
            if (c == 'M')
                rollMutateDie();
            else if (c == 'U')
                click (access().undoButton());
            else if (c == 'R')
                click (access().redoButton());
        }
    }

    // Reads the normalised values through the engine's own snapshot of the hosted instance. Two
    // calls list the parameters in the same order as long as the instance stays, so whole vectors
    // can be compared.
    std::vector<float> values()
    {
        std::vector<float> result;

        for (const auto& entry : processor.mutationEngine.takeSnapshot (processor.pluginHost.instance.get()))
            result.push_back (entry.normalisedValue);

        return result;
    }
};

struct ClickSequence
{
    const char* name;
    bool lockEverything;
    const char* clicks;
    const char* expectedStatus; // "Mutated *" for any count
    // Each depth is checked in three places: the number on the button, whether the button is
    // enabled, and the size of the engine's stack.
    int undoDepth;
    int redoDepth;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClickSequence. Without it a failing case would be printed as raw bytes.
void PrintTo (const ClickSequence& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class MutationSequence : public MutationActions, public ::testing::WithParamInterface<ClickSequence>
{
};
} // namespace

TEST_P (MutationSequence, ReportsAndOffersTheStepsLeft)
{
    const auto& param = GetParam();

    if (param.lockEverything)
        access().parameterList().lockAll();

    // A high intensity, so that every mutation moves something.
    access().intensityDragger().setValue (50.0, juce::sendNotification);
    play (param.clicks);

    const juce::String expected (param.expectedStatus);

    // The number of parameters a roll moves varies, so a trailing star asks for the shape of the
    // text only. "Mutated *" becomes the prefix "Mutated ", and from "Mutated 7 parameters" the 7
    // is read and must be above zero.
    if (expected.endsWith ("*"))
    {
        EXPECT_TRUE (status().startsWith (expected.dropLastCharacters (1))) << status();
        EXPECT_TRUE (status().endsWith (" parameters")) << status();
        EXPECT_GT (status().fromFirstOccurrenceOf ("Mutated ", false, false).getIntValue(), 0) << status();
    }
    else
    {
        EXPECT_EQ (expected, status());
    }

    EXPECT_EQ (param.undoDepth, access().undoButton().depth);
    EXPECT_EQ (param.redoDepth, access().redoButton().depth);
    // A button must be enabled exactly when it has a step to offer, so the expected state follows
    // from the depth.
    EXPECT_EQ (param.undoDepth > 0, access().undoButton().isEnabled());
    EXPECT_EQ (param.redoDepth > 0, access().redoButton().isEnabled());
    // The engine's stacks are compared as well, so a button that shows the right number over a
    // different history still fails.
    EXPECT_EQ ((size_t) param.undoDepth, processor.mutationEngine.undoStack.size());
    EXPECT_EQ ((size_t) param.redoDepth, processor.mutationEngine.redoStack.size());
}

// The history holds five steps, so six mutations leave a depth of 5. The number in the status
// counts what is left in the direction just clicked: MMUUR undoes two and redoes one, which leaves
// one undo and one redo and reads "Redo applied (1 remaining)". A new mutation empties the redo
// side, as MMUM shows.
INSTANTIATE_TEST_SUITE_P (
    MutationActions, MutationSequence,
    ::testing::Values (
        ClickSequence{"UndoAndRedoWithNothingToDoChangeNothing", false, "UR", "Loaded: KorvaneTestInstrument", 0, 0},
        ClickSequence{"OneMutation", false, "M", "Mutated *", 1, 0},
        ClickSequence{"SixMutationsKeepFiveSteps", false, "MMMMMM", "Mutated *", 5, 0},
        ClickSequence{"FiveUndosEmptyTheHistory", false, "MMMMMMUUUUU", "Undo applied (0 remaining)", 0, 5},
        ClickSequence{"ASixthUndoDoesNothing", false, "MMMMMMUUUUUU", "Undo applied (0 remaining)", 0, 5},
        ClickSequence{"UndoOffersRedo", false, "MMU", "Undo applied (1 remaining)", 1, 1},
        ClickSequence{"RedoAfterTwoUndos", false, "MMUUR", "Redo applied (1 remaining)", 1, 1},
        ClickSequence{"UndoThenRedoToNothingRemaining", false, "MUR", "Redo applied (0 remaining)", 1, 0},
        ClickSequence{"NewMutationAfterAnUndoDropsRedo", false, "MMUM", "Mutated *", 2, 0}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MutationActions, UndoRestoresTheValuesBeforeEachMutation)
{
    access().intensityDragger().setValue (50.0, juce::sendNotification);
    std::vector<std::vector<float>> before;

    for (int i = 0; i < 6; ++i)
    {
        // Recorded before the roll, so before[i] holds the values that mutation number i + 1
        // started from.
        before.push_back (values());
        rollMutateDie();
    }

    const auto mutated = values();
    EXPECT_NE (before.back(), mutated);

    // Five steps back reach the values from before the second mutation; the first is forgotten.
    for (int i = 5; i >= 1; --i)
    {
        click (access().undoButton());
        EXPECT_EQ (before[(size_t) i], values()) << "undo to before mutation " << i + 1;
    }

    for (int i = 0; i < 5; ++i)
        click (access().redoButton());

    // Five redos must end at the values after the sixth mutation, exactly and not merely closely.
    EXPECT_EQ (mutated, values());
}

TEST_F (MutationActions, LockedParametersKeepTheirValues)
{
    access().intensityDragger().setValue (100.0, juce::sendNotification);
    auto& list = access().parameterList();
    // Locks are given by parameter index, and the snapshot is read at the same indices below. The
    // parameters left free must account for the difference in the last check.
    list.setLockedIndices ({1, 2});
    const auto before = values();

    rollMutateDie();

    EXPECT_EQ ((std::set<int>{1, 2}), processor.mutationEngine.lockedParams);
    const auto after = values();
    EXPECT_EQ (before[1], after[1]);
    EXPECT_EQ (before[2], after[2]);
    EXPECT_NE (before, after);
}
