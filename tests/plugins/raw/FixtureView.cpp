/*
 * Shows a plug-in editor in an X window of its own, created inside the window the host passes to
 * attached. That call opens a display connection, creates the window and its graphics context, and
 * registers a timer with the host's run loop; from then on onTimer settles a late size and drains
 * the X events. Size changes after construction go through takeSize, which stores the size and,
 * while a display is open, resizes the window and repaints it. The host has to call setFrame
 * before attached, because the run loop is asked of the frame only there. The destructor falls
 * back on removed to undo attached.
 */
#include "FixtureView.h"

#include "FixtureEditorPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// After the SDK's headers: Xlib defines macros with common names.
#include <X11/Xlib.h>

using namespace Steinberg;

namespace
{
// The share of its own size a view that is sized on its first idle opens at.
constexpr float kProvisionalShare = 0.75f;

// How often the host's run loop calls the view: its idle and its X events.
constexpr Linux::TimerInterval kIdleIntervalMs = 15;

int scaledSize (int size, float scale)
{
    // Rounds to the nearest pixel, so 333 at 0.75 gives 250, and stays at 1 or more because X
    // rejects a window with a zero side.
    return std::max (1, (int) std::lround ((float) size * scale));
}

Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

FixtureView::FixtureView (const FixtureClass& classToBe)
    : fixtureClass (classToBe)
{
    // A 400 by 300 editor sized on its first idle starts at 300 by 225, which also counts as its
    // own size until onTimer replaces it.
    const bool provisional = fixtureClass.editor == FixtureEditor::sizedOnFirstIdle;
    const float share = provisional ? kProvisionalShare : 1.0f;
    ownWidth = scaledSize (fixtureClass.editorWidth, share);
    ownHeight = scaledSize (fixtureClass.editorHeight, share);
    ownSizeTaken = !provisional;
    width = ownWidth;
    height = ownHeight;
}

FixtureView::~FixtureView()
{
    // Finds nothing left to do if the host has already called removed, which clears runLoop and
    // display.
    removed();
}

tresult PLUGIN_API FixtureView::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    using FUnknownPrivate::iidEqual;

    // Each base brings its own FUnknown, so the cast names IPlugView; both ids then yield the same
    // pointer.
    if (iidEqual (iid, FUnknown_iid) || iidEqual (iid, IPlugView_iid))
        *obj = static_cast<IPlugView*> (this);
    else if (iidEqual (iid, IPlugViewContentScaleSupport_iid))
        *obj = static_cast<IPlugViewContentScaleSupport*> (this);
    else if (iidEqual (iid, Linux::ITimerHandler_iid))
        *obj = static_cast<Linux::ITimerHandler*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    addRef();
    return kResultOk;
}

uint32 PLUGIN_API FixtureView::addRef()
{
    return ++referenceCount;
}

