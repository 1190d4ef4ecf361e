#include "ui/MainComponent.h"

#include "engine/KorvaneProcessor.h"
#include "widgets/MonoLookAndFeel.h"

#include <BinaryData.h>

juce::Point<int> MainComponent::computeDesignSize() const
{
    if (editorWidth > 0 && editorHeight > 0)
        return {juce::jmax (editorWidth, 272) + 428, juce::jmax (editorHeight, 412) + 88};

    return {960, 540};
}

float MainComponent::editorScaleAt (int width, int height) const
{
    // The scale the layout draws an editor of the recorded size at, in a main component of the
    // given size; 1 without a recorded size.
    if (editorWidth <= 0 || editorHeight <= 0)
        return 1.0f;

    const int cw = juce::jmax (0, width - 28);
    const int ih = juce::jmax (0, height - 16);
    const float scaleToBody = ((float) ih - 68.0f) / (float) editorHeight;
    const int columnWidth =
        juce::jmin (cw, juce::jmax (300, cw - juce::roundToInt ((float) editorWidth * scaleToBody)));
    const int rem = ih - juce::jmin (ih, 54);

    return juce::jmin ((float) rem / (float) editorHeight, (float) (cw - columnWidth) / (float) editorWidth);
}

void MainComponent::updateDesignSize()
{
    const auto size = computeDesignSize();

    // Without an editor (a failed load) the window's place has nothing to keep.
    if (hostedEditor == nullptr)
        replacedEditorSize = {};

    // A native editor whose view does not go below a scale keeps the window from going below
    // the size that shows it at that scale.
    float smallest = 0.5f;

    if (editorScaler.placesEditor() && editorWidth > 0 && editorHeight > 0)
    {
        const float layoutScale = editorScaleAt (size.x, size.y);

        if (layoutScale > 0.0f)
            smallest = juce::jlimit (0.5f, 1.0f, editorScaler.getSmallestScale() / layoutScale);
    }

    if (size.x == designWidth && size.y == designHeight && smallest == smallestWindowScale)
        return;

    designWidth = size.x;
    designHeight = size.y;
    smallestWindowScale = smallest;

    if (onDesignSizeChanged)
        onDesignSizeChanged (designWidth, designHeight);
}

void MainComponent::childBoundsChanged (juce::Component* child)
{
    if (hostedEditor == nullptr || child != hostedEditor.get())
        return;

    // A native editor resizes itself as it joins the window, as it answers a scale it is told
    // and while it settles; none of them is a new size of its own.
    if (addingEditor || editorScaler.isTellingScale() || editorScaler.isSettling())
        return;

    juce::Point<int> own (child->getWidth(), child->getHeight());

    if (editorScaler.placesEditor())
        own = editorScaler.ownSizeFor (own);

    if (own.x == editorWidth && own.y == editorHeight)
        return;

    editorWidth = own.x;
    editorHeight = own.y;

    // Deferred: the editor is still inside its own setSize, and the window may be closed
    // before the message arrives.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (safeThis != nullptr && safeThis->hostedEditor != nullptr)
            {
                safeThis->updateDesignSize();

                // A native editor keeps its own size: the layout tells it its scale again.
                if (safeThis->editorScaler.placesEditor())
                    safeThis->resized();
            }
        });
}

void MainComponent::parentHierarchyChanged()
{
    auto* top = getTopLevelComponent();

    if (top != nullptr && top != this)
        top->addKeyListener (this);

    if (!initialSizePushed && top != this && pluginHost->instance == nullptr)
    {
        initialSizePushed = true;

        if (onDesignSizeChanged)
            onDesignSizeChanged (designWidth, designHeight);
    }
}

