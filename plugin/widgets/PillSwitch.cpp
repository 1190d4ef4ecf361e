/*
 * Paints a switch as a stack of translucent layers over one pill shape: body, shading, rim and
 * then text. The pressed branch darkens the body and shades it from above, so that it looks sunk
 * in; the raised branch adds a drop shadow and a light upper half. Each branch also picks the text
 * colour, which the shared text step at the end uses.
 */
#include "widgets/PillSwitch.h"

void paintPillSwitch (juce::Graphics& g, juce::Rectangle<int> bounds, bool pressed, const juce::String& text,
                      const MonoLookAndFeel& lf)
{
    const auto surface = lf.getAppSurface();
    const auto area = bounds.toFloat();
    // The inset leaves room for the raised state's shadow, which falls 1.5 lower. Bounds of 40 by
    // 20 give a pill of 37 by 16 with radius 8, and tiny bounds clamp to an empty pill instead of
    // a negative size.
    const juce::Rectangle<float> pill (area.getX() + 1.5f, area.getY() + 2.0f,
                                       juce::jmax (0.0f, area.getWidth() - 3.0f),
                                       juce::jmax (0.0f, area.getHeight() - 4.0f));
    const auto radius = pill.getHeight() * 0.5f;
    juce::Colour textColour;

    if (pressed)
    {
        g.setColour (surface.darker (0.28f));
        g.fillRoundedRectangle (pill, radius);

        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.28f), 0.0f, pill.getY(),
                                                 juce::Colours::transparentBlack, 0.0f,
                                                 pill.getY() + 0.45f * pill.getHeight(), false));
        g.fillRoundedRectangle (pill, radius);

        // Above its start at the centre the gradient keeps its first colour, which is fully
        // transparent, so this layer lightens just the lower half.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, pill.getCentreY(),
                                                 surface.brighter (0.12f).withAlpha (0.22f), 0.0f, pill.getBottom(),
                                                 false));
        g.fillRoundedRectangle (pill, radius);

        g.setColour (surface.darker (0.55f));
        g.drawRoundedRectangle (pill, radius, 0.8f);

        textColour = juce::Colour (0xffe8a040);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (pill.translated (0.0f, 1.5f), radius);

        g.setGradientFill (juce::ColourGradient (surface.brighter (0.18f), 0.0f, pill.getY(), surface.darker (0.08f),
                                                 0.0f, pill.getBottom(), false));
        g.fillRoundedRectangle (pill, radius);

        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRoundedRectangle (pill.withHeight (juce::jmax (0.0f, 0.48f * pill.getHeight())), radius);

        g.setColour (surface.brighter (0.08f));
        g.drawRoundedRectangle (pill, radius, 0.8f);

        textColour = lf.getTitleTextColour().withAlpha (0.55f);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (juce::FontOptions (lf.fontName, "Bold", 9.5f)));
    // The last argument is false, so text that is too long gets no ellipsis.
    g.drawText (
        text,
        juce::Rectangle<int> ((int) pill.getX(), (int) pill.getY(), (int) pill.getWidth(), (int) pill.getHeight()),
        juce::Justification::centred, false);
}
