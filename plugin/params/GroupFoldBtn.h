#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small square button with two chevrons that unfolds (down) or folds (up) every group. */
class GroupFoldBtn : public juce::Button
{
public:
    explicit GroupFoldBtn (bool expandsGroups);
    ~GroupFoldBtn() override = default;

    const bool expand;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupFoldBtn)
};
