// The hosted effect shows, beside its controls (Drive, Tone, Drive Bias), a meter, the set-up it
// was given ("Buffer Size", "Sample Rate"), a meter that claims automation against its read-only
// flag and a control without a name. It counts every write to a read-only parameter among the
// faults in its state. Built into both editions' window tests.

#include "HostedWindowTestSupport.h"
#include "edition/Edition.h"
#include "presets/PresetPanelTestSupport.h"
#include "presets/SavePresetDialog.h"

namespace
{
using Panels = PresetPanelFixture;

// Drive, Drive Meter, (no name), Buffer Size, Tone, Sample Rate, Drive Peak, Drive Bias.
const std::set<int> kControls{0, 4, 7};
const std::set<int> kNotMovable{1, 2, 3, 5, 6};

// Named after the edition, so that the two programs' tests keep apart in CTest.
#define PluginsOwnParameters JUCE_JOIN_MACRO (KORVANE_EDITION_SUITE, OwnParameters)

class PluginsOwnParameters : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        HostedWindowTest::SetUp();
        PresetStoreFixture::productFolder().deleteRecursively();
        openWindow();

        // Entered in the library as the kind this edition hosts, so that its browser offers it.
        auto description = TestPlugins::describe ("KorvaneTestMeters");
        description.isInstrument = Edition::current().hostsInstruments;
        addToLibrary (description);
        chooseInBrowser (description);
        ASSERT_NE (processor.pluginHost.instance, nullptr);
        ASSERT_EQ (processor.pluginHost.instance->getParameters().size(), 8);

        valuesAtLoad = hostedValues();
        faultsAtLoad = faults();
        ASSERT_GE (faultsAtLoad, 0);

