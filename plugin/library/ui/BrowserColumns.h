#pragma once

#include "widgets/MonoLookAndFeel.h"

#include <juce_graphics/juce_graphics.h>

/** The columns that the browser's rows and its header share, for a component of the given
    width: the name at the left, then the developer, the two badges and the enable switch;
    and the face they draw their texts in. */
namespace BrowserColumns
{
constexpr int nameX = 8;
constexpr int developerFromRight = 312; // the developer column starts this far from the right edge
constexpr int developerWidth = 140;
constexpr int typeBadgeFromRight = 170;
constexpr int typeBadgeWidth = 38;
constexpr int formatBadgeFromRight = 128;
constexpr int formatBadgeWidth = 42;
constexpr int switchWidth = 80;

inline int nameWidth (int width)
{
    return width - 324;
}

inline int developerX (int width)
{
    return width - developerFromRight;
}

inline juce::Font font (float height, bool bold)
{
    auto options = juce::FontOptions (MonoLookAndFeel::fontName, height, juce::Font::plain);
    return juce::Font (bold ? options.withStyle ("Bold") : options);
}
} // namespace BrowserColumns
