// What the browser writes and cannot: a switch, a scan, a filter or the consent whose file was
// not written says so in the window with the reason, the old files stay byte for byte, and two
// browser windows switching plug-ins in turn keep each other's changes.

#include "BrowserTestSupport.h"

#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/WriteFailure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace BrowserTest;
using LibraryTest::libraryFolder;
using LibraryTest::makeDescription;
using LibraryTest::readBytes;

namespace
{
constexpr const char* kNotSaved = "Plugin Library Not Saved";

std::map<juce::String, std::string> folderContent (const juce::File& folder)
{
    std::map<juce::String, std::string> content;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        content[entry.getFile().getFileName()] = readBytes (entry.getFile());

    return content;
}

class BrowserWriteFails : public BrowserWindowTest, public ::testing::WithParamInterface<WriteFailure>
{
protected:
    void TearDown() override
    {
        for (auto* title : {kNotSaved, "Plugin Folder Unavailable"})
            while (auto* alert = findAlert (title))
                pressAlertButton (*alert, "OK");

        BrowserWindowTest::TearDown();
    }

    /** A library of two instruments, the second disabled, and the browser's state, all written;
        then the browser on them. */
    void openOnAWrittenLibrary()
    {
        addKnown (makeDescription ("Alpha", "/p/Alpha.vst3"));
        addKnown (makeDescription ("Beta", "/p/Beta.vst3"));
        database->setDisabled (makeDescription ("Beta", "/p/Beta.vst3"), true);

        juce::String error;
        ASSERT_TRUE (database->save (error)) << error;
        ASSERT_TRUE (database->saveDisabled (error)) << error;
        ASSERT_TRUE (database->setDriveAccessGranted (error)) << error;

        openBrowser();
        content->auToggle.triggerClick(); // writes the browser's state
        deliverPostedMessages();
        ASSERT_TRUE (getBrowserStateFile().existsAsFile());
        ASSERT_EQ (nullptr, findAlert (kNotSaved));
    }

    /** The alert that tells of the failed write, checked for the file's path and the reason. */
    void expectToldAbout (const juce::String& title, const juce::File& file)
    {
        auto* told = waitForAlert (title);
        ASSERT_NE (nullptr, told) << "nothing was told";

        const auto message = alertMessage (*told);
        EXPECT_TRUE (message.contains (file.getFullPathName())) << message;
        EXPECT_TRUE (message.contains (std::strerror (GetParam().errorNumber))) << message;
        pressAlertButton (*told, "OK");
    }
};
} // namespace

TEST_P (BrowserWriteFails, ASwitchNotSavedIsToldAndShowsWhatTheFileHolds)
{
    openOnAWrittenLibrary();
    const auto before = folderContent (libraryFolder());

    {
        const auto failing = GetParam().make (libraryFolder());
        ASSERT_TRUE (rowComponent (0)->toggle.getToggleState());
        rowComponent (0)->toggle.triggerClick();
        deliverPostedMessages();
    }

    expectToldAbout (kNotSaved, database->disabledFile);
    EXPECT_EQ (before, folderContent (libraryFolder()));

    // Alpha is still on in the file, and so on the screen; Beta still off.
    EXPECT_TRUE (rowComponent (0)->toggle.getToggleState());
    EXPECT_FALSE (rowComponent (1)->toggle.getToggleState());
}

TEST_P (BrowserWriteFails, AScanWhoseLibraryIsNotSavedIsToldInsteadOfComplete)
{
    installBundles ({"KorvaneTestInstrument"});
    openOnAWrittenLibrary();
    const auto before = folderContent (libraryFolder());

    {
        const auto failing = GetParam().make (libraryFolder());
        content->scanButton.triggerClick();
        runMessageLoopUntil ([&] { return findAlert (kNotSaved) != nullptr || findAlert ("Scan Complete") != nullptr; },
                             60000);
    }

    EXPECT_EQ (nullptr, findAlert ("Scan Complete"));
    expectToldAbout (kNotSaved, database->knownPluginsFile);

    // The crash list is emptied before every scan and written afterwards, and an empty file fits
    // on any disk.
    auto after = folderContent (libraryFolder());
    EXPECT_EQ ("", after["scanner_crashed.txt"]);
    after.erase ("scanner_crashed.txt");
    EXPECT_EQ (before, after);
}

TEST_P (BrowserWriteFails, AFilterNotSavedIsTold)
{
    openOnAWrittenLibrary();
    const auto before = folderContent (libraryFolder());

    {
        const auto failing = GetParam().make (libraryFolder());
        content->vst3Toggle.triggerClick();
        deliverPostedMessages();
    }

    expectToldAbout (kNotSaved, getBrowserStateFile());
    EXPECT_EQ (before, folderContent (libraryFolder()));
}

INSTANTIATE_TEST_SUITE_P (Browser, BrowserWriteFails, ::testing::ValuesIn (kWriteFailures),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
class BrowserConsentFails : public BrowserWriteFails
{
};
} // namespace

TEST_P (BrowserConsentFails, AConsentNotSavedIsToldWithTheReason)
{
    libraryFolder().createDirectory();
    installBundles ({"KorvaneTestInstrument"});
    openBrowser();

    {
        const auto failing = GetParam().make (libraryFolder());
        content->scanButton.triggerClick();
        auto* consent = waitForAlert ("Allow Plugin Scan");
        ASSERT_NE (nullptr, consent);
        pressAlertButton (*consent, "Allow & Scan");
        runMessageLoopUntil ([&] { return findAlert ("Plugin Folder Unavailable") != nullptr; });
    }

    expectToldAbout ("Plugin Folder Unavailable", libraryFolder());
    EXPECT_FALSE (content->isScanning());
    EXPECT_FALSE (database->hasDriveAccessGranted());
}

// An empty marker takes no room: only a folder that cannot be written to refuses it.
INSTANTIATE_TEST_SUITE_P (Browser, BrowserConsentFails, ::testing::Values (kWriteFailures[1]),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (BrowserWindowTest, TwoBrowserWindowsSwitchingInTurnKeepEachOthersChanges)
{
    for (int i = 0; i < 10; ++i)
        addKnown (makeDescription ("Plugin " + juce::String (i), "/p/Plugin" + juce::String (i) + ".vst3"));

    juce::String error;
    ASSERT_TRUE (database->save (error)) << error;
    openBrowser();

    // A second window of the program, on a library of its own read from the same files.
    PluginDatabase otherDatabase (formatManager);
    otherDatabase.load();
    otherDatabase.loadDisabled();
    PluginBrowserWindow otherWindow (otherDatabase, [] (const juce::PluginDescription&) {});
    otherWindow.setVisible (true);
    deliverPostedMessages();

    auto* otherContent = otherWindow.content;
    const auto otherRow = [&] (int row)
    { return dynamic_cast<PluginRowComponent*> (otherContent->listBox.getComponentForRowNumber (row)); };

    // Each window switches off rows the other does not touch, in turn.
    for (int i = 0; i < 5; ++i)
    {
        rowComponent (2 * i)->toggle.triggerClick();
        deliverPostedMessages();
        otherRow (2 * i + 1)->toggle.triggerClick();
        deliverPostedMessages();
    }

    EXPECT_EQ (nullptr, findAlert (kNotSaved));

    PluginDatabase reread (formatManager);
    reread.loadDisabled();
    EXPECT_EQ (10u, reread.disabled.size());
    EXPECT_EQ (10u, reread.userTouched.size());

    // The window that wrote last shows every plug-in off.
    for (int row = 0; row < 10; ++row)
        EXPECT_FALSE (otherRow (row)->toggle.getToggleState()) << row;
}
