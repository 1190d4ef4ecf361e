/*
 * Checks which parameters a mutation may move, how far it moves them, and what undo and redo bring
 * back. The first fixture rolls on a hosted instrument loaded through PluginHost, the second on a
 * hosted effect that counts forbidden writes, and the last tests on an in-process plug-in that
 * counts how often it is asked for names and flags. Tests read every parameter before and after a
 * roll and compare by index, so the parameter order ties the values, the locks and the index
 * tables together. They also set the engine's intensity, locks and random seed and read its two
 * history stacks directly. A host has to be prepared and loaded before its instance is handed to
 * the engine.
 */
#include "engine/MutationEngine.h"
#include "engine/PluginHost.h"
#include "support/PlainProcessor.h"
#include "support/TestPlugins.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
/** The engine working on the hosted test instrument, whose parameter names cover the
    exclusion list and the group keywords. */
class MutationEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.prepare (44100.0, 256);
        juce::String error;
        // A fatal failure here returns from SetUp, and GoogleTest then skips the test body, so no
        // test runs with a null plugin.
        ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestInstrument"), error)) << error;
        plugin = host.instance.get();
    }

    // Compares whole names, case included, and returns the first match, so "Resonance" does not
    // find "Filter Resonance".
    int indexOf (const juce::String& name) const
    {
        const auto& params = plugin->getParameters();
        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getName (256) == name)
                return i;

        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and a result still has to follow.
        ADD_FAILURE() << "no parameter " << name;
        return -1;
    }

    juce::AudioProcessorParameter& param (const juce::String& name) const
    {
        return *plugin->getParameters()[indexOf (name)];
    }

    // The values stand in the order of getParameters(), so an index from indexOf() is valid in the
    // result too.
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* p : plugin->getParameters())
            result.push_back (p->getValue());
        return result;
    }

    // Writes the parameters directly, locked and excluded ones included, and pushes no snapshot,
    // so a test can set its starting point without touching the history.
    void setAll (float value)
    {
        for (auto* p : plugin->getParameters())
            p->setValue (value);
    }

    PluginHost host;
    // Borrowed from the host's instance, which owns the processor; it has to be fetched again if
    // the host replaces that instance.
    juce::AudioProcessor* plugin = nullptr;
    MutationEngine engine;
};

// The names that must stay free matter as much as the excluded ones: "Osc CC" and "Accent" both
// contain "cc" and are not excluded, while "MIDI CC 74" is. An empty name is not excluded either.
TEST (MutationEngineNames, ExclusionListMatchesLowerCasedSubstrings)
{
    const std::pair<const char*, bool> cases[] = {
        {"Master Volume", true}, {"Remix Amount", true}, {"Enabled", true},
        {"MIDI CC 74", true},    {"Power Drive", true},  {"Output Gain", true},
        {"Dry/Wet", true},       {"Dry Wet", true},      {"Bypass FX", true},
        {"On/Off", true},        {"Mute", true},         {"Osc 1 Level", true},
        {"Osc CC", false},       {"Accent", false},      {"Filter Cutoff", false},
        {"Resonance", false},    {"LFO Rate", false},    {"", false},
    };

    for (const auto& [name, excluded] : cases)
        EXPECT_EQ (MutationEngine::isNameExcluded (juce::String (name).toLowerCase()), excluded) << name;

    EXPECT_FALSE (MutationEngine::isNameExcluded ("Master Volume")) << "the caller lower-cases";
}

// A null processor counts as nothing moved and leaves no snapshot behind, so the history never
// gains an entry that belongs to no plug-in.
TEST_F (MutationEngineTest, NullOrEmptyProcessorChangesNothing)
{
    EXPECT_EQ (engine.mutate (nullptr), 0);
    EXPECT_EQ (engine.mutateFiltered (nullptr, {"filter"}), 0);
    engine.undo (nullptr);
    engine.redo (nullptr);
    EXPECT_TRUE (engine.undoStack.empty());
    EXPECT_TRUE (engine.redoStack.empty());
}

