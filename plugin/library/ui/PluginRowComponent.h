#pragma once

#include "library/ui/EnableToggleButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** One plug-in type in the browser's list: name, developer, a type badge, a format badge and
    the enable switch. Clicks on the background go through to the list (selection); only
    the switch takes clicks. */
class PluginRowComponent : public juce::Component
{
public:
    PluginRowComponent();

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int row, bool enabled)> onToggle;
    EnableToggleButton toggle;
    int row = 0;
    juce::PluginDescription description;
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRowComponent)
};
