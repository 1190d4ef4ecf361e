/*
 * Fits the main window into whatever size the host gives. The constructor and the content's size
 * callback both go through applyDesignSize(), which stores the design size, derives the limits and
 * may resize the window. resized() then only recomputes the scale, so the content itself is always
 * laid out at its design size.
 */
#include "engine/KorvaneEditor.h"

#include "engine/KorvaneProcessor.h"
#include "ui/MainComponent.h"

namespace
{
std::optional<juce::Rectangle<int>> desktopPrimaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}
} // namespace

// Shared by all editors; an empty function counts as having no display.
std::function<std::optional<juce::Rectangle<int>>()> KorvaneEditor::primaryUserArea = desktopPrimaryUserArea;

KorvaneEditor::KorvaneEditor (KorvaneProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processor (owner)
{
    content = std::make_unique<MainComponent> (processor);

    // The shell draws its resize corner in the look of its instance's windows.
    setLookAndFeel (&content->getWindowLook());
    content->onDesignSizeChanged = [this] (int width, int height) { applyDesignSize (width, height, true); };
    addAndMakeVisible (*content);

    setResizable (true, true);

    const int width = content->designWidth > 0 ? content->designWidth : 960;
    const int height = content->designHeight > 0 ? content->designHeight : 540;
    applyDesignSize (width, height, true);
}

KorvaneEditor::~KorvaneEditor()
{
    // The look comes from the content, so it is dropped before the content is destroyed.
    setLookAndFeel (nullptr);
    content.reset();
}

void KorvaneEditor::applyDesignSize (int width, int height, bool resizeNow)
{
    // At least 1, so the aspect ratio here and the scale in resized() never divide by zero.
    designWidth = width < 2 ? 1 : width;
    designHeight = height < 2 ? 1 : height;

    const auto userArea = primaryUserArea ? primaryUserArea() : std::nullopt;
    const auto dw = (float) designWidth;
    const auto dh = (float) designHeight;

    if (auto* constrainer = getConstrainer())
    {
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);

        // A hosted native editor whose view does not go as small as the window keeps the
        // window from going below the size that shows it whole.
        const float smallest = content != nullptr ? juce::jlimit (0.5f, 1.0f, content->smallestWindowScale) : 0.5f;
        const int minW = juce::roundToInt (dw * smallest);
        const int minH = juce::roundToInt (dh * smallest);
        int maxW = 2 * designWidth;
        int maxH = 2 * designHeight;

        if (userArea.has_value())
        {
            // Shrinks the double-size maximum to fit the display: a 960 x 540 design on a 1600 x
            // 860 area gives min (0.833, 0.796, 1), so at most 1529 x 860.
            const float s = juce::jmin ((float) userArea->getWidth() / juce::jmax (1.0f, 2.0f * dw),
                                        (float) userArea->getHeight() / juce::jmax (1.0f, 2.0f * dh), 1.0f);
            maxW = juce::roundToInt (2.0f * dw * s);
            maxH = juce::roundToInt (2.0f * dh * s);
        }

        // On a small display the maximum can fall below the minimum; the minimum then wins.
        constrainer->setSizeLimits (minW, minH, juce::jmax (maxW, minW), juce::jmax (maxH, minH));
    }

    if (resizeNow)
    {
        if (userArea.has_value())
        {
            // The same design on an 800 x 600 area opens at 800 x 450; the cap of 1 prevents
            // enlarging.
            const float s = juce::jmin ((float) userArea->getWidth() / juce::jmax (1.0f, dw),
                                        (float) userArea->getHeight() / juce::jmax (1.0f, dh), 1.0f);
            setSize (juce::roundToInt (dw * s), juce::roundToInt (dh * s));
        }
        else
        {
            setSize (designWidth, designHeight);
        }
    }

    // setSize() does not call resized() when the size is unchanged, yet a new design size still
    // needs a new scale.
    resized();
}

void KorvaneEditor::resized()
{
    if (content == nullptr)
        return;

    const float s = juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
    content->setBounds (0, 0, designWidth, designHeight);
    content->setTransform (juce::AffineTransform::scale (s));
}