TEST_F (MutationEngineTest, MutateMovesOnlyUnlockedNonExcludedParametersWithinTheIntensity)
{
    // From 0.5 with an intensity of 0.1, a continuous parameter can only reach 0.4 to 0.6.
    // Clamping at 0 or 1 plays no part, and the distance check below measures the move itself.
    setAll (0.5f);
    engine.intensity = 0.1f;
    // Locks are held by parameter index, not by name.
    engine.lockedParams = {indexOf ("Filter Cutoff")};

    const auto before = values();
    const int count = engine.mutate (plugin);
    const auto after = values();

    int expected = 0;
    const auto& params = plugin->getParameters();

    for (int i = 0; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (256);
        // The same three conditions the engine has to apply: not locked, movable, and not on the
        // exclusion list. "Osc CC" passes the name list, so it is isMovable() that has to keep it
        // still.
        const bool eligible = i != indexOf ("Filter Cutoff") && MutationEngine::isMovable (*params[i]) &&
                              !MutationEngine::isNameExcluded (name.toLowerCase());
        expected += eligible ? 1 : 0;

        if (!eligible)
        {
            EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << name;
        }
        else if (!params[i]->isDiscrete())
        {
            // Only continuous parameters are held to the distance, since a discrete one may be
            // rounded to a step that lies further away than the intensity. The small extra allows
            // for float rounding.
            EXPECT_LE (std::abs (after[(size_t) i] - before[(size_t) i]), 0.1f + 1.0e-5f) << name;
        }
    }

    EXPECT_EQ (count, expected);
    EXPECT_EQ (engine.undoStack.size(), 1u);

    // The parameter list shows no row for a MIDI controller's parameter, so none could be locked.
    EXPECT_EQ (after[(size_t) indexOf ("Osc CC")], before[(size_t) indexOf ("Osc CC")]);
}

// The first roll and its undo leave the undo stack at 0 and the redo stack at 1. The roll with
// everything locked then moves nothing, yet takes them to 1 and 0: a roll starts a new branch of
// history whatever it moved.
TEST_F (MutationEngineTest, EverythingLockedStillPushesASnapshotAndClearsRedo)
{
    engine.mutate (plugin);
    engine.undo (plugin);
    ASSERT_EQ (engine.redoStack.size(), 1u);

    for (int i = 0; i < plugin->getParameters().size(); ++i)
        engine.lockedParams.insert (i);

    EXPECT_EQ (engine.mutate (plugin), 0);
    EXPECT_EQ (engine.undoStack.size(), 1u);
    EXPECT_TRUE (engine.redoStack.empty());
}

// The returned count says how many parameters were eligible, not how many ended up with another
// value, so it stays above 0 even when no value changes.
TEST_F (MutationEngineTest, IntensityZeroKeepsValuesButCountsEveryEligibleParameter)
{
    engine.intensity = 0.0f;
    const auto before = values();
    const int count = engine.mutate (plugin);

    EXPECT_GT (count, 0);
    const auto after = values();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i], before[i], 1.0e-6f);
}

TEST_F (MutationEngineTest, IntensityOneStaysWithinZeroAndOne)
{
    engine.intensity = 1.0f;
    auto& cutoff = param ("Filter Cutoff");

    bool sawClampToOne = false;
    for (int round = 0; round < 200; ++round)
    {
        // Put back to 0.9 each round, so any upward move of more than 0.1 passes the top of the
        // range. Without the reset the value would wander, and rounds would no longer test the
        // same clamp.
        cutoff.setValue (0.9f);
        engine.mutate (plugin);
        const auto v = cutoff.getValue();
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
        // An exact comparison on purpose: a clamped value is 1.0f itself, not something close to
        // it.
        sawClampToOne |= v == 1.0f;
    }

    EXPECT_TRUE (sawClampToOne) << "moves above 1 become exactly 1";
}

// NaN compares false with everything, so it needs a defined answer of its own: 0, which moves
// nothing. The infinities go to the nearer end of the range.
TEST (MutationEngineIntensity, NonFiniteIntensitiesAreLimitedToZeroToOne)
{
    const auto inf = std::numeric_limits<float>::infinity();

    EXPECT_EQ (MutationEngine::limitIntensity (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (MutationEngine::limitIntensity (inf), 1.0f);
    EXPECT_EQ (MutationEngine::limitIntensity (-inf), 0.0f);
    EXPECT_EQ (MutationEngine::limitIntensity (0.25f), 0.25f);
}

TEST_F (MutationEngineTest, ANonFiniteIntensityWrittenByACallerMovesNothingOrAtMostTheWholeRange)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const std::pair<float, bool> cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), false}, // as 0
        {-inf, false},                                    // as 0
        {inf, true},                                      // as 1
    };

    for (const auto& [intensity, moves] : cases)
    {
        SCOPED_TRACE (intensity);
        setAll (0.5f);
        const auto before = values();
        // Written straight to the field, without limitIntensity(), so the roll itself has to cope
        // with the value.
        engine.intensity = intensity;

        bool anyMoved = false;

        for (int round = 0; round < 20; ++round)
        {
            EXPECT_GT (engine.mutate (plugin), 0);

            const auto after = values();

            for (size_t i = 0; i < after.size(); ++i)
            {
                // Checked first and fatally, because a NaN differs from every number and would
                // pass for a move in the comparison below.
                ASSERT_TRUE (std::isfinite (after[i]));
                EXPECT_GE (after[i], 0.0f);
                EXPECT_LE (after[i], 1.0f);
                // Compared with the values from before the first round, not the previous one, so a
                // single change in any of the 20 rolls shows up.
                anyMoved |= after[i] != before[i];
            }
        }

        EXPECT_EQ (anyMoved, moves);
    }
}

