/*
 * Creates the browser content, gives the window ownership of it and keeps a plain pointer for
 * callers, which is cleared before the content is deleted.
 */
#include "library/ui/PluginBrowserWindow.h"

#include "library/ui/PluginBrowserContent.h"

PluginBrowserWindow::PluginBrowserWindow (PluginDatabase& database,
                                          std::function<void (const juce::PluginDescription&)> onChosen)
    : juce::DocumentWindow ("Load Plugin", juce::Colour (0xff1e1e2a), juce::DocumentWindow::closeButton, true)
{
    auto browser = std::make_unique<PluginBrowserContent> (database);
    browser->onPluginChosen = std::move (onChosen);
    content = browser.get();
    setContentOwned (browser.release(), true);
    setUsingNativeTitleBar (false);
    setResizable (true, true);
    // Comes after the content is set, so this size replaces the one the window took from it.
    centreWithSize (640, 480);
}

PluginBrowserWindow::~PluginBrowserWindow()
{
    // The content goes with the window; drop the pointer first so nothing reaches it meanwhile.
    content = nullptr;
    clearContentComponent();
}

void PluginBrowserWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Stops the search box from holding the keyboard once another window is in use. content is
    // null until the constructor has set it and again during destruction.
    if (!isActiveWindow() && content != nullptr)
        content->searchBox.giveAwayKeyboardFocus();
}

void PluginBrowserWindow::closeButtonPressed()
{
    setVisible (false);
}
