/*
 * Sends pointer and key events over an X connection of its own, opened by the constructor and
 * closed by the destructor. The sending methods need that connection to be open, so isConnected()
 * comes first.
 */
#include "ui/FakeInput.h"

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
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

// The pointer moves first because button events carry no position; screen -1 means the one the
// pointer is on.
void FakeInput::click (juce::Point<int> screenPosition, unsigned int button)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (d, button, True, CurrentTime);
    XTestFakeButtonEvent (d, button, False, CurrentTime);
    XFlush (d);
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

// The symbol becomes a keycode without any Shift press.
void FakeInput::sendKey (unsigned long keySymbol, bool down)
{
    auto* d = asDisplay (display);
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) keySymbol), down ? True : False, CurrentTime);
    XFlush (d);
}
