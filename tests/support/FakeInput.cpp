/*
 * Sends mouse and key events through the XTest extension on an X connection of its own, separate
 * from JUCE's, and asks the server what is on screen. The senders end in XSync, so the server has
 * handled the requests when they return, but JUCE sees the events only once its message loop runs.
 * That is why the checked clicks turn the loop, before the click to let the window appear and
 * after it to let it arrive.
 */
#include "support/FakeInput.h"

#include "support/MessageLoop.h"
#include "ui/PlatformWindowFunctions.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

FakeInput::FakeInput()
    : display (XOpenDisplay (nullptr))
{
}

FakeInput::~FakeInput()
{
    if (display == nullptr)
        return;

    // Auto-repeat is a setting of the whole server and would stay off after this connection
    // closes.
    if (restoreAutoRepeat)
        XAutoRepeatOn (asDisplay (display));

    XCloseDisplay (asDisplay (display));
}

void FakeInput::holdKeysWithoutRepeat()
{
    auto* d = asDisplay (display);
    XKeyboardState keyboard{};
    XGetKeyboardControl (d, &keyboard);
    // Keeps an earlier true: a second call finds repeat already off, and would otherwise forget to
    // restore it.
    restoreAutoRepeat = restoreAutoRepeat || keyboard.global_auto_repeat == AutoRepeatModeOn;
    XAutoRepeatOff (d);
    XSync (d, False);
}

void FakeInput::click (juce::Point<int> screenPosition, unsigned int button)
{
    auto* d = asDisplay (display);
    // The pointer moves first because button events carry no position; they land where it is.
    // CurrentTime is 0 and serves here as the delay in milliseconds.
    XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (d, button, True, CurrentTime);
    XTestFakeButtonEvent (d, button, False, CurrentTime);
    XSync (d, False);
}

bool FakeInput::clickOn (const juce::Component& window, juce::Point<int> screenPosition, unsigned int button)
{
    // JUCE maps a window on its own connection when it gets to it; a click sent before that
    // lands on whatever was there.
    if (!runMessageLoopUntil ([&] { return isShownAt (window, screenPosition); }))
        return false;

    click (screenPosition, button);
    return true;
}

bool FakeInput::clickSeenBy (juce::Component& component, juce::Point<int> screenPosition, unsigned int button)
{
    struct MouseDownSeen : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { seen = true; }

        bool seen = false;
    } listener;

    // With true, a press on a nested child counts as seen as well. The listener lives on this
    // stack frame, so it is removed on failure too.
    component.addMouseListener (&listener, true);
    const auto seen =
        clickOn (component, screenPosition, button) && runMessageLoopUntil ([&listener] { return listener.seen; });
    component.removeMouseListener (&listener);
    return seen;
}

void FakeInput::keyDown (unsigned long keySymbol)
{
    sendKey (keySymbol, true);
}

void FakeInput::keyUp (unsigned long keySymbol)
{
    sendKey (keySymbol, false);
}

void FakeInput::tap (unsigned long keySymbol)
{
    keyDown (keySymbol);
    keyUp (keySymbol);
}

void FakeInput::sendKey (unsigned long keySymbol, bool down)
{
    auto* d = asDisplay (display);
    // Only the key itself is sent, with no modifiers: a capital letter usually shares its key with
    // the small one and needs Shift held down separately.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) keySymbol), down ? True : False, CurrentTime);
    XSync (d, False);
}

bool FakeInput::isShownAt (const juce::Component& window, juce::Point<int> screenPosition) const
{
    auto* peer = window.getPeer();

    if (peer == nullptr || display == nullptr)
        return false;

    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    int x = 0, y = 0;
    ::Window uppermost = None;

    // With no window manager, JUCE's top-level windows are children of the root window.
    if (XTranslateCoordinates (d, root, root, screenPosition.x, screenPosition.y, &x, &y, &uppermost) == 0)
        return false;

    return uppermost == (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
}

juce::uint32 FakeInput::screenColourAt (juce::Point<int> screenPosition) const
{
    if (display == nullptr)
        return 0;

    const auto root = DefaultRootWindow (asDisplay (display));
    return sampleWindowPixelAt ((void*) (juce::pointer_sized_uint) root, screenPosition.x, screenPosition.y);
}

bool FakeInput::pointerIsGrabbed() const
{
    auto* d = asDisplay (display);
    // Tries a grab to learn whether another client, which includes JUCE's own connection, holds
    // one. A grab that succeeds is released at once, or this connection would keep the pointer.
    // Other failures count as not grabbed.
    const auto result = XGrabPointer (d, DefaultRootWindow (d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                      None, None, CurrentTime);

    if (result == GrabSuccess)
        XUngrabPointer (d, CurrentTime);

    XSync (d, False);
    return result == AlreadyGrabbed;
}
