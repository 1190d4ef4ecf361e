#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first desktop window of the given type, or null: for the windows a test does not own,
    such as call-outs and dialogs that the code under test opens. */
template <typename WindowType>
WindowType* findDesktopWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            return window;

    return nullptr;
}

inline juce::CallOutBox* findOpenCallOut()
{
    return findDesktopWindow<juce::CallOutBox>();
}
