#pragma once

#include "widgets/TransportBtn.h"

/** Save as new preset: a floppy disk with a plus sign. */
class SaveNewBtn : public TransportBtn
{
public:
    SaveNewBtn();
    ~SaveNewBtn() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The floppy disk glyph in colour c, centred in the circle of diameter d; leaves the
        graphics colour at c. */
    void drawFloppy (juce::Graphics& g, juce::Rectangle<float> circle, float d, juce::Colour c) const;
};
