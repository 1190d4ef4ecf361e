#pragma once

#include "ui/PrefsMouseWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Deletes the Preferences dialog once it has been hidden (by Escape, its close button, an
    outside click or the pipette), with the owner's mouse watcher. It lives exactly as long as its
    dialog: it stays among the dialog's listeners and goes when the dialog is deleted, whoever
    deletes it. */
class PrefsDialogCloser : public juce::ComponentListener
{
public:
    /** Creates a closer for the dialog; the dialog's deletion destroys it. The watcher slot is
        the owner's and is touched only while the owner exists. */
    static void attach (juce::DialogWindow& dialog, juce::Component& owner,
                        std::unique_ptr<PrefsMouseWatcher>& ownersWatcher);

    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

private:
    PrefsDialogCloser (juce::Component& owner, std::unique_ptr<PrefsMouseWatcher>& ownersWatcher);
    ~PrefsDialogCloser() override = default;

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<PrefsMouseWatcher>& watcher;
    bool deletionPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsDialogCloser)
};
