#include "params/ParamListTheme.h"

const MonoLookAndFeel& ParamListTheme::lookAndFeelOf (const juce::Component& component)
{
    if (auto* mono = dynamic_cast<const MonoLookAndFeel*> (&component.getLookAndFeel()))
        return *mono;

    return getMonoLF();
}

juce::Colour ParamListTheme::inkFor (juce::Colour windowColour)
{
    return windowColour.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
}
