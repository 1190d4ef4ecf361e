#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <vector>

/** Shows a hosted plug-in editor that is a native window (a VST3 view embedded as an X window)
    whole at every size of the window. A transform scales what JUCE draws, not a native window,
    and an embedded window placed through a fractional transform is sized by rounding, a pixel
    or more away from the view's own size. So a native editor is told the scale it is to be
    drawn at and shown untransformed, at the size its view took for it; its window is never
    given a size the view did not take. A view that does not go as small as it is asked to
    limits how small the window may draw it (`getSmallestScale`).

    A new native editor settles first, out of sight and at scale 1: many views size themselves
    once they are attached, on their first idle, and the size they settle at is their own size,
    the same on every load. `onSettled` reports it once the size has stayed put for a while.

    An editor that JUCE draws itself (the generic editor) follows the layout's transform as it is
    and is left alone. Watches the window content and every parent of it for moves, resizes and
    transforms. Message thread only.

    Only where the views are embedded X windows: an Audio Unit view on macOS takes a scale as a
    transform of its own, so there native editors are drawn through the layout's transform too. */
class NativeEditorScaler : private juce::ComponentListener, private juce::Timer
{
public:
    explicit NativeEditorScaler (juce::Component& windowContent);
    ~NativeEditorScaler() override;

    /** The editor to show from now on, or null. A native editor is asked, before it joins the
        window, how small its view goes, and settles from now on. */
    void setEditor (juce::AudioProcessorEditor* editor, bool isNative);

    /** Whether the editor is shown here as a native window rather than through the layout's
        transform. */
    bool placesEditor() const noexcept { return editor != nullptr && editorIsNative; }

    /** Whether a new native editor is still settling its size. */
    bool isSettling() const noexcept { return settling; }

    /** Called once, with the size a new native editor settled at: its own size at scale 1. */
    std::function<void (juce::Point<int>)> onSettled;

    /** Shows a native editor with its top-left corner at `corner` of the window content, drawn
        at `layoutScale` times the content's own scale; `ownSize` is its size at scale 1. While
        it settles it stays out of sight at scale 1. */
    void place (juce::Point<int> corner, float layoutScale, juce::Point<int> ownSize);

    /** Shows a native editor again as last placed: after a transform or a place on screen between
        it and the screen changed. */
    void fit();

    /** True while a native editor answers a scale it is told by resizing: its size is then its
        told scale's answer, not a new size of its own. */
    bool isTellingScale() const noexcept { return tellingScale; }

    /** The smallest scale the view takes: 0.5 (the window's own limit) for a view that goes as
        small as asked, up to 1 for one that never goes below its own size. */
    float getSmallestScale() const noexcept { return smallestScale; }

    /** The own size (at scale 1) that a size the view took by itself stands for. */
    juce::Point<int> ownSizeFor (juce::Point<int> taken);

    /** Whether the editor shows a native window now rather than drawing with JUCE. */
    static bool showsNativeWindow (const juce::Component& editor);

    /** Whether native editors are shown untransformed on this platform. */
    static constexpr bool placesNativeWindows =
#if JUCE_LINUX || JUCE_BSD
        true;
#else
        false;
#endif

private:
    void probeSmallestScale();
    void tellScale (float scale);
    juce::Point<int> editorSize() const;
    void watchContentAndParents();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    juce::Component& content;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;
    bool editorIsNative = false;
    bool settling = false;
    bool tellingScale = false;
    float toldScale = 1.0f;
    float acceptedScale = 1.0f;
    float smallestScale = 0.5f;
    juce::Point<int> placedCorner;
    float placedLayoutScale = 1.0f;
    juce::Point<int> ownSize;
    juce::Point<int> settlingSize;
    juce::uint32 settleStart = 0;
    juce::uint32 lastSizeChange = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeEditorScaler)
};