TEST_F (MutationEngineTest, SixMutationsKeepFiveSnapshotsAndUndoStopsThere)
{
    engine.intensity = 0.5f;
    std::vector<std::vector<float>> history;

    for (int i = 0; i < 6; ++i)
    {
        // Saved before each roll, so history[i] holds what the snapshot of roll i + 1 should hold.
        history.push_back (values());
        engine.mutate (plugin);
    }

    // Six snapshots were taken and five are kept, so the oldest, history[0], is gone. The stack
    // now reaches from history[1] to history[5], which is why five undos end at history[1].
    EXPECT_EQ (engine.undoStack.size(), 5u);

    for (int i = 0; i < 5; ++i)
        engine.undo (plugin);

    const auto restored = values();
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_NEAR (restored[i], history[1][i], 1.0e-6f) << "values from before the second mutation";

    // The undo stack is empty now. A call that still saved the current state would raise the redo
    // stack to 6, so its size is checked as well as the values.
    engine.undo (plugin);
    EXPECT_EQ (values(), restored) << "a sixth undo does nothing";
    EXPECT_EQ (engine.redoStack.size(), 5u);
}

// Locks hold parameters back from rolls, not from the history. The undo first saves the current
// state for redo, including the 0.123 set by hand, then restores the original values. Redo
// therefore brings back 0.123 for "Resonance" and not the value the mutation gave it.
TEST_F (MutationEngineTest, UndoRestoresLockedParametersTooAndRedoReappliesTheMutation)
{
    engine.intensity = 0.5f;
    const auto original = values();
    engine.mutate (plugin);
    const auto mutated = values();

    // A locked parameter changed by hand after the mutation also goes back.
    engine.lockedParams = {indexOf ("Resonance")};
    param ("Resonance").setValue (0.123f);

    engine.undo (plugin);
    const auto undone = values();
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_NEAR (undone[i], original[i], 1.0e-6f);

    EXPECT_TRUE (engine.undoStack.empty());
    ASSERT_EQ (engine.redoStack.size(), 1u);

    engine.redo (plugin);
    EXPECT_NEAR (param ("Filter Cutoff").getValue(), mutated[(size_t) indexOf ("Filter Cutoff")], 1.0e-6f);
    EXPECT_NEAR (param ("Resonance").getValue(), 0.123f, 1.0e-6f) << "redo brings back the state undo replaced";
    EXPECT_TRUE (engine.redoStack.empty());
    EXPECT_EQ (engine.undoStack.size(), 1u);
}

TEST_F (MutationEngineTest, FilteredMutationMovesMatchingNamesEvenExcludedOnes)
{
    setAll (0.5f);
    engine.intensity = 0.3f;

    // Seeded so that no matching parameter keeps its value by chance.
    engine.random.setSeed (1234);
    // A parameter matches when its name contains any of the tokens, and counts once however many
    // match: "Filter Cutoff" contains both. Plain "Resonance" contains neither and has to keep its
    // 0.5.
    const int count = engine.mutateFiltered (plugin, {"filter", "cutoff"});

    EXPECT_EQ (count, 3); // Filter Cutoff, Filter Resonance, Filter Env Amount
    EXPECT_EQ (param ("Resonance").getValue(), 0.5f);
    EXPECT_NE (param ("Filter Env Amount").getValue(), 0.5f);
    EXPECT_EQ (engine.undoStack.size(), 1u);

    EXPECT_EQ (engine.mutateFiltered (plugin, {"master"}), 1) << "the exclusion list does not apply";
    EXPECT_EQ (engine.mutateFiltered (plugin, {}), 0);
    EXPECT_EQ (engine.undoStack.size(), 2u) << "an empty token list pushes nothing";
}
//==============================================================================
/** A sequence of mutations, group mutations ("drive"), undos and redos on the effect that shows,
    beside its controls, a meter, the set-up it was given, a meter that claims automation against
    its read-only flag, and a control without a name. */
