#include "support/MessageLoop.h"
#include "ui/ColourWindow.h"
#include "ui/PlatformWindowFunctions.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace
{
/** Real pointer and key events through the X server's test extension, as a user's would be. */
class FakeInput
{
public:
    FakeInput()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void click (int x, int y, unsigned int button = 1)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XFlush (display);
    }

    void press (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }

    Display* const display;
};

class PlatformWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (nullptr, input.display);
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return sampleWindowPixelAt (watched.nativeHandle(), 10, 10) == kWatched; }))
            << "the watched window never showed its colour";
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return sampleWindowPixelAt (other.nativeHandle(), 10, 10) == kOther; }));
    }

    /** Delivers what is queued, without waiting for more than the given time. */
    static void settle (int ms = 150) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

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

    input.click (150, 150);
    input.click (160, 160, 3);
    settle();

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

    input.click (450, 150);

    EXPECT_TRUE (runMessageLoopUntil ([&calls] { return calls > 0; }));
    settle();
    EXPECT_EQ (1, calls);
    EXPECT_TRUE (otherSawTheClick);

    other.removeMouseListener (&seen);
    removeOutsideClickMonitor (monitor);
}

TEST_F (PlatformWindow, RemovalRightAfterANoticedClickStillRunsThePostedCall)
{
    int calls = 0;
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

    input.click (450, 150);

    EXPECT_TRUE (runMessageLoopUntil ([&monitor] { return monitor == nullptr; }));
    settle();
    EXPECT_EQ (1, calls);

    input.click (460, 160);
    settle();
    EXPECT_EQ (1, calls);

    other.removeMouseListener (&remover);
}

TEST_F (PlatformWindow, NullMonitorRemovalDoesNothing)
{
    removeOutsideClickMonitor (nullptr);

    int calls = 0;
    runDrainingAutoreleasePool ([&calls] { ++calls; });
    runDrainingAutoreleasePool ({});
    EXPECT_EQ (1, calls);
}

TEST_F (PlatformWindow, PickedColourIsThePixelUnderTheClick)
{
    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });

    input.click (450, 150);

    EXPECT_TRUE (runMessageLoopUntil ([&results] { return !results.empty(); }));
    settle();
    EXPECT_EQ (std::vector<std::uint32_t>{kOther}, results);
}

TEST_F (PlatformWindow, EscapeCancelsThePick)
{
    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });

    input.press (XK_Escape);

    EXPECT_TRUE (runMessageLoopUntil ([&results] { return !results.empty(); }));
    settle();
    EXPECT_EQ (std::vector<std::uint32_t>{0u}, results);

    // The grab has ended: a click reaches the windows again and picks nothing.
    input.click (450, 150);
    settle();
    EXPECT_EQ (1u, results.size());
}

TEST_F (PlatformWindow, PickThatCannotGrabThePointerGivesNoColour)
{
    ASSERT_EQ (GrabSuccess, XGrabPointer (input.display, DefaultRootWindow (input.display), False, ButtonPressMask,
                                          GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
    XSync (input.display, False);

    std::vector<std::uint32_t> results;
    pickColorFromScreen ([&results] (std::uint32_t colour) { results.push_back (colour); });
    settle (50);

    XUngrabPointer (input.display, CurrentTime);
    XSync (input.display, False);
    EXPECT_EQ (std::vector<std::uint32_t>{0u}, results);
}

TEST_F (PlatformWindow, WindowPixelsReadInsideTheWindowOnly)
{
    EXPECT_EQ (kWatched, sampleWindowPixelAt (watched.nativeHandle(), 0, 0));
    EXPECT_EQ (kWatched, sampleWindowPixelAt (watched.nativeHandle(), 199, 199));
    EXPECT_EQ (0u, sampleWindowPixelAt (watched.nativeHandle(), 200, 10));
    EXPECT_EQ (0u, sampleWindowPixelAt (watched.nativeHandle(), -1, 10));
    EXPECT_EQ (0u, sampleWindowPixelAt (nullptr, 10, 10));
    EXPECT_EQ (0u, sampleWindowPixelAt ((void*) (juce::pointer_sized_uint) 0x7fffff0, 10, 10));
}

TEST_F (PlatformWindow, EmptyClipboardGivesNoImage)
{
    void* pixels = nullptr;
    int width = -1, height = -1;

    EXPECT_FALSE (readClipboardImageARGB (&pixels, &width, &height));
    EXPECT_EQ (nullptr, pixels);
}
