#include "ui/PrefsDialogCloser.h"

void PrefsDialogCloser::attach (juce::DialogWindow& dialog, juce::Component& owner,
                                std::unique_ptr<PrefsMouseWatcher>& ownersWatcher)
{
    dialog.addComponentListener (new PrefsDialogCloser (owner, ownersWatcher));
}

PrefsDialogCloser::PrefsDialogCloser (juce::Component& ownerToUse, std::unique_ptr<PrefsMouseWatcher>& ownersWatcher)
    : owner (&ownerToUse)
    , watcher (ownersWatcher)
{
}

void PrefsDialogCloser::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible() || deletionPosted)
        return;

    deletionPosted = true;

    // A hidden dialog is deleted on a later turn, outside the event that hid it. The posted step
    // holds no pointer to this closer: the dialog's deletion destroys it.
    juce::MessageManager::callAsync (
        [dialog = juce::Component::SafePointer<juce::Component> (&component), ownerOfWatcher = owner,
         &watcherSlot = watcher]
        {
            if (dialog == nullptr)
                return;

            if (ownerOfWatcher != nullptr && watcherSlot != nullptr)
            {
                juce::Desktop::getInstance().removeGlobalMouseListener (watcherSlot.get());
                watcherSlot.reset();
            }

            delete dialog.getComponent();
        });
}

void PrefsDialogCloser::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    delete this;
}
