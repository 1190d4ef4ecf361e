// The browser and the files around it: a library folder that cannot be created is said so
// instead of asking for consent again and again, and a "browser_state.xml" that is not a
// regular file is unreadable, never waited on, and kept aside by the next switch's write.

#include "BrowserTestSupport.h"

#include "support/FifoWatchdog.h"
#include "support/MessageLoop.h"
#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace BrowserTest;
using LibraryTest::libraryFolder;

namespace
{
class BrowserFiles : public BrowserWindowTest
{
protected:
    void TearDown() override
    {
        while (auto* alert = findAlert ("Plugin Folder Unavailable"))
            pressAlertButton (*alert, "OK");

        BrowserWindowTest::TearDown();
        libraryFolder().deleteRecursively();
        libraryFolder().deleteFile();
    }
};
} // namespace

TEST_F (BrowserFiles, ALibraryFolderThatCannotBeCreatedIsSaidSoOnce)
{
    // A plain file where the library's folder would be.
    libraryFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (libraryFolder().replaceWithText ("not a folder"));
    installBundles ({"KorvaneTestInstrument"});
    openBrowser();

    content->scanButton.triggerClick();
    auto* consent = waitForAlert ("Allow Plugin Scan");
    ASSERT_NE (consent, nullptr);
    pressAlertButton (*consent, "Allow & Scan");

    auto* told = waitForAlert ("Plugin Folder Unavailable");
    ASSERT_NE (told, nullptr);
    EXPECT_TRUE (alertMessage (*told).contains (libraryFolder().getFullPathName()));
    EXPECT_EQ (nullptr, findAlert ("Allow Plugin Scan")) << "the question came back";
    EXPECT_FALSE (content->isScanning());
    pressAlertButton (*told, "OK");
    EXPECT_TRUE (libraryFolder().existsAsFile());
}

namespace
{
struct StateFileCase
{
    const char* name;
    bool fifo; // else a link to /dev/zero
};

class NotAStateFile : public BrowserFiles, public ::testing::WithParamInterface<StateFileCase>
{
};
} // namespace

TEST_P (NotAStateFile, IsUnreadableAndKeptAsideFromTheNextWrite)
{
    const auto file = getBrowserStateFile();
    file.getParentDirectory().createDirectory();

    if (GetParam().fifo)
        ASSERT_EQ (0, ::mkfifo (file.getFullPathName().toRawUTF8(), 0644));
    else
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));

    EXPECT_TRUE (returnsWithoutAWriter (file, [this] { openBrowser(); }));
    EXPECT_TRUE (content->vst3Toggle.getToggleState());

    const auto kept = UnreadableFile::asideNameFor (file);
    EXPECT_FALSE (kept.exists()) << "opening writes nothing";

    content->auToggle.triggerClick();
    deliverPostedMessages();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (kept.exists());
    EXPECT_EQ (!GetParam().fifo, kept.isSymbolicLink());
}

INSTANTIATE_TEST_SUITE_P (Cases, NotAStateFile,
                          ::testing::Values (StateFileCase{"Fifo", true}, StateFileCase{"LinkToDevZero", false}),
                          [] (const auto& info) { return std::string (info.param.name); });
