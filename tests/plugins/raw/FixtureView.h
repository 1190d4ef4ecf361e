#pragma once

#include "FixtureClass.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <atomic>

/** The editor view of a raw test plug-in (FixtureClass::editor): an X window of its own inside
    the host's, drawn with Xlib at the size the view believes it has, as plug-ins made with
    other frameworks draw. Its X events and its idle work run from a timer of the host's run
    loop, the way Linux plug-ins run without an event loop of their own. */
class FixtureView final : public Steinberg::IPlugView,
                          public Steinberg::IPlugViewContentScaleSupport,
                          public Steinberg::Linux::ITimerHandler
{
public:
    explicit FixtureView (const FixtureClass& fixtureClass);

    FixtureView (const FixtureView&) = delete;
    FixtureView& operator= (const FixtureView&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel (float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode,
                                             Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16 key, Steinberg::int16 keyCode,
                                           Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

    // Linux::ITimerHandler
    void PLUGIN_API onTimer() override;

private:
    ~FixtureView();

    void takeSize (int width, int height);
    void processEvents();
    void draw();

    const FixtureClass& fixtureClass;
    std::atomic<Steinberg::uint32> referenceCount{1};
    Steinberg::IPlugFrame* frame = nullptr;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;

    int ownWidth = 0;
    int ownHeight = 0;
    float scale = 1.0f;
    int width = 0;
    int height = 0;
    bool ownSizeTaken = false;

    // Xlib's Display and Window, kept opaque here so that Xlib's macros stay in one file.
    void* display = nullptr;
    unsigned long window = 0;
    void* gc = nullptr;
};
