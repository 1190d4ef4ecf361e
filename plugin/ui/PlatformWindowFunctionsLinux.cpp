/*
 * Serves window needs that JUCE does not cover, using JUCE's global mouse listener for outside
 * clicks and plain Xlib for pixels, the screen colour pick and the clipboard. Each Xlib operation
 * opens its own display connection, so its events, grabs and windows stay apart from those of
 * JUCE's connection, and closes it when done. The colour pick outlives the call that starts it: a
 * timer polls its connection until a click or Escape ends it. Clipboard reading instead waits on
 * the calling thread, asking for one image type after another. Both pixel readers share one
 * routine, which turns X errors into the result 0.
 */
#include "ui/PlatformWindowFunctions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>

namespace
{
//==============================================================================
class OutsideClickMonitor : public juce::MouseListener
{
public:
    OutsideClickMonitor (void* windowToWatch, std::function<void()> callback)
        : watchedWindow (windowToWatch)
        , held (std::make_shared<std::function<void()>> (std::move (callback)))
    {
    }

    // Compares the native handle of the clicked component's peer with the watched one. A component
    // without a peer leaves the handle null, which counts as outside whenever the watched handle
    // is not null.
    void mouseDown (const juce::MouseEvent& event) override
    {
        void* clickedWindow = nullptr;

        if (event.eventComponent != nullptr)
            if (auto* peer = event.eventComponent->getPeer())
                clickedWindow = peer->getNativeHandle();

        if (clickedWindow == watchedWindow)
            return;

        // Each posted call holds the callback, so one noticed before a removal still runs.
        juce::MessageManager::callAsync (
            [callback = held]
            {
                // Calling an empty std::function would throw, so a monitor installed without a
                // callback does nothing here.
                if (*callback)
                    (*callback)();
            });
    }

private:
    void* const watchedWindow;
    const std::shared_ptr<std::function<void()>> held;
};

//==============================================================================
/** Swallows the X errors of one connection's requests while it exists: Xlib's default answer
    to an error is to end the process, and a window can disappear between two requests. */
class ScopedXErrorTrap
{
public:
    explicit ScopedXErrorTrap (Display* displayToWatch)
        : display (displayToWatch)
    {
        // Errors arrive asynchronously. This round trip delivers those of earlier requests to the
        // previous handler, so they are not counted against this trap.
        XSync (display, False);
        failed() = false;
        previous = XSetErrorHandler (&record);
    }

    ~ScopedXErrorTrap()
    {
        // Errors still on their way must reach `record` before the previous handler is back, or
        // they would go to that handler instead.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    // Waits for the server to process everything sent so far, so the answer covers all earlier
    // requests on this connection. Each call costs a round trip.
    bool hasFailed() const
    {
        XSync (display, False);
        return failed();
    }

private:
    // An Xlib error handler is a plain function without a user pointer, so the flag has to be
    // static. All traps share it and each new one clears it, so a trap nested in another would
    // wipe the outer one's result.
    static bool& failed()
    {
        static bool value = false;
        return value;
    }

    static int record (Display*, XErrorEvent*)
    {
        failed() = true;
        return 0;
    }

    Display* display;
    XErrorHandler previous = nullptr;
};

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// Extracts the channel selected by the mask and stretches it to 0..255, rounding to nearest. With
// mask 0xf800 the shift is 11 and the maximum 31, so a value of 16 gives (16 * 255 + 15) / 31 =
// 132. An 8-bit channel comes out unchanged.
std::uint32_t channelOf (unsigned long pixel, unsigned long mask)
{
    // The search for the lowest set bit below would find none in an empty mask and never end
    // properly.
    if (mask == 0)
        return 0;

    int shift = 0;

    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    return (std::uint32_t) ((value * 255 + maximum / 2) / maximum);
}

/** The colour of one pixel of a drawable as 0xffRRGGBB, or 0 when it cannot be read. */
std::uint32_t readPixel (Display* display, ::Window window, int x, int y)
{
    // Declared first so that it outlives every request below, including XGetImage, whose window
    // may vanish after its attributes were read.
    const ScopedXErrorTrap trap (display);

    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) == 0 || trap.hasFailed())
        return 0;

    // XGetImage raises an error for a rectangle outside the drawable, and the visual is needed for
    // its channel masks.
    if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height || attributes.visual == nullptr)
        return 0;

    auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);

    const auto* visual = attributes.visual;
    // The alpha byte is always set, so a black pixel gives 0xff000000 and stays distinct from the
    // 0 that reports failure.
    return 0xff000000u | (channelOf (pixel, visual->red_mask) << 16) | (channelOf (pixel, visual->green_mask) << 8) |
           channelOf (pixel, visual->blue_mask);
}

