#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

/** Where the X server shows a hosted editor's native window, in screen pixels: the window JUCE
    embeds it in and the plug-in's own window inside that. Empty rectangles when the editor has
    no embedded window or the server does not know it. */
struct EmbeddedEditorWindow
{
    juce::Rectangle<int> host;
    juce::Rectangle<int> client;
    bool viewable = false;

    static EmbeddedEditorWindow of (juce::Component& editor)
    {
        EmbeddedEditorWindow found;
        ::Window hostWindow = 0;

        for (auto* child : editor.getChildren())
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
                hostWindow = (::Window) embedded->getHostWindowID();

        if (hostWindow == 0)
            return found;

        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return found;

        const auto onScreen = [display] (::Window window, XWindowAttributes& attributes)
        {
            int x = 0, y = 0;
            ::Window ignored = 0;

            if (XGetWindowAttributes (display, window, &attributes) == 0 ||
                !XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &ignored))
                return juce::Rectangle<int>();

            return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
        };

        XWindowAttributes attributes;
        found.host = onScreen (hostWindow, attributes);
        found.viewable = attributes.map_state == IsViewable;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, hostWindow, &root, &parent, &children, &count) != 0 && count > 0)
            found.client = onScreen (children[0], attributes);

        if (children != nullptr)
            XFree (children);

        XCloseDisplay (display);
        return found;
    }
};
