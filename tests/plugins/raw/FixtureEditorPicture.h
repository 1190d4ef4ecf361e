#pragma once

/** What a raw test plug-in's editor draws in its X window, at the size its view believes it
    has: a frame of kFrameWidth pixels in kFrameColour reaching to every edge, the rest in
    kInsideColour. A window larger than that size shows its black background beyond it; a
    smaller one cuts the frame off at its right and bottom. Colours are 0xRRGGBB. */
namespace FixtureEditorPicture
{
constexpr unsigned long kFrameColour = 0xE0A020;
constexpr unsigned long kInsideColour = 0x2060C0;
constexpr int kFrameWidth = 6;
} // namespace FixtureEditorPicture
