/*
 * Picks ink by perceived brightness; a value of exactly 0.5 gives white.
 */
#include "params/ParamListTheme.h"

juce::Colour ParamListTheme::inkFor (juce::Colour windowColour)
{
    return windowColour.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
}
