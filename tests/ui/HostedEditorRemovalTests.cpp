// A hosted plug-in editor that is a native X window reports each change of its window to the
// embedding JUCE window, which answers a window that may not be resized by laying it out again
// in a posted message. The editor may be gone before that message runs: here the host's window
// closes in the same batch of X events, taking the main window and the hosted editor with it.

#include "MainWindowTestSupport.h"

// Xlib's macros after every JUCE header.
#include <X11/Xlib.h>

namespace
{
/** A host's plug-in window: the editor is its content, and closing the window deletes it. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (std::function<void()> onCloseToUse)
        : juce::DocumentWindow ("Host", juce::Colours::black, juce::DocumentWindow::closeButton)
        , onClose (std::move (onCloseToUse))
    {
    }

    void closeButtonPressed() override { onClose(); }

private:
    std::function<void()> onClose;
};

/** The window JUCE embeds a hosted editor's native window in, and the plug-in's own window
    inside it; zeros until the plug-in's window is shown there. */
struct EmbeddedWindows
{
    ::Window embedding = 0;
    ::Window plugin = 0;

    static EmbeddedWindows of (juce::Component& hostedEditor)
    {
        EmbeddedWindows found;

        for (auto* child : hostedEditor.getChildren())
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
                found.embedding = (::Window) embedded->getHostWindowID();

        auto* display = found.embedding != 0 ? XOpenDisplay (nullptr) : nullptr;

        if (display == nullptr)
            return {};

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, found.embedding, &root, &parent, &children, &count) != 0 && count > 0)
        {
            XWindowAttributes attributes;

            if (XGetWindowAttributes (display, children[0], &attributes) != 0 && attributes.map_state == IsViewable)
                found.plugin = children[0];
        }

        if (children != nullptr)
            XFree (children);

        XCloseDisplay (display);
        return found;
    }
};

class HostedEditorRemoval : public MainWindowTest
{
};
} // namespace

TEST_F (HostedEditorRemoval, HostWindowClosedWhileTheEditorWindowsChangeIsQueued)
{
    ASSERT_TRUE (hostInstrument());
    openEditor();
    ASSERT_NE (nullptr, access().hostedEditor());

    HostWindow window ([this] { editor.reset(); });
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);

    EmbeddedWindows windows;
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            windows = EmbeddedWindows::of (*access().hostedEditor());
            return windows.plugin != 0;
        }))
        << "the test instrument's editor window is embedded";

    // The plug-in's window reports a new configuration, as it does when another X client resizes
    // it, then the user closes the host's window. Both are sent to the window that JUCE created,
    // so they reach JUCE in this order and in one batch: the close runs after the report was
    // answered with a posted layout and before that layout runs.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (nullptr, display);
    XWindowAttributes attributes;
    ASSERT_NE (0, XGetWindowAttributes (display, windows.plugin, &attributes));

    XEvent configure{};
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = windows.plugin;
    configure.xconfigure.window = windows.plugin;
    configure.xconfigure.width = attributes.width + 16;
    configure.xconfigure.height = attributes.height + 16;
    XSendEvent (display, windows.embedding, False, NoEventMask, &configure);

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = (::Window) window.getPeer()->getNativeHandle();
    close.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, close.xclient.window, False, NoEventMask, &close);
    XSync (display, False);
    XCloseDisplay (display);

    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor == nullptr; })) << "the host's window closed";

    // The layout posted for the change runs now, after everything it would have laid out is gone.
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    EXPECT_TRUE (runMessageLoopUntil ([&delivered] { return delivered; }));

    // The processor and its hosted instrument carry on: a new window shows the editor again.
    openEditor();
    EXPECT_NE (nullptr, access().hostedEditor());
}
