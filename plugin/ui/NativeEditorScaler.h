#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

/** Keeps a hosted plug-in editor that shows a native window (a VST3 view embedded as an X
    window or an NSView) at the scale and place the window draws it at. A transform scales what
    JUCE draws, not a native window: such an editor has to be told its scale and bounds again
    whenever a transform or a position between it and the screen changes. An editor that JUCE
    draws itself (the generic editor) follows the transforms as it is and is left alone.

    Watches the window content it is given and every parent of it for moves, resizes and
    transforms. Message thread only.

    Only where the views are embedded X windows: an Audio Unit view on macOS takes a scale as
    a transform of its own, which would undo the layout's, so there the views stay as JUCE
    places them. */
class NativeEditorScaler : private juce::ComponentListener
{
public:
    explicit NativeEditorScaler (juce::Component& windowContent);
    ~NativeEditorScaler() override;

    /** The editor to keep fitted from now on, or null; a new editor starts at scale 1. A
        native editor is told its scale from now on, also before its view is attached, so
        that every size it takes later is its size at the scale it is drawn at. */
    void setEditor (juce::AudioProcessorEditor* editor, bool isNative);

    /** Tells a native editor the scale it is drawn at now, when that changed, and moves its
        native window onto its place on screen. */
    void fit();

    /** True while a native editor answers the scale it is told by resizing: its size is then
        its told scale's answer, not a new size of its own. */
    bool isTellingScale() const noexcept { return tellingScale; }

    /** Whether the editor shows a native window now rather than drawing with JUCE. */
    static bool showsNativeWindow (const juce::Component& editor);

private:
    void watchContentAndParents();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& content;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;
    bool editorIsNative = false;
    float toldScale = 1.0f;
    bool tellingScale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeEditorScaler)
};
