#pragma once

#include "widgets/RollingDie.h"

#include <array>
#include <functional>
#include <memory>

/** A drawn die: each click shows a new face, reports the roll's start at once and its end after
    a bounce of rollLengthMs. Drawn as a flat pip face, or as an isometric cube when use3D is set. */
class DiceButton : public RollingDie
{
public:
    DiceButton();
    ~DiceButton() override;

    /** Builds the six flat faces from bodyColour and pipColour. */
    void rebuildDrawables();

    void paint (juce::Graphics& g) override;

    std::function<void()> onRollStart;
    int face = 5;
    bool use3D = false;
    juce::Colour bodyColour{0xff3a2056};
    juce::Colour pipColour{0xffe9defb};
    std::array<std::unique_ptr<juce::Drawable>, 6> faceDrawables;
    juce::Random random{juce::Time::currentTimeMillis()};

private:
    void rollStarting() override;
    void paintCube (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
