#pragma once

#include "widgets/MonoLookAndFeel.h"

/** The theme colours the parameter list's own painters need, read from the look and feel a
    component draws with (the shared one unless a component was given another). */
struct ParamListTheme
{
    static const MonoLookAndFeel& lookAndFeelOf (const juce::Component& component);

    /** Black on bright window colours, white on dark ones. */
    static juce::Colour inkFor (juce::Colour windowColour);
};
