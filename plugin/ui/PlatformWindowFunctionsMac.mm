#include "ui/PlatformWindowFunctions.h"

#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>
#include <objc/objc-runtime.h>

#include <cstdlib>
#include <memory>

extern "C" void* objc_autoreleasePoolPush (void);
extern "C" void objc_autoreleasePoolPop (void*);

namespace
{
std::uint32_t packColour (NSColor* colour)
{
    if (colour == nil)
        return 0;

    NSColor* srgb = [colour colorUsingColorSpace:[NSColorSpace sRGBColorSpace]];

    if (srgb == nil)
        return 0;

    const auto channel = [] (CGFloat v) { return (std::uint32_t) (std::min (1.0, std::max (0.0, (double) v)) * 255.0 + 0.5); };
    return 0xff000000u + channel ([srgb redComponent]) * 65536u + channel ([srgb greenComponent]) * 256u
           + channel ([srgb blueComponent]);
}
} // namespace

void* installOutsideClickMonitor (void* nativeView, std::function<void()> callback)
{
    NSWindow* watched = [(NSView*) nativeView window];
    auto held = std::make_shared<std::function<void()>> (std::move (callback));

    id monitor = [NSEvent addLocalMonitorForEventsMatchingMask:(NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown)
                                                       handler:^NSEvent* (NSEvent* event) {
                                                         if ([event window] != watched)
                                                         {
                                                             auto posted = held;
                                                             dispatch_async (dispatch_get_main_queue(), ^{
                                                               if (*posted)
                                                                   (*posted)();
                                                             });
                                                         }

                                                         return event;
                                                       }];
    return (void*) [monitor retain];
}

void removeOutsideClickMonitor (void* monitor)
{
    if (monitor == nullptr)
        return;

    id object = (id) monitor;
    [NSEvent removeMonitor:object];
    [object release];
}

void runDrainingAutoreleasePool (const std::function<void()>& callable)
{
    void* pool = objc_autoreleasePoolPush();

    if (callable)
        callable();

    objc_autoreleasePoolPop (pool);
}

void pickColorFromScreen (std::function<void (std::uint32_t)> callback)
{
    auto held = std::make_shared<std::function<void (std::uint32_t)>> (std::move (callback));

    void (^completion) (std::uint32_t) = ^(std::uint32_t colour) {
      if ([NSThread isMainThread])
      {
          if (*held)
              (*held) (colour);
      }
      else
      {
          dispatch_async (dispatch_get_main_queue(), ^{
            if (*held)
                (*held) (colour);
          });
      }
    };

    NSColorSampler* sampler = [[NSColorSampler alloc] init];
    void (^selection) (NSColor*) = ^(NSColor* colour) {
      completion (packColour (colour));
      [sampler release];
    };

    if ([sampler respondsToSelector:@selector (showSamplerWithSelectionHandler:)])
        [sampler showSamplerWithSelectionHandler:selection];
    else if ([sampler respondsToSelector:@selector (showWithSelectionHandler:)])
        [sampler performSelector:@selector (showWithSelectionHandler:) withObject:selection];
    else
    {
        [sampler release];
        completion (0);
    }
}

std::uint32_t sampleWindowPixelAt (void* nativeWindow, int x, int y)
{
    NSWindow* window = (NSWindow*) nativeWindow;

    if (window == nil || [window contentView] == nil)
        return 0;

    NSView* view = [window contentView];
    const NSRect bounds = [view bounds];
    const int width = (int) bounds.size.width;
    const int height = (int) bounds.size.height;

    if (x < 0 || y < 0 || x > width - 1 || y > height - 1)
        return 0;

    NSBitmapImageRep* bitmap = [view bitmapImageRepForCachingDisplayInRect:bounds];

    if (bitmap == nil)
        return 0;

    [view cacheDisplayInRect:bounds toBitmapImageRep:bitmap];
    const int row = [view isFlipped] ? y : height - 1 - y;
    return packColour ([bitmap colorAtX:x y:row]);
}

bool readClipboardImageARGB (void** pixels, int* width, int* height)
{
    NSPasteboard* pasteboard = [NSPasteboard generalPasteboard];
    NSImage* image = nil;

    for (NSPasteboardType type in @[ NSPasteboardTypeTIFF, NSPasteboardTypePNG, @"public.jpeg", NSPasteboardTypePDF ])
    {
        NSData* data = [pasteboard dataForType:type];

        if (data == nil)
            continue;

        image = [[[NSImage alloc] initWithData:data] autorelease];

        if (image != nil)
            break;
    }

    if (image == nil)
        return false;

    int w = (int) [image size].width;
    int h = (int) [image size].height;

    if (w <= 0 || h <= 0)
        return false;

    if (w > 512 || h > 512)
    {
        const double factor = 512.0 / (double) std::max (w, h);
        w = (int) ((double) w * factor + 0.5);
        h = (int) ((double) h * factor + 0.5);

        if (w <= 0 || h <= 0)
            return false;
    }

    auto* buffer = static_cast<std::uint8_t*> (std::calloc ((size_t) w * (size_t) h, 4));

    if (buffer == nullptr)
        return false;

    CGColorSpaceRef space = CGColorSpaceCreateWithName (kCGColorSpaceSRGB);
    CGContextRef context = CGBitmapContextCreate (buffer, (size_t) w, (size_t) h, 8, (size_t) w * 4, space,
                                                  kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease (space);

    if (context == nullptr)
    {
        std::free (buffer);
        return false;
    }

    CGContextTranslateCTM (context, 0, h);
    CGContextScaleCTM (context, 1, -1);

    [NSGraphicsContext saveGraphicsState];
    [NSGraphicsContext setCurrentContext:[NSGraphicsContext graphicsContextWithCGContext:context flipped:YES]];
    [image drawInRect:NSMakeRect (0, 0, w, h)];
    [NSGraphicsContext restoreGraphicsState];
    CGContextRelease (context);

    for (size_t i = 0; i < (size_t) w * (size_t) h; ++i)
    {
        auto* p = buffer + i * 4; // blue, green, red, alpha
        const unsigned alpha = p[3];

        if (alpha >= 1 && alpha <= 254)
            for (int c = 0; c < 3; ++c)
                p[c] = (std::uint8_t) ((p[c] * 255u) / alpha);

        p[3] = 255;
    }

    *pixels = buffer;
    *width = w;
    *height = h;
    return true;
}