void MainComponent::resized()
{
    processor.setWindowSize (getWidth(), getHeight());

    auto area = getLocalBounds().reduced (14, 8);
    const int cw = area.getWidth();
    const int ih = area.getHeight();
    const int right = 14 + cw;

    int columnWidth = 400;

    // While a new native editor settles out of sight, the column keeps the place it had beside
    // the editor before it, so that a load moves it once.
    const bool keepsPlace = editorScaler.isSettling() && (editorWidth <= 0 || editorHeight <= 0);
    const auto laidOut = keepsPlace ? replacedEditorSize : juce::Point<int> (editorWidth, editorHeight);

    if (laidOut.x > 0 && laidOut.y > 0)
    {
        const float scaleToBody = ((float) ih - 68.0f) / (float) laidOut.y;
        columnWidth = juce::jmax (300, cw - juce::roundToInt ((float) laidOut.x * scaleToBody));
    }

    const int hdr = juce::jmin (ih, 54);
    auto header = area.removeFromTop (hdr);
    const int y2 = 8 + hdr;
    const int rem = ih - hdr;

    const int thickness = parameterList.viewport.getScrollBarThickness();
    const int m = thickness > 0 ? 10 + thickness : 18;

    settingsButton.setBounds (right - m - 13, 8 + hdr / 2 - 14, 28, 28);
    header.setRight (right - m - 16);

    const int s = hdr - 6;
    randomPluginDice.setBounds (header.removeFromLeft (s).withSizeKeepingCentre (s, s));
    header.removeFromLeft (6);
    loadButton.setBounds (
        header.removeFromLeft (148).withSizeKeepingCentre (144, juce::roundToInt ((float) s * 78.96f / 100.0f)));
    mutateDice.setBounds (header.removeFromLeft (hdr).withSizeKeepingCentre (s, s));
    undoButton.setBounds (header.removeFromLeft (44).reduced (2, 12));
    redoButton.setBounds (header.removeFromLeft (44).reduced (2, 12));
    intensityDragger.setBounds (header.removeFromLeft (80).reduced (0, 4));
    intensityDragger.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    statusLabel.setBounds (header.reduced (2, 2));

    columnWidth = juce::jmin (columnWidth, cw);
    juce::Rectangle<int> column (right + 12 - columnWidth, y2, columnWidth, rem);

    const int rowH = juce::jmin (rem, 44);
    auto row = column.removeFromTop (rowH);
    overwriteButton.setBounds (right - m - 13, y2 + rowH / 2 - 14, 28, 28);
    saveNewButton.setBounds (right - m - 41, y2 + rowH / 2 - 14, 28, 28);
    row.setRight (right - m - 44);
    auto inner = row.reduced (2, 2);
    const int d = inner.getHeight() - 4;
    allDice.setBounds (inner.removeFromRight (d).withSizeKeepingCentre (d, d));
    inner.removeFromRight (3);
    favDice.setBounds (inner.removeFromRight (d).withSizeKeepingCentre (d, d));
    presetsButton.setBounds (row.reduced (2, 2));

    logoBanner.setBounds (column.removeFromBottom (juce::jmin (column.getHeight(), 54)).removeFromRight (180));
    parameterList.setBounds (column);

    if (hostedEditor != nullptr)
    {
        const juce::Rectangle<int> editorArea (14, y2, cw - columnWidth, rem);

        if (editorScaler.placesEditor())
        {
            // A native window is told its scale and shown at the size its view takes for it.
            editorScaler.place (editorArea.getPosition(), editorScaleAt (getWidth(), getHeight()),
                                {editorWidth, editorHeight});
        }
        else if (editorWidth <= 0 || editorHeight <= 0)
        {
            hostedEditor->setTransform ({});
            hostedEditor->setBounds (editorArea);
        }
        else
        {
            const float f =
                juce::jmin ((float) rem / (float) editorHeight, (float) editorArea.getWidth() / (float) editorWidth);

            // The editor keeps its own size at the area's corner and is drawn scaled about it;
            // its own size stays what it asked for, so childBoundsChanged sees no change.
            hostedEditor->setBounds (editorArea.getX(), editorArea.getY(), editorWidth, editorHeight);
            hostedEditor->setTransform (
                juce::AffineTransform::scale (f, f, (float) editorArea.getX(), (float) editorArea.getY()));
        }
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto c = look.customColour;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (c);

    const float r = 0.85f * juce::jmax (w, h);
    const juce::Point<float> centre (0.3f * w, 0.22f * h);
    g.setGradientFill (juce::ColourGradient (look.getAppBorder().withAlpha (0.1f), centre,
                                             juce::Colours::transparentBlack, centre.translated (r, r), true));
    g.fillRect (getLocalBounds());

    g.setColour (c);
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

//==============================================================================
MainComponent::LogoBanner::LogoBanner()
    : productLogo (juce::Drawable::createFromImageData (BinaryData::KORVANE_LOGO_svg, BinaryData::KORVANE_LOGO_svgSize))
    , makerLogo (juce::Drawable::createFromImageData (BinaryData::QUORVEL_LOGO_svg, BinaryData::QUORVEL_LOGO_svgSize))
{
}

MainComponent::LogoBanner::~LogoBanner() = default;

void MainComponent::LogoBanner::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f || productLogo == nullptr || makerLogo == nullptr)
        return;

    const float tw = 0.78f * w;

    const auto heightAtTargetWidth = [tw] (const juce::Drawable& logo)
    {
        const auto bounds = logo.getDrawableBounds();
        return bounds.getWidth() > 0.0f ? bounds.getHeight() * tw / bounds.getWidth() : 0.0f;
    };

    const float hm = heightAtTargetWidth (*makerLogo);
    const float hp = heightAtTargetWidth (*productLogo);
    const auto placement =
        juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    makerLogo->drawWithin (g, {w - tw, h - 6.0f - (hp + 4.0f + hm), tw, hm}, placement, 1.0f);
    productLogo->drawWithin (g, {w - tw, h - 6.0f - hp, tw, hp}, placement, 1.0f);
}
