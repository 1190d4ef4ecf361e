/*
 * Builds a two-field form whose category box and name editor hold all the state a save needs. The
 * constructor fills the box from the preset manager and wires the buttons and the Return key to
 * the click handlers. A save reads both fields back and either warns and stays open, or calls
 * onSave and then closes the surrounding call-out. The new-folder pop-up reports back later
 * through a callback, which only changes the box, so nothing is created until a save.
 */
#include "presets/SavePresetDialog.h"

#include "presets/FolderNameInput.h"

SavePresetDialog::SavePresetDialog (PresetManager& store, const juce::String& suggestedCategory,
                                    const juce::String& suggestedName)
    : presetManager (store)
{
    for (auto* label : {&developerLabel, &nameLabel})
    {
        label->setFont (juce::Font (juce::FontOptions ("Inter", "Bold", 11.0f)));
        label->setJustificationType (juce::Justification::centredRight);
    }

    // Editable, so that a new developer can simply be typed in.
    categoryBox.setEditableText (true);
    const auto developers = presetManager.getCategories();

    // Item ids start at 1 because juce::ComboBox reserves 0 for "nothing selected".
    for (int i = 0; i < developers.size(); ++i)
        categoryBox.addItem (developers[i], i + 1);

    // The suggestion need not be among the listed items, since the box is editable. With neither a
    // suggestion nor any item the box stays empty, and saveClicked refuses it until something is
    // entered.
    if (suggestedCategory.isNotEmpty())
        categoryBox.setText (suggestedCategory, juce::dontSendNotification);
    else if (categoryBox.getNumItems() > 0)
        categoryBox.setSelectedItemIndex (0, juce::dontSendNotification);

    nameEditor.setTextToShowWhenEmpty ("PRESET NAME...", juce::Colours::grey);
    nameEditor.setFont (juce::Font (juce::FontOptions ("Inter", 12.0f, juce::Font::plain)));

    if (suggestedName.isNotEmpty())
    {
        // Selected whole, so that typing replaces the suggestion.
        nameEditor.setText (suggestedName, false);
        nameEditor.selectAll();
    }

    newFolderButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    newFolderButton.onClick = [this] { newFolderClicked(); };
    nameEditor.onReturnKey = [this] { saveClicked(); };
    saveButton.onClick = [this] { saveClicked(); };
    cancelButton.onClick = [this] { cancelClicked(); };

    addAndMakeVisible (developerLabel);
    addAndMakeVisible (categoryBox);
    addAndMakeVisible (newFolderButton);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    setSize (330, 120);
}

SavePresetDialog::~SavePresetDialog() = default;

void SavePresetDialog::saveClicked()
{
    // Trimmed before the check, so a field of blanks counts as empty. When both are empty, only
    // the category is asked for.
    const auto category = categoryBox.getText().trim();
    const auto name = nameEditor.getText().trim();

    if (category.isEmpty() || name.isEmpty())
    {
        // Without a callback JUCE would run this box in a modal loop of its own, blocking the
        // host's message thread until it is answered.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Preset",
                                                category.isEmpty() ? "Please enter a category."
                                                                   : "Please enter a preset name.",
                                                {}, this, juce::ModalCallbackFunction::create ([] (int) {}));
        return;
    }

    // The owner's callback may delete this dialog, so members may be touched afterwards only if
    // this pointer is still set.
    juce::Component::SafePointer<SavePresetDialog> self (this);

    if (onSave)
        onSave (category, name);

    if (self != nullptr)
        dismissCallOut();
}

void SavePresetDialog::cancelClicked()
{
    dismissCallOut();
}

void SavePresetDialog::newFolderClicked()
{
    auto input = std::make_unique<FolderNameInput>();

    // The pop-up is a window of its own and may outlive this dialog.
    input->onConfirm = [self = juce::Component::SafePointer<SavePresetDialog> (this)] (const juce::String& name)
    {
        if (self != nullptr)
            self->useNewFolderName (name);
    };

    // With no parent component the box sits on the desktop, hence the screen coordinates. It owns
    // the input from here on.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (input), newFolderButton.getScreenBounds(), nullptr);
    // A desktop window has no parent to inherit a look from, so it is given the dialog's.
    box.setLookAndFeel (&getLookAndFeel());
}

void SavePresetDialog::useNewFolderName (const juce::String& name)
{
    auto known = false;

    for (int i = 0; i < categoryBox.getNumItems(); ++i)
        known = known || categoryBox.getItemText (i).equalsIgnoreCase (name);

    // Ids run from 1 without gaps and items are never removed, so count + 1 is unused: after three
    // items the new one gets 4.
    if (!known)
        categoryBox.addItem (name, categoryBox.getNumItems() + 1);

    // The spelling just typed wins, also over an existing developer's.
    categoryBox.setText (name, juce::dontSendNotification);
}

void SavePresetDialog::dismissCallOut()
{
    // Does nothing when the dialog is not inside a call-out.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void SavePresetDialog::resized()
{
    // Leaves 310 by 104 of the 330 by 120 set in the constructor; the rows and gaps below use 96
    // of that height.
    auto area = getLocalBounds().reduced (10, 8);

    auto developerRow = area.removeFromTop (26);
    developerLabel.setBounds (developerRow.removeFromLeft (82));
    developerRow.removeFromLeft (4);
    newFolderButton.setBounds (developerRow.removeFromRight (74).reduced (2, 1));
    developerRow.removeFromRight (4);
    // Takes what the fixed parts leave, so it must come last: 310 - 82 - 4 - 74 - 4 = 146 pixels.
    categoryBox.setBounds (developerRow);

    area.removeFromTop (8);

    auto nameRow = area.removeFromTop (26);
    nameLabel.setBounds (nameRow.removeFromLeft (82));
    nameRow.removeFromLeft (4);
    nameEditor.setBounds (nameRow);

    area.removeFromTop (10);

    auto buttonRow = area.removeFromTop (26);
    // Cut from the right, so Cancel ends up outermost with Save to its left.
    cancelButton.setBounds (buttonRow.removeFromRight (80).reduced (2, 1));
    buttonRow.removeFromRight (6);
    saveButton.setBounds (buttonRow.removeFromRight (80).reduced (2, 1));
}