uint32 PLUGIN_API FixtureView::release()
{
    // Kept in a local because the member no longer exists after delete this.
    const auto remaining = --referenceCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API FixtureView::isPlatformTypeSupported (FIDString type)
{
    return type != nullptr && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API FixtureView::attached (void* parent, FIDString type)
{
    // An open display means the view is already attached; a second window would overwrite the
    // handles of the first.
    if (parent == nullptr || isPlatformTypeSupported (type) != kResultTrue || display != nullptr)
        return kResultFalse;

    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return kResultFalse;

    display = connection;
    const auto black = BlackPixel (connection, DefaultScreen (connection));
    window = XCreateSimpleWindow (connection, (Window) reinterpret_cast<uintptr_t> (parent), 0, 0, (unsigned int) width,
                                  (unsigned int) height, 0, black, black);
    // These masks bring the Expose, ConfigureNotify and MapNotify events that processEvents looks
    // for.
    XSelectInput (connection, window, ExposureMask | StructureNotifyMask);
    gc = XCreateGC (connection, window, 0, nullptr);
    XMapWindow (connection, window);
    draw();

    // Without a frame or run loop the view still attaches, but no timer drives it. The reference
    // gained here is given back in removed.
    if (frame != nullptr &&
        frame->queryInterface (Linux::IRunLoop_iid, reinterpret_cast<void**> (&runLoop)) == kResultOk &&
        runLoop != nullptr)
        runLoop->registerTimer (static_cast<Linux::ITimerHandler*> (this), kIdleIntervalMs);

    return kResultOk;
}

tresult PLUGIN_API FixtureView::removed()
{
    if (runLoop != nullptr)
    {
        // The timer goes first, while the run loop is still held and before the window it draws to
        // is destroyed.
        runLoop->unregisterTimer (static_cast<Linux::ITimerHandler*> (this));
        runLoop->release();
        runLoop = nullptr;
    }

    if (display != nullptr)
    {
        auto* connection = asDisplay (display);
        XFreeGC (connection, static_cast<GC> (gc));
        XDestroyWindow (connection, window);
        XCloseDisplay (connection);
        display = nullptr;
        gc = nullptr;
        window = 0;
    }

    return kResultOk;
}

tresult PLUGIN_API FixtureView::onWheel (float)
{
    return kResultFalse;
}

tresult PLUGIN_API FixtureView::onKeyDown (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API FixtureView::onKeyUp (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API FixtureView::getSize (ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;

    *size = ViewRect (0, 0, width, height);
    return kResultOk;
}

tresult PLUGIN_API FixtureView::onSize (ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;

    // A view that does not go below its own size answers a smaller one with that.
    auto asked = *newSize;
    // Works on a copy, so the caller's rectangle stays as it was.
    checkSizeConstraint (&asked);
    takeSize (asked.getWidth(), asked.getHeight());
    return kResultOk;
}

tresult PLUGIN_API FixtureView::onFocus (TBool)
{
    return kResultOk;
}

tresult PLUGIN_API FixtureView::setFrame (IPlugFrame* newFrame)
{
    // No reference is taken, so the frame has to outlive its use here or be replaced through
    // setFrame.
    frame = newFrame;
    return kResultOk;
}

tresult PLUGIN_API FixtureView::canResize()
{
    return kResultFalse;
}

tresult PLUGIN_API FixtureView::checkSizeConstraint (ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;

    if (fixtureClass.editor == FixtureEditor::noSmallerThanOwn)
    {
        // The top left corner stays put and each side is raised separately: with an own size of
        // 400 by 300, 200 by 500 becomes 400 by 500.
        rect->right = rect->left + std::max (rect->getWidth(), ownWidth);
        rect->bottom = rect->top + std::max (rect->getHeight(), ownHeight);
    }

    return kResultOk;
}

tresult PLUGIN_API FixtureView::setContentScaleFactor (ScaleFactor factor)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0f))
        return kInvalidArgument;

    scale = fixtureClass.editor == FixtureEditor::noSmallerThanOwn ? std::max (1.0f, factor) : factor;
    // Scales the own size, not the current one, so factors do not pile up: 400 at 1.5 is 600, and
    // a later 2 gives 800.
    takeSize (scaledSize (ownWidth, scale), scaledSize (ownHeight, scale));
    return kResultOk;
}

void PLUGIN_API FixtureView::onTimer()
{
    if (!ownSizeTaken)
    {
        // The first idle: the view knows its size now and asks the host for it.
        ownSizeTaken = true;
        ownWidth = fixtureClass.editorWidth;
        ownHeight = fixtureClass.editorHeight;
        ViewRect wanted (0, 0, scaledSize (ownWidth, scale), scaledSize (ownHeight, scale));
        // Taken before the host is told, so an onSize with the same size from within resizeView
        // ends at takeSize's early return.
        takeSize (wanted.getWidth(), wanted.getHeight());

        if (frame != nullptr)
            frame->resizeView (this, &wanted);
    }

    processEvents();
}

void FixtureView::takeSize (int newWidth, int newHeight)
{
    if (newWidth == width && newHeight == height)
        return;

    width = newWidth;
    height = newHeight;

    if (display != nullptr)
    {
        XResizeWindow (asDisplay (display), window, (unsigned int) width, (unsigned int) height);
        draw();
    }
}

void FixtureView::processEvents()
{
    if (display == nullptr)
        return;

    auto* connection = asDisplay (display);
    bool exposed = false;

    // XNextEvent blocks on an empty queue, which would stall the host's run loop, hence the check
    // before each read.
    while (XPending (connection) > 0)
    {
        XEvent event;
        XNextEvent (connection, &event);
        // Several events collapse into one repaint after the queue is empty.
        exposed = exposed || event.type == Expose || event.type == ConfigureNotify || event.type == MapNotify;
    }

    if (exposed)
        draw();
}

void FixtureView::draw()
{
    if (display == nullptr)
        return;

    // The picture at the size the view believes it has, whatever size its window has now.
    auto* connection = asDisplay (display);
    auto* context = static_cast<GC> (gc);
    constexpr int frameWidth = FixtureEditorPicture::kFrameWidth;

    XSetForeground (connection, context, FixtureEditorPicture::kFrameColour);
    XFillRectangle (connection, window, context, 0, 0, (unsigned int) width, (unsigned int) height);

    // At twice the border or less, the inner size would be zero or negative, and a negative one
    // turns huge as unsigned.
    if (width > 2 * frameWidth && height > 2 * frameWidth)
    {
        XSetForeground (connection, context, FixtureEditorPicture::kInsideColour);
        XFillRectangle (connection, window, context, frameWidth, frameWidth, (unsigned int) (width - 2 * frameWidth),
                        (unsigned int) (height - 2 * frameWidth));
    }

    // Xlib buffers requests; this sends them now, including a resize queued by takeSize.
    XFlush (connection);
}
