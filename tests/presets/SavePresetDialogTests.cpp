/*
 * Works the save dialog and its new-folder pop-up as a user would: tests press buttons, send keys
 * and answer warnings, let the message loop run and read the widgets back. The dialog sits in a
 * call-out box the fixture owns; the pop-up opens in a second one, which is looked for on the
 * desktop. Developers go into the store before the dialog opens, and the helpers that reach its
 * widgets need it to exist. The names to save arrive through the onSave callback, which by default
 * only records them.
 */
#include "presets/FolderNameInput.h"
#include "presets/PresetPanelTestSupport.h"
#include "presets/SavePresetDialog.h"

namespace
{
struct SaveCall
{
    juce::String category;
    juce::String name;
};

class SavePresetDialogTest : public PresetPanelFixture
{
protected:
    // A developer comes into being with its first preset, so each gets one called "x".
    void addDevelopers (const juce::StringArray& names)
    {
        for (const auto& name : names)
            ASSERT_TRUE (store->savePreset (presetNamed (name, "x")));
    }

    /** Shows a fresh dialog in its own call-out box, as the main window does. */
    void open (const juce::String& suggestedCategory, const juce::String& suggestedName)
    {
        auto panel = std::make_unique<SavePresetDialog> (*store, suggestedCategory, suggestedName);
        panel->onSave = [this] (const juce::String& category, const juce::String& name) {
            saves.push_back ({category, name});
        };
        dialog = show (std::move (panel));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog->isShowing(); }));
    }

    juce::ComboBox& developerBox() { return *findChild<juce::ComboBox> (*dialog); }
    // Takes the first TextEditor found depth first. The developer box shows its text in a Label,
    // which has an editor only while it is being edited, so it does not get in the way.
    juce::TextEditor& nameField() { return *findChild<juce::TextEditor> (*dialog); }

    static juce::StringArray itemsOf (juce::ComboBox& comboBox)
    {
        juce::StringArray items;

        for (int i = 0; i < comboBox.getNumItems(); ++i)
            items.add (comboBox.getItemText (i));

        return items;
    }

    // triggerClick() posts the click instead of running it, so the button's action has happened
    // only after the posted messages are delivered. The ASSERT ends this helper, not the test that
    // calls it.
    void press (juce::Component& parent, const juce::String& text)
    {
        auto* found = button (parent, text);
        ASSERT_NE (found, nullptr) << text;
        found->triggerClick();
        deliverPostedMessages();
    }

    /** The open new-folder pop-up, after pressing "+ Folder". */
    FolderNameInput* openFolderInput()
    {
        press (*dialog, "+ Folder");
        FolderNameInput* input = nullptr;
        runMessageLoopUntil (
            [&]
            {
                // The dialog's own call-out box is on the desktop as well, so the box is chosen by
                // what it holds.
                auto* folderBox = findOnDesktop<juce::CallOutBox> (
                    [] (juce::CallOutBox& b) { return findChild<FolderNameInput> (b) != nullptr; });
                input = folderBox != nullptr ? findChild<FolderNameInput> (*folderBox) : nullptr;
                return input != nullptr;
            });
        // Without the focus JUCE would take the program for a background one and close the pop-up.
        focusTopWindow();
        return input;
    }

    bool dialogIsOpen() { return callOutOpen(); }

    std::vector<SaveCall> saves;
    // Turns null when closeShown() deletes the panel, not when the box is dismissed: a closed
    // dialog lives on hidden until then, which is why tests ask callOutClosed() instead.
    juce::Component::SafePointer<SavePresetDialog> dialog;
};

