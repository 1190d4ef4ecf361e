/*
 * Drives a real plug-in browser window for tests, on a temporary plug-in folder and an emptied
 * library folder. Bundles and known types go in first, then openBrowser() loads the library files
 * and builds the window; the helpers that use content need that call before them. Alerts are
 * looked up by title on the JUCE desktop each time, since an alert can vanish whenever messages
 * run. Clicks only take effect while the message loop runs, so helpers that click also pump it.
 */
#include "BrowserTestSupport.h"

#include "support/MessageLoop.h"
#include "support/TestPaths.h"

namespace BrowserTest
{
juce::File copyBundleAs (const juce::String& bundleName, const juce::String& newName, const juce::File& folder)
{
    const auto source = TestPaths::bundle (bundleName);
    const auto target = folder.getChildFile (newName + ".vst3");
    folder.createDirectory();
    EXPECT_TRUE (source.copyDirectoryTo (target)) << "could not copy " << bundleName;

    // A VST3 bundle's module must carry the bundle's own name: after copying A.vst3 as B.vst3,
    // each "-linux" folder still holds A.so, which has to become B.so.
    for (auto& archFolder :
         target.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        archFolder.getChildFile (bundleName + ".so").moveFileTo (archFolder.getChildFile (newName + ".so"));

    return target;
}

juce::AlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    // An alert that is hidden but not yet deleted doesn't count, so a dismissed one reads as gone.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title && alert->isVisible())
                return alert;

    return nullptr;
}

juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs)
{
    runMessageLoopUntil ([&] { return findAlert (title) != nullptr; }, timeoutMs);
    // Looked up again because the wait may have timed out, which gives nullptr here.
    return findAlert (title);
}

juce::String alertMessage (juce::AlertWindow& alert)
{
    // "Scan Complete. Done" gives "Done"; a description without the title and ". " gives an empty
    // string.
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

void pressAlertButton (juce::AlertWindow& alert, const juce::String& buttonText)
{
    // Copied before the click, because the alert may be deleted while the loop below runs.
    const auto title = alert.getName();
    auto* button = alert.getButton (buttonText);
    ASSERT_NE (button, nullptr) << "no button " << buttonText;
    button->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return findAlert (title) == nullptr; }));
}

juce::String stateFileAttributes()
{
    const auto xml = juce::XmlDocument::parse (getBrowserStateFile());

    if (xml == nullptr)
        return {};

    juce::StringArray attributes;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));

    // An element <a x="1" y="2"/> comes out as "a x=1 y=2".
    return xml->getTagName() + " " + attributes.joinIntoString (" ");
}

void BrowserWindowTest::SetUp()
{
    MonoLookAndFeelTest::SetUp();
    // createTempFile only picks an unused name; creating "plugins" below creates this folder too.
    workFolder = juce::File::createTempFile ("plugin-browser");
    pluginFolder = workFolder.getChildFile ("plugins");
    pluginFolder.createDirectory();
    LibraryTest::libraryFolder().deleteRecursively();

    scanFolders = std::make_unique<ScopedScanFolders> (juce::FileSearchPath (pluginFolder.getFullPathName()));
    formatManager.addFormat (new juce::VST3PluginFormat());
    database = std::make_unique<PluginDatabase> (formatManager);
    database->scannerProgram = TestPaths::scanner();
}

void BrowserWindowTest::TearDown()
{
    // The window holds a reference to the database, so it goes first, and content would dangle
    // after it.
    window.reset();
    content = nullptr;

    // Close any message box a failed test left open, so the next test starts clean.
    for (auto* title : {"Scan Complete", "Scan Stopped", "Allow Plugin Scan"})
        if (auto* alert = findAlert (title))
            alert->exitModalState (0);

    deliverPostedMessages();

    database.reset();
    scanFolders.reset();
    workFolder.deleteRecursively();
    LibraryTest::libraryFolder().deleteRecursively();
    MonoLookAndFeelTest::TearDown();
}

void BrowserWindowTest::openBrowser()
{
    database->load();
    database->loadDisabled();

    window = std::make_unique<PluginBrowserWindow> (
        *database,
        [this] (const juce::PluginDescription& description) {
            // Records whether the window was still showing at the moment of the choice.
            chosen.push_back ({description, window != nullptr && window->isVisible()});
        });
    content = window->content;
    window->setVisible (true);
    deliverPostedMessages();
}

void BrowserWindowTest::installBundles (const std::vector<const char*>& bundles)
{
    for (juce::String bundle : bundles)
    {
        if (bundle.contains (" as "))
            copyBundleAs (bundle.upToFirstOccurrenceOf (" as ", false, false),
                          bundle.fromFirstOccurrenceOf (" as ", false, false), pluginFolder);
        else
            LibraryTest::copyBundle (bundle, pluginFolder);
    }
}

void BrowserWindowTest::addKnown (const juce::PluginDescription& description)
{
    database->knownList.addType (description);
}

juce::String BrowserWindowTest::scanThroughButton()
{
    content->scanButton.triggerClick();
    // Consent isn't asked every time, so either sign ends the wait.
    runMessageLoopUntil ([&] { return content->isScanning() || findAlert ("Allow Plugin Scan") != nullptr; });

    if (auto* consent = findAlert ("Allow Plugin Scan"))
        pressAlertButton (*consent, "Allow & Scan");

    auto* done = waitForAlert ("Scan Complete");

    if (done == nullptr)
    {
        ADD_FAILURE() << "the scan never completed";
        return {};
    }

    // Read before the press, which ends the alert.
    const auto message = alertMessage (*done);
    pressAlertButton (*done, "OK");
    return message;
}

PluginRowComponent* BrowserWindowTest::rowComponent (int row)
{
    // JUCE gives no component for a row scrolled out of view, so the result may be nullptr.
    return dynamic_cast<PluginRowComponent*> (content->listBox.getComponentForRowNumber (row));
}

void BrowserWindowTest::selectRows (std::initializer_list<int> rows)
{
    content->listBox.deselectAllRows();

    // The last argument keeps earlier rows selected; an empty list just clears the selection.
    for (auto row : rows)
        content->listBox.selectRow (row, false, false);

    deliverPostedMessages();
}

juce::StringArray BrowserWindowTest::shownNames() const
{
    juce::StringArray names;

    for (auto& description : content->filtered)
        names.add (description.name);

    return names;
}
} // namespace BrowserTest
