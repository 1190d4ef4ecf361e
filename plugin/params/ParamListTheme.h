#pragma once

#include "widgets/MonoLookAndFeel.h"

/** The theme colours the parameter list's own painters need beyond those of its look and feel. */
struct ParamListTheme
{
    /** Black on bright window colours, white on dark ones. */
    static juce::Colour inkFor (juce::Colour windowColour);
};
