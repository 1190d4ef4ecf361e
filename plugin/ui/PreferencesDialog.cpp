/*
 * Builds the Preferences window around a settings panel and ties it to the owner's watcher slot.
 * The panel passes into the tabs, the tabs into the launch options and from there into the dialog,
 * so ownership moves along with them. The closer is attached before the dialog is first shown, and
 * the new watcher is registered last, once the dialog is in front.
 */
#include "ui/PreferencesDialog.h"

#include "ui/PreferencesTabs.h"
#include "ui/PrefsDialogCloser.h"
#include "widgets/MonoLookAndFeel.h"

namespace PreferencesDialog
{
juce::DialogWindow* open (std::unique_ptr<SettingsPanel> panel, juce::Component& owner,
                          std::unique_ptr<PrefsMouseWatcher>& ownersWatcher)
{
    // A dialog is a window of its own: it draws with its owner's look only when given it.
    auto& look = owner.getLookAndFeel();
    const auto windowColour = MonoLookAndFeel::of (owner).getWindowColour();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Preferences";
    options.dialogBackgroundColour = windowColour;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto tabs = std::make_unique<PreferencesTabs>();
    tabs->setColour (juce::TabbedComponent::backgroundColourId, windowColour);
    tabs->addTab ("SETTINGS", windowColour, panel.release(), true);
    tabs->setCurrentTabIndex (0);
    // The page keeps 300 below the bar: with the bar depth of 30 that the tabs set for themselves,
    // the content is 540 by 330.
    tabs->setSize (540, 300 + tabs->getTabBarDepth());
    options.content.setOwned (tabs.release());

    // The desktop holds listeners by plain pointer, so the earlier watcher is unregistered before
    // it is destroyed.
    if (ownersWatcher != nullptr)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (ownersWatcher.get());
        ownersWatcher.reset();
    }

    auto* dialog = options.create();
    dialog->setLookAndFeel (&look);
    dialog->setAlwaysOnTop (true);
    PrefsDialogCloser::attach (*dialog, owner, ownersWatcher);
    dialog->setVisible (true);
    dialog->toFront (true);

    ownersWatcher = std::make_unique<PrefsMouseWatcher> (*dialog);
    juce::Desktop::getInstance().addGlobalMouseListener (ownersWatcher.get());
    return dialog;
}
} // namespace PreferencesDialog
