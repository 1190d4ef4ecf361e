#pragma once

#include <cstdint>
#include <functional>

/** The few things the main window needs from the windowing system beyond JUCE. Native objects
    cross this interface as untyped pointers so that the window code stays free of platform
    types. All functions are called on the message thread. */

/** Calls back, later on the message thread, after every mouse-down in a window of this
    application other than the one showing the given native view. Returns a handle for
    removeOutsideClickMonitor. A call already posted still runs after the removal. */
void* installOutsideClickMonitor (void* nativeView, std::function<void()> callback);

/** Stops the monitor; a null handle does nothing. */
void removeOutsideClickMonitor (void* monitor);

/** Runs the callable inside its own autorelease pool, so that native objects it releases are
    gone when this returns (only macOS has such pools; elsewhere it just calls). */
void runDrainingAutoreleasePool (const std::function<void()>& callable);

/** Lets the user pick a colour anywhere on the screen; the callback gets 0xffRRGGBB, or 0
    when the pick was cancelled or could not start. It is called exactly once, on the message
    thread. */
void pickColorFromScreen (std::function<void (std::uint32_t)> callback);

/** The colour of one pixel of a native window's content as 0xffRRGGBB; 0 on failure. */
std::uint32_t sampleWindowPixelAt (void* nativeWindow, int x, int y);

/** An image on the clipboard as opaque 0xAARRGGBB pixels, rows top to bottom, its longer side
    at most 512; the buffer comes from calloc and the caller frees it. False when there is none. */
bool readClipboardImageARGB (void** pixels, int* width, int* height);
