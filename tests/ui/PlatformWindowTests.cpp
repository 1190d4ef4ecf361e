/*
 * Exercises the native window functions on a real X11 display: the monitor for clicks outside a
 * window, the screen colour picker, the window pixel reader and the clipboard image reader. Two
 * plain coloured windows stand side by side, and a fake input connection clicks and types at
 * screen positions. Callbacks arrive through the message loop, so a test waits for the first one
 * and then delivers what is still posted, to catch a second.
 */
#include "support/FakeInput.h"
#include "support/MessageLoop.h"
#include "ui/ColourWindow.h"
#include "ui/PlatformWindowFunctions.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace
{
// The watched window covers x from 100 to 299 and the other one x from 400 to 599, both y from 100
// to 299. A click at (150, 150) is therefore inside the watched window and one at (450, 150)
// outside it.
class PlatformWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isConnected());
        // A window exists before it is painted, so the tests start only once each shows its own
        // colour; earlier clicks or pixel reads could miss it.
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return sampleWindowPixelAt (watched.nativeHandle(), 10, 10) == kWatched; }))
            << "the watched window never showed its colour";
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return sampleWindowPixelAt (other.nativeHandle(), 10, 10) == kOther; }));
    }

    static constexpr std::uint32_t kWatched = 0xff3366ccu;
    static constexpr std::uint32_t kOther = 0xffcc6633u;

    FakeInput input;
    ColourWindow watched{juce::Colour (kWatched), {100, 100, 200, 200}};
    ColourWindow other{juce::Colour (kOther), {400, 100, 200, 200}};
};
} // namespace

TEST_F (PlatformWindow, ClicksInsideTheWatchedWindowNeverCallBack)
{
    int calls = 0;
    auto* monitor = installOutsideClickMonitor (watched.nativeHandle(), [&calls] { ++calls; });

    ASSERT_TRUE (input.clickSeenBy (watched, {150, 150}));
    ASSERT_TRUE (input.clickSeenBy (watched, {160, 160}, 3));
    // The monitor posts its call, so the count means something only after the posted messages have
    // run.
    deliverPostedMessages();

    EXPECT_EQ (0, calls);
    removeOutsideClickMonitor (monitor);
}

TEST_F (PlatformWindow, ClickInAnotherWindowCallsBackOnceLater)
{
    int calls = 0;
    bool otherSawTheClick = false;
    auto* monitor = installOutsideClickMonitor (watched.nativeHandle(), [&calls] { ++calls; });

    struct ClickSeen : juce::MouseListener
    {
        explicit ClickSeen (bool& flag)
            : seen (flag)
        {
        }
        void mouseDown (const juce::MouseEvent&) override { seen = true; }
        bool& seen;
    } seen (otherSawTheClick);
    other.addMouseListener (&seen, false);

    ASSERT_TRUE (input.clickOn (other, {450, 150}));

    EXPECT_TRUE (runMessageLoopUntil ([&calls] { return calls > 0; }));
    // The wait above ends at the first call. Delivering the rest gives a second call for the same
    // click the chance to show.
    deliverPostedMessages();
    EXPECT_EQ (1, calls);
    EXPECT_TRUE (otherSawTheClick);

    other.removeMouseListener (&seen);
    removeOutsideClickMonitor (monitor);
}

TEST_F (PlatformWindow, RemovalRightAfterANoticedClickStillRunsThePostedCall)
{
    int calls = 0;
    // The variable is not const because the listener below removes the monitor through a reference
    // and sets it to null, which is also the sign the test waits for.
    void* monitor = installOutsideClickMonitor (watched.nativeHandle(), [&calls] { ++calls; });

    // JUCE tells a window's own mouse listeners after the desktop's, so this sees the same
    // click just after the monitor did, before the monitor's posted call can have run.
    struct RemoveOnClick : juce::MouseListener
    {
        explicit RemoveOnClick (void*& handle)
            : monitor (handle)
        {
        }
        void mouseDown (const juce::MouseEvent&) override
        {
            removeOutsideClickMonitor (monitor);
            monitor = nullptr;
        }
        void*& monitor;
    } remover (monitor);
    other.addMouseListener (&remover, false);

    ASSERT_TRUE (input.clickOn (other, {450, 150}));

    EXPECT_TRUE (runMessageLoopUntil ([&monitor] { return monitor == nullptr; }));
    deliverPostedMessages();
    // Removal stops further watching but does not withdraw a call already posted. The second click
    // then leaves the count at 1.
    EXPECT_EQ (1, calls);

    ASSERT_TRUE (input.clickSeenBy (other, {460, 160}));
    deliverPostedMessages();
    EXPECT_EQ (1, calls);

    other.removeMouseListener (&remover);
}

