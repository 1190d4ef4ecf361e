#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/** The window as the X server shows it, hosted plug-in editors included. */
inline juce::Image captureWindow (juce::Component& window)
{
    juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto handle = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    if (auto* captured = XGetImage (display, handle, 0, 0, (unsigned int) window.getWidth(),
                                    (unsigned int) window.getHeight(), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | XGetPixel (captured, x, y))));

        XDestroyImage (captured);
    }

    XCloseDisplay (display);
    return image;
}

/** Whether two pictures have the same size and the same pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The window as the X server shows it once painting has stopped: the same picture several
    captures running. A window that never stops changing is taken as it last was. */
inline juce::Image captureSettledWindow (juce::Component& window)
{
    auto last = captureWindow (window);
    int unchanged = 0;

    runMessageLoopUntil (
        [&]
        {
            auto now = captureWindow (window);
            unchanged = samePixels (now, last) ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 3;
        });

    return last;
}
