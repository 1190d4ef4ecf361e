#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small pop-up in which the user names a new developer folder for the save dialog. It only
    hands the name on; the folder itself comes with the first preset saved in it. */
class FolderNameInput : public juce::Component
{
public:
    FolderNameInput();
    ~FolderNameInput() override;

    /** Hands the trimmed name to onConfirm unless it is empty, then closes the call-out. */
    void confirm();

    void resized() override;

    std::function<void (const juce::String&)> onConfirm;

private:
    juce::TextEditor nameEditor;
    juce::TextButton okButton{"OK"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderNameInput)
};
