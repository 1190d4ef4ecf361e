#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The browser's two-column header ("Plugin", "Developer"). A click on a column sorts by it;
    a second click on the sort column reverses the order. A triangle marks the sort column
    and its direction. */
class ColHeaderBar : public juce::Component
{
public:
    ColHeaderBar();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onSortChanged;
    int sortCol = 0; // 0: by plug-in name; 1: by developer
    bool sortRev = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColHeaderBar)
};
