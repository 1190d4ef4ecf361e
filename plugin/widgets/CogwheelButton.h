#pragma once

#include "widgets/TransportBtn.h"

/** Preferences: an eight-tooth gear. It has no disabled look. */
class CogwheelButton : public TransportBtn
{
public:
    CogwheelButton();
    ~CogwheelButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The gear with its hole, around the centre of a circle of diameter d. */
    static juce::Path createGear (juce::Point<float> centre, float d);
};
