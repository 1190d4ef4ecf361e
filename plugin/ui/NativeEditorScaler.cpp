#include "ui/NativeEditorScaler.h"

#include <cmath>

namespace
{
// A view has settled once its size stayed the same this long, and at the latest after the
// longest wait: views size themselves on their first idle, a few tens of milliseconds in.
constexpr int kSettleCheckMs = 40;
constexpr juce::uint32 kSettledAfterMs = 250;
constexpr juce::uint32 kLongestSettleMs = 2000;

// The scale a view is asked to take to learn how small it goes: the window's own limit.
constexpr float kProbeScale = 0.5f;

// Pixels a view's rounding of its size at a scale may differ from its own size times the scale.
constexpr int kRoundingSlack = 2;

bool closeTo (juce::Point<int> a, juce::Point<int> b)
{
    return std::abs (a.x - b.x) <= kRoundingSlack && std::abs (a.y - b.y) <= kRoundingSlack;
}

juce::Point<int> scaled (juce::Point<int> size, float scale)
{
    return {juce::roundToInt ((float) size.x * scale), juce::roundToInt ((float) size.y * scale)};
}
} // namespace

NativeEditorScaler::NativeEditorScaler (juce::Component& windowContent)
    : content (windowContent)
{
    watchContentAndParents();
}

NativeEditorScaler::~NativeEditorScaler()
{
    stopTimer();

    for (auto& component : watched)
        if (component != nullptr)
            component->removeComponentListener (this);
}

void NativeEditorScaler::setEditor (juce::AudioProcessorEditor* newEditor, bool isNative)
{
    stopTimer();
    editor = newEditor;
    editorIsNative = placesNativeWindows && newEditor != nullptr && isNative;
    settling = editorIsNative;
    toldScale = 1.0f;
    acceptedScale = 1.0f;
    smallestScale = kProbeScale;
    ownSize = {};

    if (!editorIsNative)
        return;

    probeSmallestScale();
    settlingSize = editorSize();
    settleStart = lastSizeChange = juce::Time::getMillisecondCounter();
    startTimer (kSettleCheckMs);
}

juce::Point<int> NativeEditorScaler::editorSize() const
{
    return editor != nullptr ? juce::Point<int> (editor->getWidth(), editor->getHeight()) : juce::Point<int>();
}

void NativeEditorScaler::probeSmallestScale()
{
    // Before it joins the window, where nothing is drawn yet: the view answers the smallest
    // scale the window may ask of it with its size there, and scale 1 again with its own.
    const auto own = editorSize();

    if (own.x <= 0 || own.y <= 0)
        return;

    tellScale (kProbeScale);
    const auto taken = editorSize();
    tellScale (1.0f);

    if (editor == nullptr)
        return;

    const float share = juce::jmax ((float) taken.x / (float) own.x, (float) taken.y / (float) own.y);
    smallestScale = juce::jlimit (kProbeScale, 1.0f, share);

    // A view that rounds its size at a scale its own way still goes as small as asked.
    if (closeTo (taken, scaled (own, kProbeScale)))
        smallestScale = kProbeScale;
}

void NativeEditorScaler::tellScale (float scale)
{
    if (editor == nullptr)
        return;

    const juce::ScopedValueSetter<bool> telling (tellingScale, true);
    toldScale = scale;
    editor->setScaleFactor (scale);
}

void NativeEditorScaler::place (juce::Point<int> corner, float layoutScale, juce::Point<int> own)
{
    placedCorner = corner;
    placedLayoutScale = layoutScale;
    ownSize = own;
    fit();
}

void NativeEditorScaler::fit()
{
    if (editor == nullptr || !editorIsNative)
        return;

    const float contentScale = juce::Component::getApproximateScaleFactorForComponent (&content);

    if (contentScale <= 0.0f)
        return;

    const float wanted = settling ? 1.0f : placedLayoutScale * contentScale;

    // Out of sight: beyond the window's bottom right corner, where the window's own X window
    // clips it, and last in the order in which the window gives its keyboard focus.
    const auto corner = settling ? juce::Point<int> (content.getWidth() + 64, content.getHeight() + 64) : placedCorner;

    // The transform undoes the content's scale, so the editor maps onto the screen one to one:
    // its size is the size its view took, and its embedded window gets that size exactly.
    editor->setTransform (
        juce::AffineTransform::scale (1.0f / contentScale, 1.0f / contentScale, (float) corner.x, (float) corner.y));
    editor->setTopLeftPosition (corner);

    if (editor != nullptr && std::abs (wanted - toldScale) > 1.0e-4f)
    {
        tellScale (wanted);

        const auto taken = editorSize();

        if (!settling && ownSize.x > 0 && ownSize.y > 0)
            acceptedScale = closeTo (taken, scaled (ownSize, wanted)) ? wanted : (float) taken.x / (float) ownSize.x;
    }

    // The embedded window follows its component's own moves only, not a transform or a move of
    // a parent.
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
}

juce::Point<int> NativeEditorScaler::ownSizeFor (juce::Point<int> taken)
{
    // The view's answer to the scale it was told, perhaps given later than asked, keeps its
    // own size; any other size is a new size of its own, taken at the scale it takes now.
    if (ownSize.x > 0 && ownSize.y > 0 && closeTo (taken, scaled (ownSize, toldScale)))
    {
        acceptedScale = toldScale;
        return ownSize;
    }

    return scaled (taken, 1.0f / juce::jmax (1.0e-3f, acceptedScale));
}

void NativeEditorScaler::timerCallback()
{
    if (editor == nullptr || !settling)
    {
        stopTimer();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    const auto size = editorSize();

    if (size != settlingSize)
    {
        settlingSize = size;
        lastSizeChange = now;
    }

    if (now - lastSizeChange < kSettledAfterMs && now - settleStart < kLongestSettleMs)
        return;

    stopTimer();
    settling = false;

    if (onSettled)
        onSettled (size);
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
