/*
 * Turns a mouse-down outside the watched dialog into a press of its close button, posted as a
 * later message. The watcher takes itself off the desktop's listeners when it finds the dialog
 * gone or posts the close, so further clicks do not post a second one.
 */
#include "ui/PrefsMouseWatcher.h"

PrefsMouseWatcher::PrefsMouseWatcher (juce::DialogWindow& dialogToWatch)
    : dialog (&dialogToWatch)
{
}

void PrefsMouseWatcher::mouseDown (const juce::MouseEvent& event)
{
    if (dialog == nullptr)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        return;
    }

    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal != dialog.getComponent())
        return;

    // A click on a control arrives with that control as its component, so descendants count as
    // inside too.
    if (auto* clicked = event.eventComponent;
        clicked != nullptr && (clicked == dialog.getComponent() || dialog->isParentOf (clicked)))
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    // Closing from inside the mouse event would delete components JUCE is still delivering to.
    juce::MessageManager::callAsync (
        [toClose = dialog]
        {
            if (toClose != nullptr)
                toClose->closeButtonPressed();
        });
}