TEST_F (SavePresetDialogTest, TheBoxListsTheDevelopersAndShowsASuggestedNewOneAsText)
{
    // Saved out of order, so the check of the items also shows that they are sorted.
    addDevelopers ({"Zeta", "Beta"});
    open ("Fresh Dev", "Lead (3%)");

    EXPECT_EQ (itemsOf (developerBox()), juce::StringArray ("Beta", "Zeta"));
    EXPECT_EQ (developerBox().getItemId (0), 1);
    EXPECT_EQ (developerBox().getItemId (1), 2);
    EXPECT_EQ (developerBox().getText(), "Fresh Dev");
    EXPECT_TRUE (developerBox().isTextEditable());

    // The suggested name is selected whole, so typing replaces it.
    EXPECT_EQ (nameField().getText(), "Lead (3%)");
    EXPECT_EQ (nameField().getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_EQ (nameField().getTextToShowWhenEmpty(), "PRESET NAME...");
}

TEST_F (SavePresetDialogTest, WithoutASuggestedDeveloperTheFirstIsChosen)
{
    addDevelopers ({"Zeta", "Beta"});
    open ({}, {});

    EXPECT_EQ (developerBox().getText(), "Beta");
    EXPECT_EQ (developerBox().getSelectedId(), 1);
    EXPECT_TRUE (nameField().isEmpty());
}

TEST_F (SavePresetDialogTest, ASuggestedDeveloperThatDoesNotExistYetIsCreatedBySaving)
{
    addDevelopers ({"Beta"});
    open ("Fresh Dev", "Pad");
    // Takes the place of the recording callback from open(), so the save reaches the store and
    // saves stays empty.
    dialog->onSave = [this] (const juce::String& category, const juce::String& name)
    { EXPECT_TRUE (store->savePreset (presetNamed (category, name))); };

    press (*dialog, "Save");

    EXPECT_EQ (store->getCategories(), juce::StringArray ("Beta", "Fresh Dev"));
    EXPECT_EQ (store->getPresetsInCategory ("Fresh Dev"), juce::StringArray ("Pad"));
    EXPECT_TRUE (callOutClosed());
}

struct MissingNameCase
{
    const char* name;
    bool withDevelopers;
    const char* category;
    const char* presetName;
    const char* warning;
};

class SavePresetDialogWarningTest : public SavePresetDialogTest, public ::testing::WithParamInterface<MissingNameCase>
{
};

TEST_P (SavePresetDialogWarningTest, WarnsAndStaysOpenWithWhatWasTyped)
{
    if (GetParam().withDevelopers)
        addDevelopers ({"Beta"});

    open (GetParam().category, GetParam().presetName);
    const auto typedCategory = developerBox().getText();
    press (*dialog, "Save");

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (alert->getName(), "Save Preset");
    EXPECT_EQ (messageOf (*alert), GetParam().warning);
    EXPECT_EQ (alert->getNumButtons(), 1);
    ASSERT_TRUE (answer (*alert, alert->getButton (0)->getButtonText()));

    EXPECT_TRUE (saves.empty());
    ASSERT_TRUE (dialogIsOpen());
    EXPECT_EQ (developerBox().getText(), typedCategory);
    EXPECT_EQ (nameField().getText(), GetParam().presetName);
}

// An empty developer is replaced by the first one in the store, so those rows need an empty store
// to get their warning; three spaces count as a suggestion and reach the check even with Beta
// there. With both names missing the developer is asked for first.
INSTANTIATE_TEST_SUITE_P (
    Cases, SavePresetDialogWarningTest,
    ::testing::Values (MissingNameCase{"NoDevelopersNoSuggestion", false, "", "Pad", "Please enter a category."},
                       MissingNameCase{"BlankDeveloper", true, "   ", "Pad", "Please enter a category."},
                       MissingNameCase{"EmptyName", true, "Beta", "", "Please enter a preset name."},
                       MissingNameCase{"BlankName", true, "Beta", "  \t ", "Please enter a preset name."},
                       MissingNameCase{"BothMissingAsksForTheDeveloperFirst", false, "", "",
                                       "Please enter a category."}),
    [] (const auto& info) { return std::string (info.param.name); });

struct SaveWay
{
    const char* name;
    bool byReturnKey;
};

class SavePresetDialogSaveTest : public SavePresetDialogTest, public ::testing::WithParamInterface<SaveWay>
{
};

TEST_P (SavePresetDialogSaveTest, HandsOnTheTrimmedNamesOnceAndCloses)
{
    addDevelopers ({"Beta"});
    open ("  My.Dev  ", "Lead (3%)");
    // Only the outer spaces go: the colon and the slash reach onSave as typed.
    nameField().setText ("  Pad: Bright/2 ", false);

    if (GetParam().byReturnKey)
        nameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    else
        press (*dialog, "Save");

    // Sending the key does not deliver posted messages as press() does, hence the wait; the ASSERT
    // also guards saves[0].
    ASSERT_TRUE (runMessageLoopUntil ([this] { return !saves.empty(); }));
    EXPECT_EQ (saves[0].category, "My.Dev");
    EXPECT_EQ (saves[0].name, "Pad: Bright/2");
    EXPECT_TRUE (callOutClosed());
    EXPECT_EQ (saves.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (Ways, SavePresetDialogSaveTest,
                          ::testing::Values (SaveWay{"SaveButton", false}, SaveWay{"ReturnInNameField", true}),
                          [] (const auto& info) { return std::string (info.param.name); });

// No developer is added first, so a category in the store at the end could only come from the
// dialog.
TEST_F (SavePresetDialogTest, CancelClosesWithoutSaving)
{
    open ("Dev", "Pad");

    press (*dialog, "Cancel");

    EXPECT_TRUE (callOutClosed());
    EXPECT_TRUE (saves.empty());
    EXPECT_TRUE (store->getCategories().isEmpty());
}

struct FolderCase
{
    const char* name;
    const char* typed;
    bool byReturnKey;
    juce::StringArray items;
    const char* boxText;
};

class FolderNameInputTest : public SavePresetDialogTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P (FolderNameInputTest, PutsTheTypedDeveloperIntoTheBoxAndCloses)
{
    addDevelopers ({"Alpha", "Beta"});
    open ("Beta", "Pad");

    auto* input = openFolderInput();
    ASSERT_NE (input, nullptr);
    // The raw pointers are dead once the pop-up has closed, so the wait below watches this one.
    juce::Component::SafePointer<FolderNameInput> inputAlive (input);
    ASSERT_NE (inputAlive, nullptr);
    auto* field = findChild<juce::TextEditor> (*input);
    EXPECT_EQ (field->getTextToShowWhenEmpty(), "NEW FOLDER NAME...");
    field->setText (GetParam().typed, false);

    if (GetParam().byReturnKey)
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    else
        press (*input, "OK");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return inputAlive == nullptr; }));
    ASSERT_TRUE (dialogIsOpen());
    EXPECT_EQ (itemsOf (developerBox()), GetParam().items);
    EXPECT_EQ (developerBox().getText(), GetParam().boxText);

    for (int i = 0; i < developerBox().getNumItems(); ++i)
        EXPECT_EQ (developerBox().getItemId (i), i + 1);

    EXPECT_TRUE (saves.empty());
    EXPECT_EQ (store->getCategories(), juce::StringArray ("Alpha", "Beta")) << "no folder is made before a save";
}

