#pragma once

#include "LibraryTestSupport.h"

#include "library/ui/PluginBrowserContent.h"
#include "library/ui/PluginBrowserWindow.h"
#include "library/ui/PluginRowComponent.h"
#include "support/MessageLoop.h"
#include "ui/UiTestSupport.h"

#include <memory>
#include <vector>

/** Shared pieces of the plug-in browser tests: a real browser window on a library whose VST3
    folder is a temporary folder, the message boxes it raises, and its rows. */
namespace BrowserTest
{
/** Copies a built fixture bundle under another name, renaming its module to match, so one
    fixture can stand for two installed plug-ins. */
juce::File copyBundleAs (const juce::String& bundleName, const juce::String& newName, const juce::File& folder);

/** The alert window with this title on the desktop, or nullptr. */
juce::AlertWindow* findAlert (const juce::String& title);

/** Runs the message loop until the alert shows; nullptr when it never does. */
juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs = 60000);

/** The alert's message, without the title that its description starts with. */
juce::String alertMessage (juce::AlertWindow& alert);

/** Clicks the alert's button as a user would and runs the message loop until it is gone. */
void pressAlertButton (juce::AlertWindow& alert, const juce::String& buttonText);

/** The element of "browser_state.xml" as its name and its attributes in their order, as
    "name=value" separated by blanks; "" when the file does not parse. */
juce::String stateFileAttributes();

class BrowserWindowTest : public MonoLookAndFeelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Builds the browser window on the library (its files as they are now), shown on screen. */
    void openBrowser();

    /** Copies built fixture bundles into the plug-in folder; "Name as Other" installs the
        fixture Name a second time, as Other. */
    void installBundles (const std::vector<const char*>& bundles);

    /** Puts a type into the library as a scan would. */
    void addKnown (const juce::PluginDescription& description);

    /** Starts a scan through the Scan button, answers the consent question when asked, waits
        for the completion message, closes it and returns its text. */
    juce::String scanThroughButton();

    /** The row component that the list shows for a row. */
    PluginRowComponent* rowComponent (int row);

    /** Selects rows as a user would with the mouse (command-click adds). */
    void selectRows (std::initializer_list<int> rows);

    juce::StringArray shownNames() const;

    juce::File workFolder;
    juce::File pluginFolder;
    std::unique_ptr<ScopedScanFolders> scanFolders;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<PluginDatabase> database;
    std::unique_ptr<PluginBrowserWindow> window;
    PluginBrowserContent* content = nullptr;

    struct Chosen
    {
        juce::PluginDescription description;
        bool windowWasVisible = false;
    };

    std::vector<Chosen> chosen;
};
} // namespace BrowserTest
