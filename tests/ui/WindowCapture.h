#pragma once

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
