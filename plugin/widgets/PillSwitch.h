#pragma once

#include "widgets/MonoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints the pill-shaped switch that the parameter locks and the plug-in browser's enable
    switches share, inside the given bounds: pressed in with amber text, or raised with the
    title text colour. Its colours derive from the look and feel's surface colour. */
void paintPillSwitch (juce::Graphics& g, juce::Rectangle<int> bounds, bool pressed, const juce::String& text,
                      const MonoLookAndFeel& lf);