        // The largest moves, so that every mutation moves each parameter it may move.
        access().intensityDragger().setValue (100.0, juce::sendNotification);
    }

    void TearDown() override
    {
        Panels::closeEverything();
        HostedWindowTest::TearDown();
    }

    std::vector<float> hostedValues()
    {
        std::vector<float> values;

        for (auto* parameter : processor.pluginHost.instance->getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    /** The faults the hosted plug-in counted, writes to its read-only parameters among them. */
    int faults()
    {
        const auto report = TestPlugins::hostCallReport (*processor.pluginHost.instance);
        return report.has_value() ? report->faults : -1;
    }

    /** Fails the test when the plug-in saw a write to a parameter it does not let hosts change. */
    void expectItsOwnParametersUntouched()
    {
        EXPECT_EQ (faultsAtLoad, faults()) << "the plug-in saw a write to a parameter it does not let hosts change";

        const auto values = hostedValues();

        for (auto i : kNotMovable)
            EXPECT_EQ (valuesAtLoad[(size_t) i], values[(size_t) i])
                << processor.pluginHost.instance->getParameters()[i]->getName (256);
    }

    std::set<int> listedIndices()
    {
        std::set<int> indices;

        for (auto* row : access().parameterList().rows)
            indices.insert (row->paramIndex);

        return indices;
    }

    /** The die of the group whose keywords pick the effect's drive parameters. */
    RollingDie* driveGroupDie()
    {
        auto* content = access().parameterList().content.get();

        if (content != nullptr)
            for (const auto& group : content->groups)
                if (group.keywords.contains ("drive") && group.header != nullptr)
                    return &group.header->dice;

        return nullptr;
    }

    /** Types the name into the save dialog and presses its Save button. */
    void saveAs (const juce::String& name)
    {
        access().saveNewButton().triggerClick();
        SavePresetDialog* dialog = nullptr;
        runMessageLoopUntil (
            [&]
            {
                if (auto* box = Panels::findOnDesktop<juce::CallOutBox>())
                    dialog = Panels::findChild<SavePresetDialog> (*box);

                return dialog != nullptr;
            });
        ASSERT_NE (nullptr, dialog);
        auto* nameField = Panels::findChild<juce::TextEditor> (*dialog);
        ASSERT_NE (nullptr, nameField);
        nameField->setText (name, false);
        auto* save = Panels::button (*dialog, "Save");
        ASSERT_NE (nullptr, save);
        save->triggerClick();
        deliverPostedMessages();
    }

    std::vector<float> valuesAtLoad;
    int faultsAtLoad = -1;
};

TEST_F (PluginsOwnParameters, OnlyTheControlsAreListed)
{
    EXPECT_EQ (kControls, listedIndices());

    juce::StringArray names;

    for (auto* row : access().parameterList().rows)
        names.add (row->name);

    names.sort (false);
    EXPECT_EQ (juce::StringArray ("Drive", "Drive Bias", "Tone"), names);
}

TEST_F (PluginsOwnParameters, LockAllLeavesTheDieNothingToMove)
{
    click (access().parameterList().lockAllButton);
    EXPECT_EQ (kControls, access().parameterList().getLockedIndices());

    rollMutateDie();

    EXPECT_EQ (juce::String ("Mutated 0 parameters"), status());
    EXPECT_EQ (valuesAtLoad, hostedValues());
    expectItsOwnParametersUntouched();

    click (access().parameterList().unlockAllButton);
    rollMutateDie();

    EXPECT_EQ (juce::String ("Mutated 3 parameters"), status());
    expectItsOwnParametersUntouched();
}

TEST_F (PluginsOwnParameters, PresetSavedAfterLockAllLocksAllThatMovesWhenLoaded)
{
    click (access().parameterList().lockAllButton);
    saveAs ("All Locked");
    const auto developer = access().presetCategory();
    ASSERT_EQ (juce::String ("Saved: All Locked  [" + developer + "]"), status());

    // Stored under the plug-in's own indices.
    PresetManager::Preset preset;
    ASSERT_TRUE (access().presetManager().loadPreset (developer, "All Locked", preset));
    EXPECT_EQ ((std::vector<int>{kControls.begin(), kControls.end()}), preset.lockedParams);

    click (access().parameterList().unlockAllButton);
    ASSERT_TRUE (access().parameterList().getLockedIndices().empty());
    access().loadPreset (preset);
    deliverPostedMessages();
    ASSERT_NE (processor.pluginHost.instance, nullptr);

    EXPECT_EQ (kControls, access().parameterList().getLockedIndices());
    EXPECT_EQ (faultsAtLoad, faults()) << "the preset load wrote a parameter the plug-in does not let hosts change";
    valuesAtLoad = hostedValues();

    rollMutateDie();

    EXPECT_EQ (juce::String ("Mutated 0 parameters"), status());
    EXPECT_EQ (valuesAtLoad, hostedValues());
    expectItsOwnParametersUntouched();
}

//==============================================================================
struct OwnParameterClicks
{
    const char* name;
    const char* clicks; // 'M' the mutate die, 'G' the drive group's die, 'U' Undo, 'R' Redo
    const char* expectedStatus;
};

void PrintTo (const OwnParameterClicks& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class PluginsOwnParametersUnderClicks : public PluginsOwnParameters,
                                        public ::testing::WithParamInterface<OwnParameterClicks>
{
};

TEST_P (PluginsOwnParametersUnderClicks, AreNeverWritten)
{
    for (auto c : std::string (GetParam().clicks))
    {
        if (c == 'M')
        {
            rollMutateDie();
        }
        else if (c == 'G')
        {
            auto* die = driveGroupDie();
            ASSERT_NE (nullptr, die);
            pressOnDie (*die);
        }
        else if (c == 'U')
        {
            click (access().undoButton());
        }
        else if (c == 'R')
        {
            click (access().redoButton());
        }
    }

    EXPECT_EQ (juce::String (GetParam().expectedStatus), status());
    expectItsOwnParametersUntouched();
}

INSTANTIATE_TEST_SUITE_P (
    KORVANE_EDITION_SUITE, PluginsOwnParametersUnderClicks,
    ::testing::Values (OwnParameterClicks{"MutateDie", "M", "Mutated 3 parameters"},
                       OwnParameterClicks{"GroupDie", "G", "Randomized 2 parameters"},
                       OwnParameterClicks{"UndoOfTheMutateDie", "MU", "Undo applied (0 remaining)"},
                       OwnParameterClicks{"RedoOfTheMutateDie", "MUR", "Redo applied (0 remaining)"},
                       OwnParameterClicks{"UndoOfTheGroupDie", "GU", "Undo applied (0 remaining)"},
                       OwnParameterClicks{"RedoOfTheGroupDie", "GUR", "Redo applied (0 remaining)"}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