//==============================================================================
/** A pointer grab with a crosshair on a connection of its own; polled from the message thread
    and deleted when the pick ends. */
class ScreenColourPick : private juce::Timer
{
public:
    // Either calls back with 0 before returning, when the display or the pointer grab is refused,
    // or hands connection, cursor and callback to a heap object that deletes itself in `finish`.
    static void start (std::function<void (std::uint32_t)> callback)
    {
        DisplayConnection display (XOpenDisplay (nullptr));

        if (display == nullptr)
        {
            callback (0);
            return;
        }

        const auto root = DefaultRootWindow (display.get());
        const auto cursor = XCreateFontCursor (display.get(), XC_crosshair);
        const auto grabbed = XGrabPointer (display.get(), root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                           None, cursor, CurrentTime);

        // The grab is refused, for example, while another client holds the pointer. No pick object
        // exists yet, so the cursor is freed here; the connection closes with `display`.
        if (grabbed != GrabSuccess)
        {
            XFreeCursor (display.get(), cursor);
            callback (0);
            return;
        }

        // Without the keyboard the user can still end the pick with a click.
        XGrabKeyboard (display.get(), root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XFlush (display.get());

        auto* pick = new ScreenColourPick (std::move (display), cursor, std::move (callback));
        pick->startTimer (10);
    }

private:
    ScreenColourPick (DisplayConnection connection, Cursor crosshair, std::function<void (std::uint32_t)> callback)
        : display (std::move (connection))
        , cursor (crosshair)
        , onPicked (std::move (callback))
    {
    }

    // The grabs are released while the connection is still open, since members are destroyed only
    // after this body has run.
    ~ScreenColourPick() override
    {
        XUngrabKeyboard (display.get(), CurrentTime);
        XUngrabPointer (display.get(), CurrentTime);
        XFreeCursor (display.get(), cursor);
        XFlush (display.get());
    }

    void timerCallback() override
    {
        // XNextEvent blocks on an empty queue, so it is called only while events are pending;
        // otherwise the message thread would hang until the next input.
        while (XPending (display.get()) > 0)
        {
            XEvent event;
            XNextEvent (display.get(), &event);

            if (event.type == ButtonPress)
            {
                const auto root = DefaultRootWindow (display.get());
                // `finish` deletes this object, so the loop must be left at once without touching
                // a member again. The pixel is read before that, while the connection still
                // exists.
                return finish (readPixel (display.get(), root, event.xbutton.x_root, event.xbutton.y_root));
            }

            if (event.type == KeyPress && XLookupKeysym (&event.xkey, 0) == XK_Escape)
                return finish (0);
        }
    }

    void finish (std::uint32_t colour)
    {
        stopTimer();
        // The callback is moved out because the object is gone by the time it runs. By then the
        // grabs are released and the connection is closed, so the callback may show a window or
        // start another pick.
        auto callback = std::move (onPicked);
        delete this;

        if (callback)
            callback (colour);
    }

    DisplayConnection display;
    Cursor cursor;
    std::function<void (std::uint32_t)> onPicked;
};

//==============================================================================
/** The clipboard's content converted to one type, or an empty block when its owner gives none
    within a short wait. Transfers in pieces (INCR) are not taken. */
juce::MemoryBlock readClipboardAs (Display* display, ::Window requestor, const char* typeName)
{
    const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
    const auto target = XInternAtom (display, typeName, False);
    const auto property = XInternAtom (display, "KORVANE_CLIPBOARD", False);

    // The clipboard's owner is asked to write the converted data into `property` on the requestor
    // window and then to send a SelectionNotify event there.
    XConvertSelection (display, clipboard, target, property, requestor, CurrentTime);
    XFlush (display);

    const auto end = juce::Time::getMillisecondCounter() + 500;
    XEvent event;

    for (;;)
    {
        // Does not block, so an owner that never answers costs at most about the 500 ms set above.
        if (XCheckTypedWindowEvent (display, requestor, SelectionNotify, &event))
            break;

        if (juce::Time::getMillisecondCounter() > end)
            return {};

        juce::Thread::sleep (2);
    }

    // The owner answers with no property when it cannot supply this type.
    if (event.xselection.property == None)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    juce::MemoryBlock result;

    // The length counts 32-bit units, so up to 256 MiB are read. Passing True deletes the property
    // once it is read to its end, leaving it free for the next type.
    if (XGetWindowProperty (display, requestor, property, 0, 64 * 1024 * 1024, True, AnyPropertyType, &type, &format,
                            &count, &remaining, &data) == Success &&
        data != nullptr)
    {
        // With format 8 the item count equals the byte count, which `append` relies on.
        if (format == 8 && type != XInternAtom (display, "INCR", False))
            result.append (data, count);

        XFree (data);
    }

    return result;
}
} // namespace

