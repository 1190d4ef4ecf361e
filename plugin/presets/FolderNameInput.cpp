/*
 * Takes one name in a text field and passes it on: Return and the OK button both lead to
 * confirm(), which calls onConfirm and then closes the surrounding call-out box.
 */
#include "presets/FolderNameInput.h"

FolderNameInput::FolderNameInput()
{
    nameEditor.setTextToShowWhenEmpty ("NEW FOLDER NAME...", juce::Colours::grey);
    nameEditor.setFont (juce::Font (juce::FontOptions ("Inter", 12.0f, juce::Font::plain)));
    nameEditor.onReturnKey = [this] { confirm(); };
    okButton.onClick = [this] { confirm(); };

    addAndMakeVisible (nameEditor);
    addAndMakeVisible (okButton);
    setSize (240, 46);
}

FolderNameInput::~FolderNameInput() = default;

void FolderNameInput::confirm()
{
    const auto name = nameEditor.getText().trim();
    // onConfirm is outside code and may delete this component, so no member is used afterwards
    // until the pointer is checked.
    juce::Component::SafePointer<FolderNameInput> self (this);

    if (name.isNotEmpty() && onConfirm)
        onConfirm (name);

    if (self != nullptr)
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

void FolderNameInput::resized()
{
    auto area = getLocalBounds().reduced (6, 8);
    okButton.setBounds (area.removeFromRight (42).reduced (1, 0));
    area.removeFromRight (4);
    nameEditor.setBounds (area);
}