TEST_F (PlatformWindow, NullMonitorRemovalDoesNothing)
{
    removeOutsideClickMonitor (nullptr);

    int calls = 0;
    runDrainingAutoreleasePool ([&calls] { ++calls; });
    // An empty function must be accepted and skipped; only the first call counts.
    runDrainingAutoreleasePool ({});
    EXPECT_EQ (1, calls);
}

TEST_F (PlatformWindow, PickedColourIsThePixelUnderTheClick)
{
    // Results are collected in a list, so the comparison checks both the colour and that the
    // callback ran exactly once.
    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });

    input.click ({450, 150});

    EXPECT_TRUE (runMessageLoopUntil ([&results] { return !results.empty(); }));
    deliverPostedMessages();
    EXPECT_EQ (std::vector<std::uint32_t>{kOther}, results);
}

TEST_F (PlatformWindow, EscapeCancelsThePick)
{
    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });

    input.tap (XK_Escape);

    EXPECT_TRUE (runMessageLoopUntil ([&results] { return !results.empty(); }));
    deliverPostedMessages();
    // Zero stands for no colour. It cannot be confused with a picked one such as 0xffcc6633, whose
    // alpha is ff.
    EXPECT_EQ (std::vector<std::uint32_t>{0u}, results);

    // The grab has ended: a click reaches the windows again and picks nothing.
    EXPECT_TRUE (input.clickSeenBy (other, {450, 150}));
    deliverPostedMessages();
    EXPECT_EQ (1u, results.size());
}

TEST_F (PlatformWindow, PickThatCannotGrabThePointerGivesNoColour)
{
    auto* display = static_cast<Display*> (input.nativeDisplay());
    // X gives the pointer grab to one client at a time, so while the test's own connection holds
    // it, the picker's attempt is refused.
    ASSERT_EQ (GrabSuccess, XGrabPointer (display, DefaultRootWindow (display), False, ButtonPressMask, GrabModeAsync,
                                          GrabModeAsync, None, None, CurrentTime));
    XSync (display, False);

    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });
    deliverPostedMessages();

    // The ungrab request is only queued; the sync sends it and waits for the server, so the
    // pointer is free for whatever runs next.
    XUngrabPointer (display, CurrentTime);
    XSync (display, False);
    EXPECT_EQ (std::vector<std::uint32_t>{0u}, results);
}

TEST_F (PlatformWindow, WindowPixelsReadInsideTheWindowOnly)
{
    EXPECT_EQ (kWatched, sampleWindowPixelAt (watched.nativeHandle(), 0, 0));
    // The window is 200 wide, so 199 is the last column inside, and 200 and -1 are the first ones
    // outside.
    EXPECT_EQ (kWatched, sampleWindowPixelAt (watched.nativeHandle(), 199, 199));
    EXPECT_EQ (0u, sampleWindowPixelAt (watched.nativeHandle(), 200, 10));
    EXPECT_EQ (0u, sampleWindowPixelAt (watched.nativeHandle(), -1, 10));
    EXPECT_EQ (0u, sampleWindowPixelAt (nullptr, 10, 10));
    // For an id that names no window, Xlib's default error handler would end the process, so the
    // reader has to return zero instead.
    EXPECT_EQ (0u, sampleWindowPixelAt ((void*) (juce::pointer_sized_uint) 0x7fffff0, 10, 10));
}

TEST_F (PlatformWindow, EmptyClipboardGivesNoImage)
{
    void* pixels = nullptr;
    int width = -1, height = -1;

    EXPECT_FALSE (readClipboardImageARGB (&pixels, &width, &height));
    EXPECT_EQ (nullptr, pixels);
}
