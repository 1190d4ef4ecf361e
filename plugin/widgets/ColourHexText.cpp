/*
 * Converts colours to "#RRGGBB" text and back. Both readers share the trimming and the forced full
 * alpha, and return no value for text they refuse; they differ in whether six characters suffice
 * or must all be digits.
 */
#include "widgets/ColourHexText.h"

namespace
{
juce::String withoutOneLeadingHash (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.startsWithChar ('#') ? trimmed.substring (1) : trimmed;
}

juce::Colour opaque (juce::uint32 rgb)
{
    return juce::Colour (0xff000000u | (rgb & 0x00ffffffu));
}
} // namespace

namespace ColourHexText
{
// Alpha is left out, so a translucent colour comes back opaque.
juce::String fromColour (juce::Colour colour)
{
    return juce::String::formatted ("#%02X%02X%02X", (unsigned int) colour.getRed(), (unsigned int) colour.getGreen(),
                                    (unsigned int) colour.getBlue());
}

std::optional<juce::Colour> colourFromTypedText (const juce::String& text)
{
    const auto digits = withoutOneLeadingHash (text);

    if (digits.length() != 6)
        return std::nullopt;

    // The field lets only "#" through besides hex digits, so a second "#" is all that is skipped.
    return opaque ((juce::uint32) digits.getHexValue32());
}

std::optional<juce::Colour> colourFromPastedText (const juce::String& text)
{
    const auto digits = withoutOneLeadingHash (text);

    if (digits.length() != 6 || !digits.containsOnly ("0123456789ABCDEFabcdef"))
        return std::nullopt;

    // "#ff8000" leaves "ff8000", which becomes 0xffff8000.
    return opaque ((juce::uint32) digits.getHexValue32());
}
} // namespace ColourHexText