struct OwnParameterCase
{
    const char* name;
    const char* steps; // 'M' mutate, 'G' group mutate, 'U' undo, 'R' redo
    // What the last 'M' or 'G' returned. Undo and redo steps leave it alone, so "MUR" still
    // expects the 3 of its mutation. A "drive" roll gives 2, Drive and Drive Bias, because Drive
    // Meter and Drive Peak match by name but may not be moved.
    int movedByTheLastMutation;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by its name; without it, a
// failure would print the raw bytes of the struct.
void PrintTo (const OwnParameterCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class PluginsOwnParameters : public ::testing::TestWithParam<OwnParameterCase>
{
protected:
    // Drive, Drive Meter, (no name), Buffer Size, Tone, Sample Rate, Drive Peak, Drive Bias.
    static constexpr int kNotMovable[] = {1, 2, 3, 5, 6};
    static constexpr int kControls[] = {0, 4, 7};

    void SetUp() override
    {
        host.prepare (44100.0, 256);
        juce::String error;
        ASSERT_TRUE (host.loadPlugin (TestPlugins::describe ("KorvaneTestMeters"), error)) << error;
        plugin = host.instance.get();
        // The index tables above depend on this layout, so a plug-in with another number of
        // parameters stops the test here.
        ASSERT_EQ (plugin->getParameters().size(), 8);
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* p : plugin->getParameters())
            result.push_back (p->getValue());
        return result;
    }

    // Returns -1 when the plug-in gives no report, so a missing report cannot be mistaken for one
    // without faults.
    int faults() const
    {
        const auto report = TestPlugins::hostCallReport (*host.instance);
        return report.has_value() ? report->faults : -1;
    }

    /** A block with samples, in which the plug-in's processor takes what the host changed. */
    void processBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        host.process (buffer, midi);
    }

    PluginHost host;
    juce::AudioProcessor* plugin = nullptr;
    MutationEngine engine;
};

TEST_P (PluginsOwnParameters, AreNeverWritten)
{
    engine.intensity = 1.0f;
    engine.random.setSeed (42);
    const auto before = values();
    // Taken after loading, so only faults that the steps themselves cause count against the
    // engine.
    const auto faultsBefore = faults();
    ASSERT_GE (faultsBefore, 0);

    int moved = -1;

    for (auto step : std::string (GetParam().steps))
    {
        if (step == 'M')
            moved = engine.mutate (plugin);
        else if (step == 'G')
            moved = engine.mutateFiltered (plugin, {"drive"});
        else if (step == 'U')
            engine.undo (plugin);
        else if (step == 'R')
            engine.redo (plugin);

        // Run after every step, so the plug-in's processor sees each write before the next step
        // can replace it.
        processBlock();
    }

    EXPECT_EQ (moved, GetParam().movedByTheLastMutation);
    EXPECT_EQ (faults(), faultsBefore) << "the plug-in saw a write to a parameter it does not let hosts change";

    const auto after = values();

    for (auto i : kNotMovable)
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << plugin->getParameters()[i]->getName (256);

    bool anyControlMoved = false;

    for (auto i : kControls)
        anyControlMoved |= after[(size_t) i] != before[(size_t) i];

    // A sequence that ends in an undo has to leave the controls where they began; one that ends in
    // a roll or a redo has to leave at least one of them elsewhere.
    const auto undoneToTheStart = juce::String (GetParam().steps).endsWith ("U");
    EXPECT_EQ (anyControlMoved, !undoneToTheStart);
}

