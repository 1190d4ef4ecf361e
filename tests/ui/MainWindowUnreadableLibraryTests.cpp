// A library that cannot be read is not an empty one: opening the window tells the user once
// where its files were kept, and opening the browser starts no scan by itself.

#include "HostedWindowTestSupport.h"
#include "text/UnreadableFile.h"

namespace
{
using BrowserTest::alertMessage;
using BrowserTest::pressAlertButton;
using BrowserTest::waitForAlert;

class UnreadableLibrary : public HostedWindowTest
{
protected:
    void TearDown() override
    {
        while (auto* alert = BrowserTest::findAlert ("Plugin Library Unreadable"))
            pressAlertButton (*alert, "OK");

        HostedWindowTest::TearDown();
    }
};
} // namespace

TEST_F (UnreadableLibrary, IsKeptAsideToldOnceAndStartsNoScan)
{
    // Consent was given long ago; the library is one no scan could have written.
    const auto folder = LibraryTest::libraryFolder();
    const auto knownPlugins = folder.getChildFile ("known_plugins.xml");
    const std::string bytes = "<!DOCTYPE x><KNOWNPLUGINS/>";
    LibraryTest::writeBytes (knownPlugins, bytes);
    ASSERT_TRUE (folder.getChildFile ("drive_access_granted").create().wasOk());
    LibraryTest::copyBundle ("KorvaneTestInstrument", userPluginFolder());

    openWindow();

    auto* told = waitForAlert ("Plugin Library Unreadable");
    ASSERT_NE (told, nullptr);
    EXPECT_TRUE (alertMessage (*told).contains ("known_plugins.xml - kept as known_plugins.unreadable.xml"))
        << alertMessage (*told);
    pressAlertButton (*told, "OK");

    click (access().loadButton());
    ASSERT_NE (browserWindow(), nullptr);
    EXPECT_TRUE (browserWindow()->isVisible());
    EXPECT_FALSE (browser().isScanning()) << "the unreadable library started a scan by itself";
    EXPECT_EQ (nullptr, BrowserTest::findAlert ("Allow Plugin Scan"));
    EXPECT_EQ (bytes, LibraryTest::readBytes (UnreadableFile::asideNameFor (knownPlugins)));

    // The next opening has nothing to tell.
    editor.reset();
    openWindow();
    deliverPostedMessages();
    EXPECT_EQ (nullptr, BrowserTest::findAlert ("Plugin Library Unreadable"));
    EXPECT_EQ (bytes, LibraryTest::readBytes (UnreadableFile::asideNameFor (knownPlugins)));
}
