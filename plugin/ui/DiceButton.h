#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** A drawn die: each click shows a new face, reports the roll's start at once and its end after
    a bounce of rollLengthMs. Drawn as a flat pip face, or as an isometric cube when use3D is set. */
class DiceButton : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    DiceButton();
    ~DiceButton() override;

    /** Builds the six flat faces from bodyColour and pipColour. */
    void rebuildDrawables();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    /** Advances the roll; called at 60 Hz while rolling. */
    void timerCallback() override;
    using juce::Timer::isTimerRunning;

    std::function<void()> onRollStart;
    std::function<void()> onRollEnd;
    int face = 5;
    bool rolling = false;
    bool hovering = false;
    bool use3D = false;
    int rollLengthMs = 800;
    juce::int64 rollStartMs = 0;
    juce::Colour bodyColour{0xff3a2056};
    juce::Colour pipColour{0xffe9defb};
    juce::String tooltip;
    std::array<std::unique_ptr<juce::Drawable>, 6> faceDrawables;
    juce::Random random{juce::Time::currentTimeMillis()};

    /** The time in milliseconds that rolls are measured with; replaceable so a roll can be
        stepped through without waiting. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

private:
    void paintCube (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
