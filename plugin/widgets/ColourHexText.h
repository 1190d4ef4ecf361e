#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The hexadecimal colour texts of the Preferences dialog. Every colour they give is opaque. */
namespace ColourHexText
{
/** "#" and the red, green and blue bytes as six upper-case hexadecimal digits. */
juce::String fromColour (juce::Colour colour);

/** Text typed into the colour field: one leading "#" may go, then exactly six characters must
    remain; any of them that is not a hexadecimal digit is skipped when reading. */
std::optional<juce::Colour> colourFromTypedText (const juce::String& text);

/** Text from the clipboard: trimmed, one leading "#" may go, then exactly six hexadecimal
    digits must remain. */
std::optional<juce::Colour> colourFromPastedText (const juce::String& text);
} // namespace ColourHexText
