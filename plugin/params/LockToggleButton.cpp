#include "params/LockToggleButton.h"

#include "params/ParamListTheme.h"

LockToggleButton::LockToggleButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

void LockToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& lf = ParamListTheme::lookAndFeelOf (*this);
    const auto surface = lf.getAppSurface();
    const auto titleText = lf.getTitleTextColour();

    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> pill (bounds.getX() + 1.5f, bounds.getY() + 2.0f,
                                       juce::jmax (0.0f, bounds.getWidth() - 3.0f),
                                       juce::jmax (0.0f, bounds.getHeight() - 4.0f));
    const auto radius = pill.getHeight() * 0.5f;
    const auto locked = getToggleState();
    juce::Colour textColour;

    if (locked)
    {
        g.setColour (surface.darker (0.28f));
        g.fillRoundedRectangle (pill, radius);

        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.28f), 0.0f, pill.getY(),
                                                 juce::Colours::transparentBlack, 0.0f,
                                                 pill.getY() + 0.45f * pill.getHeight(), false));
        g.fillRoundedRectangle (pill, radius);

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

        textColour = titleText.withAlpha (0.55f);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (juce::FontOptions (lf.fontName, "Bold", 9.5f)));
    g.drawText (
        locked ? "Locked" : "Unlocked",
        juce::Rectangle<int> ((int) pill.getX(), (int) pill.getY(), (int) pill.getWidth(), (int) pill.getHeight()),
        juce::Justification::centred, false);
}
