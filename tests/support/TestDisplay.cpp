#include "support/TestDisplay.h"

#if defined(__linux__)
#include <X11/Xlib.h>

#include <array>

namespace
{
// JUCE installs an X error handler only for a standalone application, so a test program keeps
// Xlib's default handler, which ends the process on any error. Test programs share one server:
// a window of another program can vanish between JUCE listing it and asking about it, and the
// BadWindow that follows must be ignored as JUCE ignores it in an application.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void prepareTestDisplay()
{
    // The atoms a window manager would have created before any client asked for them.
    static constexpr std::array kWindowManagerAtoms{
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE",
        "_MOTIF_WM_HINTS",
    };

    // Kept open until the process ends: while one client holds a connection, the server
    // keeps its atoms even when started without -noreset.
    static Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XSetErrorHandler (ignoreXError);

    for (const auto* name : kWindowManagerAtoms)
        XInternAtom (display, name, False);

    XSync (display, False);
}
#else
void prepareTestDisplay() {}
#endif
