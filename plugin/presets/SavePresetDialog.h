#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small pop-up in which the user names a new preset: a developer, chosen from the existing
    ones or typed, and a preset name. It only checks the two names and hands them, trimmed, to
    onSave; writing the preset is the owner's. Lives in a juce::CallOutBox and closes it. */
class SavePresetDialog : public juce::Component
{
public:
    SavePresetDialog (PresetManager& store, const juce::String& suggestedCategory, const juce::String& suggestedName);
    ~SavePresetDialog() override;

    void saveClicked();
    void cancelClicked();

    /** Opens the new-folder pop-up at "+ Folder". */
    void newFolderClicked();

    void resized() override;

    std::function<void (const juce::String& category, const juce::String& name)> onSave;

private:
    /** Puts a developer typed into the new-folder pop-up into the box. */
    void useNewFolderName (const juce::String& name);

    void dismissCallOut();

    PresetManager& presetManager;
    juce::Label developerLabel{{}, "Developer:"};
    juce::ComboBox categoryBox;
    juce::TextButton newFolderButton{"+ Folder"};
    juce::Label nameLabel{{}, "Preset Name:"};
    juce::TextEditor nameEditor;
    juce::TextButton saveButton{"Save"};
    juce::TextButton cancelButton{"Cancel"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
