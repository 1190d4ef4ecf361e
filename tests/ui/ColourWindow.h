#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A borderless window of one colour at a fixed place on the screen: something known for a
    screen read or a colour pick to find. */
class ColourWindow : public juce::Component
{
public:
    ColourWindow (juce::Colour fill, juce::Rectangle<int> area)
        : colour (fill)
    {
        setOpaque (true);
        setBounds (area);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    void* nativeHandle() const { return getPeer()->getNativeHandle(); }

    juce::Colour colour;
};
