/*
 * Draws one row of the plug-in list and passes on clicks of its enable switch. The row is a
 * passive view: its owner sets the index, description, selection and switch state and then asks
 * for a repaint. Painting fades the text and badges of a disabled plug-in and takes its column
 * positions from BrowserColumns.
 */
#include "library/ui/PluginRowComponent.h"

#include "library/ui/BrowserColumns.h"
#include "widgets/MonoLookAndFeel.h"

namespace
{
constexpr int kBadgeHeight = 14;
constexpr float kBadgeCorner = 3.0f;

juce::Colour formatBadgeColour (const juce::String& formatName)
{
    if (formatName == "VST3")
        return juce::Colour (0xff3a7aff);

    if (formatName == "AudioUnit")
        return juce::Colour (0xff3aaa55);

    return juce::Colour (0xffaa6633);
}
} // namespace

PluginRowComponent::PluginRowComponent()
{
    // The index is read at the moment of the click, because the same component may have been given
    // another row since it was made.
    toggle.onClick = [this]
    {
        if (onToggle)
            onToggle (row, toggle.getToggleState());
    };

    addAndMakeVisible (toggle);
    setInterceptsMouseClicks (false, true);
}

void PluginRowComponent::resized()
{
    // The switch is inset by 2 pixels at the sides and 3 above and below, so a 24 pixel row leaves
    // it 18 pixels high.
    toggle.setBounds (getLocalBounds().removeFromRight (BrowserColumns::switchWidth).reduced (2, 3));
}

void PluginRowComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // This factor multiplies the alpha of all text and badges: the name goes from 0.88 when
    // enabled to about 0.31 when disabled.
    const float a = toggle.getToggleState() ? 1.0f : 0.35f;
    const auto window = MonoLookAndFeel::of (*this).getWindowColour();

    // Selection takes precedence over the striping, in which odd rows are slightly darker.
    if (selected)
        g.fillAll (window.contrasting (0.15f));
    else if (row % 2 != 0)
        g.fillAll (window.darker (0.04f));
    else
        g.fillAll (window);

    g.setFont (BrowserColumns::font (12.5f, false));
    g.setColour (juce::Colours::white.withAlpha (0.88f * a));
    g.drawText (description.name, BrowserColumns::nameX, 0, BrowserColumns::nameWidth (w), h,
                juce::Justification::centredLeft, true);

    g.setFont (BrowserColumns::font (10.5f, false));
    g.setColour (juce::Colours::white.withAlpha (0.5f * a));
    g.drawText (description.manufacturerName, BrowserColumns::developerX (w), 0, BrowserColumns::developerWidth, h,
                juce::Justification::centredLeft, true);

    const float badgeAlpha = (selected ? 0.9f : 0.65f) * a;
    // Centres the badge vertically: in a row 24 pixels high it starts at 5.
    const int badgeTop = (h - kBadgeHeight) / 2;

    const auto drawBadge = [&] (int x, int width, juce::Colour fill, const juce::String& text)
    {
        const juce::Rectangle<float> badge ((float) x, (float) badgeTop, (float) width, (float) kBadgeHeight);
        g.setColour (fill.withAlpha (badgeAlpha));
        g.fillRoundedRectangle (badge, kBadgeCorner);
        g.setColour (juce::Colours::white.withAlpha (0.92f * a));
        g.setFont (BrowserColumns::font (9.5f, true));
        g.drawText (text, badge, juce::Justification::centred, true);
    };

    drawBadge (w - BrowserColumns::typeBadgeFromRight, BrowserColumns::typeBadgeWidth,
               juce::Colour (description.isInstrument ? 0xff8855cc : 0xff2299aa),
               description.isInstrument ? "INS" : "FX");

    const auto& format = description.pluginFormatName;
    // JUCE's name "AudioUnit" is shortened to fit the badge; other format names are drawn as they
    // are, cut with an ellipsis if too long.
    drawBadge (w - BrowserColumns::formatBadgeFromRight, BrowserColumns::formatBadgeWidth, formatBadgeColour (format),
               format == "AudioUnit" ? juce::String ("AU") : format);
}
