#include "ui/NativeEditorScaler.h"

#include <cmath>

NativeEditorScaler::NativeEditorScaler (juce::Component& windowContent)
    : content (windowContent)
{
    watchContentAndParents();
}

NativeEditorScaler::~NativeEditorScaler()
{
    for (auto& component : watched)
        if (component != nullptr)
            component->removeComponentListener (this);
}

void NativeEditorScaler::setEditor (juce::AudioProcessorEditor* newEditor, bool isNative)
{
    editor = newEditor;
    editorIsNative = newEditor != nullptr && isNative;
    toldScale = 1.0f;
}

bool NativeEditorScaler::showsNativeWindow (const juce::Component& editorToCheck)
{
    for (auto* child : editorToCheck.getChildren())
    {
#if JUCE_LINUX || JUCE_BSD
        if (dynamic_cast<juce::XEmbedComponent*> (child) != nullptr)
            return true;
#elif JUCE_MAC
        if (dynamic_cast<juce::NSViewComponent*> (child) != nullptr)
            return true;
#elif JUCE_WINDOWS
        if (dynamic_cast<juce::HWNDComponent*> (child) != nullptr)
            return true;
#else
        juce::ignoreUnused (child);
#endif
    }

    return false;
}

void NativeEditorScaler::fit()
{
#if JUCE_LINUX || JUCE_BSD
    if (editor == nullptr || !editorIsNative)
        return;

    // Every transform from the editor up to the desktop: JUCE's native editors take the
    // scale they are told on top of the screen's own, and size their native window from
    // their bounds through the same transforms.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (editor.getComponent());

    if (scale > 0.0f && std::abs (scale - toldScale) > 1.0e-4f)
    {
        toldScale = scale;
        const juce::ScopedValueSetter<bool> telling (tellingScale, true);

        // It answers with its size at that scale, rounded its own way: it keeps the place the
        // window laid out for it.
        const auto placed = editor->getBounds();
        editor->setScaleFactor (scale);

        if (editor != nullptr && editor->getBounds() != placed)
            editor->setBounds (placed);
    }

    // The embedded window follows its component's own moves only, not a transform or a move
    // of a parent. It takes the editor's place exactly: a plug-in's own rounding of its size at
    // a scale would otherwise reach a pixel or two beyond the area.
    if (editor != nullptr)
    {
        for (auto* child : editor->getChildren())
        {
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            {
                embedded->setBounds (editor->getLocalBounds());
                embedded->updateEmbeddedBounds();
            }
        }
    }
#endif
}

void NativeEditorScaler::watchContentAndParents()
{
    for (auto& component : watched)
        if (component != nullptr)
            component->removeComponentListener (this);

    watched.clear();

    for (auto* component = &content; component != nullptr; component = component->getParentComponent())
    {
        component->addComponentListener (this);
        watched.emplace_back (component);
    }
}

void NativeEditorScaler::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Also called with neither flag when a transform changed.
    fit();
}

void NativeEditorScaler::componentParentHierarchyChanged (juce::Component&)
{
    watchContentAndParents();
    fit();
}
