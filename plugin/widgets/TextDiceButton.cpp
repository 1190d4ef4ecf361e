/*
 * Paints a die with a word on it in fixed coordinates, 10 to 90 across and 6 to 90 down, whatever
 * the component's size. The transform built from the bounds and the current pose places that
 * drawing in the component. Clicks, hovering and the timer come from RollingDie, which is given a
 * roll of 600 ms.
 */
#include "widgets/TextDiceButton.h"

#include "widgets/DiceBounce.h"
#include "widgets/MonoLookAndFeel.h"

TextDiceButton::TextDiceButton (const juce::String& label)
    : RollingDie (600)
    , labelText (label)
{
}

TextDiceButton::~TextDiceButton() = default;

void TextDiceButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    const auto enabled = isEnabled();
    // Restores the untransformed context when paint returns.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (DiceBounce::transformFor (bounds, currentPose(), true));

    const auto& lf = MonoLookAndFeel::of (*this);
    const auto s = lf.getAppSurface();
    const auto rim = lf.getAppBorder().brighter (0.3f);
    const auto a = enabled ? 1.0f : 0.4f;
    // mouseEnter sets hovering without asking whether the die is enabled, so the brighter body
    // checks both.
    const auto lit = hovering && enabled;
    const juce::Rectangle<float> body (10.0f, 6.0f, 80.0f, 84.0f);

    const auto top = (lit ? s.brighter (0.28f) : s.brighter (0.15f)).withAlpha (a);
    g.setGradientFill (juce::ColourGradient (top, 50.0f, 6.0f, s.darker (0.2f).withAlpha (a), 50.0f, 90.0f, false));
    g.fillRoundedRectangle (body, 14.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (hovering ? 0.1f : 0.06f), 50.0f, 6.0f,
                                             juce::Colours::transparentBlack, 50.0f, 48.0f, false));
    g.fillRoundedRectangle (body, 14.0f);

    g.setColour ((hovering ? rim : juce::Colours::black).withAlpha (enabled ? 0.55f : 0.25f));
    // Inset by half the line's width, so the rim's outer edge meets the body's edge.
    g.drawRoundedRectangle ({10.5f, 6.5f, 79.0f, 83.0f}, 14.0f, 1.0f);

    g.setColour (lf.getTitleTextColour().withAlpha (enabled ? 1.0f : 0.35f));
    g.setFont (juce::Font (juce::FontOptions ("Inter", 30.0f, juce::Font::plain).withStyle ("Bold")));
    g.drawFittedText (labelText.toUpperCase(), body.toNearestInt(), juce::Justification::centred, 1);
}