// " Synths " is trimmed and added. "ALPHA" matches Alpha whatever the case, so no item is added,
// but the box keeps it as typed. Three spaces count as empty and leave Beta, which open()
// suggested.
INSTANTIATE_TEST_SUITE_P (
    Cases, FolderNameInputTest,
    ::testing::Values (FolderCase{"NewName", " Synths ", false, {"Alpha", "Beta", "Synths"}, "Synths"},
                       FolderCase{"NewNameByReturnKey", "Synths", true, {"Alpha", "Beta", "Synths"}, "Synths"},
                       FolderCase{"SameNameInOtherCase", "ALPHA", false, {"Alpha", "Beta"}, "ALPHA"},
                       FolderCase{"EmptyNameChangesNothing", "   ", false, {"Alpha", "Beta"}, "Beta"}),
    [] (const auto& info) { return std::string (info.param.name); });

// The pop-up has a call-out box of its own and outlives the dialog, so its OK button must cope
// with a dialog already deleted.
TEST_F (SavePresetDialogTest, AFolderNameConfirmedAfterTheDialogClosedReachesNothing)
{
    open ("Dev", "Pad");
    auto* input = openFolderInput();
    ASSERT_NE (input, nullptr);
    juce::Component::SafePointer<FolderNameInput> inputAlive (input);

    closeShown();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog == nullptr; }));

    ASSERT_NE (inputAlive, nullptr);
    findChild<juce::TextEditor> (*input)->setText ("Late", false);
    press (*input, "OK");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return inputAlive == nullptr; }));
}

TEST_F (SavePresetDialogTest, LaysOutBothPanels)
{
    open ("Dev", "Pad");

    // A missing label gives an empty rectangle, so the comparison fails with its numbers instead
    // of a null pointer being used.
    const auto labelBounds = [this] (const juce::String& text)
    {
        auto* label = findChild<juce::Label> (*dialog, [&] (juce::Label& l) { return l.getText() == text; });
        return label != nullptr ? label->getBounds() : juce::Rectangle<int>();
    };

    EXPECT_EQ (dialog->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 330, 120));
    EXPECT_EQ (labelBounds ("Developer:"), juce::Rectangle<int> (10, 8, 82, 26));
    // The label ends at 10 + 82 = 92, the box runs from 96 to 242 and the button from 248 to 318.
    // The button is 24 high in a row of 26, hence its y of 9 instead of 8.
    EXPECT_EQ (developerBox().getBounds(), juce::Rectangle<int> (96, 8, 146, 26));
    EXPECT_EQ (button (*dialog, "+ Folder")->getBounds(), juce::Rectangle<int> (248, 9, 70, 24));
    EXPECT_EQ (labelBounds ("Preset Name:"), juce::Rectangle<int> (10, 42, 82, 26));
    EXPECT_EQ (nameField().getBounds(), juce::Rectangle<int> (96, 42, 224, 26));
    EXPECT_EQ (button (*dialog, "Save")->getBounds(), juce::Rectangle<int> (156, 79, 76, 24));
    EXPECT_EQ (button (*dialog, "Cancel")->getBounds(), juce::Rectangle<int> (242, 79, 76, 24));

    // Not put in a call-out box, so its bounds are the size it gives itself, at the origin. The
    // field ends at 6 + 182 = 188 and the button runs from 193 to 233 of 240.
    FolderNameInput input;
    EXPECT_EQ (input.getBounds(), juce::Rectangle<int> (0, 0, 240, 46));
    EXPECT_EQ (findChild<juce::TextEditor> (input)->getBounds(), juce::Rectangle<int> (6, 8, 182, 30));
    EXPECT_EQ (button (input, "OK")->getBounds(), juce::Rectangle<int> (193, 8, 40, 30));
}
} // namespace