INSTANTIATE_TEST_SUITE_P (MutationEngine, PluginsOwnParameters,
                          ::testing::Values (OwnParameterCase{"Mutate", "M", 3},
                                             OwnParameterCase{"GroupMutate", "G", 2},
                                             OwnParameterCase{"UndoAMutation", "MU", 3},
                                             OwnParameterCase{"RedoAMutation", "MUR", 3},
                                             OwnParameterCase{"UndoAGroupMutation", "GU", 2},
                                             OwnParameterCase{"RedoAGroupMutation", "GUR", 2}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** A parameter that counts what a roll could ask of it besides its value (its name, whether a
    host may change it), and that an update of its plug-in can rename or make its own. */
class QuestionedParameter : public juce::AudioParameterFloat
{
public:
    QuestionedParameter (int index, const juce::String& initialName)
        : juce::AudioParameterFloat (juce::ParameterID{"p" + juce::String (index), 1}, initialName, 0.0f, 1.0f, 0.5f)
        , name (initialName)
    {
    }

    juce::String getName (int maximumLength) const override
    {
        ++questions;
        return name.substring (0, maximumLength);
    }

    bool isAutomatable() const override
    {
        ++questions;
        return hostMayChange;
    }

    // Read afresh at each getName() call, so a test can rename the parameter after it was added.
    juce::String name;
    bool hostMayChange = true;
    // Mutable because the overrides that count are const.
    mutable int questions = 0;
};

class QuestionedPlugin : public PlainProcessor<>
{
public:
    QuestionedPlugin()
    {
        // The size is read before the parameter is added, which gives the indices 0 to 4 and the
        // IDs p0 to p4. The processor takes ownership of each one.
        for (const auto* name : {"Filter Cutoff", "Resonance", "Master Volume", "MIDI CC 7", "Filter Drive"})
            addParameter (new QuestionedParameter (getParameters().size(), name));
    }

    QuestionedParameter& parameter (int index) const
    {
        // The cast holds because the constructor adds nothing but QuestionedParameter.
        return *static_cast<QuestionedParameter*> (getParameters()[index]);
    }

    // Reading the count also sets it back to 0, so each call returns only what was asked since the
    // previous one. Call it before a step to start from zero.
    int questions() const
    {
        int count = 0;
        for (int i = 0; i < getParameters().size(); ++i)
            count += std::exchange (parameter (i).questions, 0);
        return count;
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* p : getParameters())
            result.push_back (p->getValue());
        return result;
    }
};

struct RollCase
{
    const char* name;
    const char* steps; // 'M' mutate, 'G' group mutate ("filter"), 'U' undo, 'R' redo, 'S' snapshot
};

void PrintTo (const RollCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class RollsOnceDecided : public ::testing::TestWithParam<RollCase>
{
protected:
    /** Runs the steps; true when each did its work. */
    bool run (const char* steps)
    {
        for (auto step : std::string (steps))
        {
            const auto undoDepth = engine.undoStack.size();
            const auto redoDepth = engine.redoStack.size();

            switch (step)
            {
                case 'M': // all but the volume and the MIDI controller
                    if (engine.mutate (&plugin) != 3)
                        return false;
                    break;
                case 'G': // Filter Cutoff and Filter Drive
                    if (engine.mutateFiltered (&plugin, {"filter"}) != 2)
                        return false;
                    break;
                case 'U':
                    engine.undo (&plugin);
                    // Adding 1 to the new size avoids subtracting from an unsigned depth of 0. It
                    // also makes an undo with nothing to undo fail: 0 + 1 is not 0.
                    if (engine.undoStack.size() + 1 != undoDepth)
                        return false;
                    break;
                case 'R':
                    engine.redo (&plugin);
                    if (engine.redoStack.size() + 1 != redoDepth)
                        return false;
                    break;
                default: // all but the MIDI controller
                    // Master Volume is included although mutate() skips it, because a group
                    // mutation may move it and undo has to bring it back.
                    if (engine.takeSnapshot (&plugin).size() != 4)
                        return false;
                    break;
            }
        }

        return true;
    }

    QuestionedPlugin plugin;
    MutationEngine engine;
};

// What may move was decided when the plug-in was loaded or its list rebuilt: a roll of
// thousands of parameters pays for their values alone, not for a name read, lower-cased and
// searched per parameter each time.
TEST_P (RollsOnceDecided, AskNoParameterItsNameOrFlags)
{
    engine.intensity = 0.5f;
    engine.decideMovable (&plugin);
    // Shows that the decision does ask the parameters and, by reading the count, clears it, so the
    // 0 expected below covers the steps alone.
    ASSERT_GT (plugin.questions(), 0);

    ASSERT_TRUE (run (GetParam().steps));
    EXPECT_EQ (plugin.questions(), 0);
}

TEST_P (RollsOnceDecided, DecideAProcessorNobodyDecidedForOnce)
{
    engine.intensity = 0.5f;
    // Discards whatever was asked while the plug-in was being built.
    plugin.questions();
    ASSERT_TRUE (run (GetParam().steps));
    EXPECT_EQ (plugin.questions(), 5 * 2) << "each parameter's name and flags, once";

    // The same steps again on the same engine: the decision made during the first run has to be
    // reused, at no further questions.
    ASSERT_TRUE (run (GetParam().steps));
    EXPECT_EQ (plugin.questions(), 0);
}

INSTANTIATE_TEST_SUITE_P (MutationEngine, RollsOnceDecided,
                          ::testing::Values (RollCase{"Mutate", "M"}, RollCase{"GroupMutate", "G"},
                                             RollCase{"Undo", "MU"}, RollCase{"Redo", "MUR"},
                                             RollCase{"Snapshot", "S"}),
                          [] (const auto& info) { return std::string (info.param.name); });

/** How the engine comes to a new decision: the owner's rebuild of the list, the history
    cleared when the hosted instance is replaced, or the plug-in's announcement that its
    parameters changed, which the engine takes up at its next roll. */
struct RedecisionCase
{
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*redecide) (MutationEngine&, QuestionedPlugin&);
};

void PrintTo (const RedecisionCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class Redecision : public ::testing::TestWithParam<RedecisionCase>
{
};

TEST_P (Redecision, FollowsWhatTheParametersSayNow)
{
    QuestionedPlugin plugin;
    MutationEngine engine;
    engine.intensity = 1.0f;
    engine.random.setSeed (42);
    // Decides on the old names and flags first, so there is an outdated decision to replace. Kept
    // by mistake, it would move Filter Cutoff, Resonance and Filter Drive and return 3 instead of
    // 2.
    engine.decideMovable (&plugin);

    // An update of the plug-in: its cutoff becomes its own, its resonance a MIDI controller's,
    // and its volume a control the die may move.
    plugin.parameter (0).hostMayChange = false;
    plugin.parameter (1).name = "Resonance CC 3";
    plugin.parameter (2).name = "Brightness";
    GetParam().redecide (engine, plugin);

    const auto before = plugin.values();
    EXPECT_EQ (engine.mutate (&plugin), 2) << "Brightness and Filter Drive";
    const auto after = plugin.values();

    for (int i : {0, 1, 3})
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << plugin.parameter (i).name;

    EXPECT_NE (after[2], before[2]) << "Brightness moves";
    EXPECT_EQ (engine.undoStack.back().size(), 2u) << "the snapshot holds what may move, no more";
}

INSTANTIATE_TEST_SUITE_P (MutationEngine, Redecision,
                          ::testing::Values (RedecisionCase{"DecideAgain", [] (MutationEngine& e, QuestionedPlugin& p)
                                                            { e.decideMovable (&p); }},
                                             RedecisionCase{"ClearTheHistory", [] (MutationEngine& e, QuestionedPlugin&)
                                                            { e.clearHistory(); }},
                                             RedecisionCase{"AnnouncedByThePlugin",
                                                            [] (MutationEngine& e, QuestionedPlugin&)
                                                            {
                                                                // Static because the engine reads the counter again
                                                                // at its next roll, after this lambda has returned.
                                                                static std::atomic<juce::uint32> announcements{0};
                                                                e.watchParameterInfo (&announcements);
                                                                // Raised only once the engine is watching, so that
                                                                // the change counts as news to it.
                                                                ++announcements;
                                                            }}),
                          [] (const auto& info) { return std::string (info.param.name); });

// Both plug-ins have the same five parameters by number and name, so only the processor's identity
// tells them apart. The decision made for the first would let three parameters of the other move.
TEST (MutationEngineDecision, IsNeverTakenForAnotherProcessor)
{
    QuestionedPlugin decided, other;
    MutationEngine engine;
    engine.intensity = 1.0f;
    engine.random.setSeed (42);
    engine.decideMovable (&decided);

    for (int i = 0; i < other.getParameters().size(); ++i)
        other.parameter (i).hostMayChange = false;

    const auto before = other.values();
    EXPECT_EQ (engine.mutate (&other), 0);
    EXPECT_EQ (engine.mutateFiltered (&other, {"filter"}), 0);
    engine.undo (&other);
    EXPECT_EQ (other.values(), before);
    // A roll that may move nothing still pushes a snapshot, here an empty one. That gives the undo
    // something to take back, and the state it saves for redo is empty too.
    EXPECT_TRUE (engine.redoStack.back().empty()) << "the other plug-in has nothing a host may change";
}

} // namespace