//==============================================================================
void* installOutsideClickMonitor (void* nativeView, std::function<void()> callback)
{
    auto* monitor = new OutsideClickMonitor (nativeView, std::move (callback));
    juce::Desktop::getInstance().addGlobalMouseListener (monitor);
    return monitor;
}

void removeOutsideClickMonitor (void* monitor)
{
    if (monitor == nullptr)
        return;

    auto* listener = static_cast<OutsideClickMonitor*> (monitor);
    // Deregistered before it is deleted, so that the desktop never holds a dangling listener.
    juce::Desktop::getInstance().removeGlobalMouseListener (listener);
    delete listener;
}

void runDrainingAutoreleasePool (const std::function<void()>& callable)
{
    if (callable)
        callable();
}

void pickColorFromScreen (std::function<void (std::uint32_t)> callback)
{
    ScreenColourPick::start (std::move (callback));
}

std::uint32_t sampleWindowPixelAt (void* nativeWindow, int x, int y)
{
    if (nativeWindow == nullptr)
        return 0;

    const DisplayConnection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return 0;

    // On X11 the native handle is a window ID carried in a pointer, so it is converted by value
    // and never dereferenced.
    return readPixel (display.get(), (::Window) (juce::pointer_sized_uint) nativeWindow, x, y);
}

// The three outputs are written only on success, at the very end; every earlier return leaves them
// untouched.
bool readClipboardImageARGB (void** pixels, int* width, int* height)
{
    if (pixels == nullptr || width == nullptr || height == nullptr)
        return false;

    const DisplayConnection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    const auto clipboard = XInternAtom (display.get(), "CLIPBOARD", False);

    // Without an owner nobody would answer, so this avoids pointless requests for each type.
    if (XGetSelectionOwner (display.get(), clipboard) == None)
        return false;

    // Never mapped, so never visible: it exists only to receive the converted data and the
    // notification.
    const auto requestor = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1, 1, 0, 0, 0);
    juce::Image source;

    for (const auto* type : {"image/tiff", "image/png", "image/jpeg"})
    {
        const auto data = readClipboardAs (display.get(), requestor, type);

        if (!data.isEmpty())
            source = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());

        // The first type that decodes wins; one that is refused, times out or fails to decode
        // leads on to the next.
        if (source.isValid())
            break;
    }

    XDestroyWindow (display.get(), requestor);

    if (!source.isValid())
        return false;

    int w = source.getWidth();
    int h = source.getHeight();

    if (w <= 0 || h <= 0)
        return false;

    if (w > 512 || h > 512)
    {
        // Keeps the aspect ratio: 2000 x 1000 has the factor 0.256 and becomes 512 x 256. An
        // extreme strip can round to nothing, as 5000 x 4 does with a height of 0.41, and is then
        // rejected.
        const double factor = 512.0 / (double) juce::jmax (w, h);
        w = (int) ((double) w * factor + 0.5);
        h = (int) ((double) h * factor + 0.5);

        if (w <= 0 || h <= 0)
            return false;
    }

    auto* buffer = static_cast<std::uint32_t*> (std::calloc ((size_t) w * (size_t) h, 4));

    if (buffer == nullptr)
        return false;

    juce::Image drawn (juce::Image::ARGB, w, h, true);
    {
        // The inner scope ends the drawing context, and with it any pending drawing, before the
        // pixels are read.
        juce::Graphics g (drawn);
        g.drawImage (source, 0, 0, w, h, 0, 0, source.getWidth(), source.getHeight());
    }

    const juce::Image::BitmapData bitmap (drawn, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Premultiplied in the bitmap; straight and opaque in the result.
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
            std::uint32_t a = p->getAlpha(), r = p->getRed(), g = p->getGreen(), b = p->getBlue();

            // Alpha 255 needs no division and alpha 0 would divide by zero; a fully transparent
            // pixel therefore ends up opaque black. At alpha 128 a stored red of 64 becomes 64 *
            // 255 / 128 = 127.
            if (a >= 1 && a <= 254)
            {
                r = r * 255 / a;
                g = g * 255 / a;
                b = b * 255 / a;
            }

            // Rows are packed without padding, unlike the bitmap, whose line stride is its own.
            buffer[(size_t) y * (size_t) w + (size_t) x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }

    *pixels = buffer;
    *width = w;
    *height = h;
    return true;
}
