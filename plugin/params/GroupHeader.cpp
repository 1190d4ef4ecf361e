/*
 * Implements the header bar above each parameter group: title with row count, fold triangle, lock
 * toggle and randomize die. The header changes no group data itself; it sends fold and lock
 * requests to its owner by group index, and the die passes on the group's keywords. The owner
 * writes the expanded flag and the toggle state back, so the header only mirrors the group.
 */
#include "params/GroupedParamContent.h"

#include "widgets/MonoLookAndFeel.h"

namespace
{
// Presses this close to the right edge belong to the toggle and the die, never to folding.
constexpr int kControlsWidth = 64;
} // namespace

GroupedParamContent::GroupHeader::GroupHeader (const juce::String& groupName, int index, GroupedParamContent* content,
                                               const juce::StringArray& groupKeywords, int numRows)
    : name (groupName)
    , rowCount (numRows)
    , groupIndex (index)
    , owner (content)
    , keywords (groupKeywords)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    lockToggle.setButtonText ({});
    lockToggle.setMouseCursor (juce::MouseCursor::NormalCursor);
    // Runs for user clicks only: the owner updates this toggle without notification, so refreshing
    // it does not lock or unlock the group.
    lockToggle.onClick = [this]
    {
        if (owner != nullptr)
            owner->setGroupLocked (groupIndex, lockToggle.getToggleState());
    };
    addAndMakeVisible (lockToggle);

    dice.tooltip = "Randomize " + name + " parameters";
    dice.onRollStart = [this]
    {
        if (owner != nullptr && owner->onRandomizeGroup)
            owner->onRandomizeGroup (keywords);
    };

    // Only the built-in groups have keywords for the mutation engine to pick parameters by.
    addChildComponent (dice);
    // For "OTHER" and for custom groups the keyword list is empty, and the die stays hidden.
    dice.setVisible (!keywords.isEmpty());
}

void GroupedParamContent::GroupHeader::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void GroupedParamContent::GroupHeader::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the toggle or the die also counts as leaving the header, so the highlight goes
    // out there.
    hovered = false;
    repaint();
}

void GroupedParamContent::GroupHeader::mouseDown (const juce::MouseEvent& e)
{
    // In a header 300 pixels wide, presses at x below 236 fold the group. A press beside the
    // toggle or the die does nothing, so a near miss does not fold it.
    if (owner != nullptr && e.x < getWidth() - kControlsWidth)
        owner->toggleGroupExpanded (groupIndex);
}

void GroupedParamContent::GroupHeader::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    lockToggle.setBounds (w - 32, (h - 20) / 2, 22, 20);
    // At a width of 300 the die covers 238 to 264 and the toggle 268 to 290. Both must stay inside
    // kControlsWidth.
    dice.setBounds (w - 62, (h - 26) / 2, 26, 26);
}

void GroupedParamContent::GroupHeader::paint (juce::Graphics& g)
{
    const auto& lf = MonoLookAndFeel::of (*this);
    const auto surface = lf.getAppSurface();
    const auto border = lf.getAppBorder();
    const auto textColour = lf.getTitleTextColour();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (hovered ? surface.brighter (0.12f) : surface);
    g.fillRoundedRectangle (1.0f, 0.5f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 1.0f), 4.0f);

    g.setColour (border.withAlpha (0.35f));
    g.drawLine (0.0f, h - 1.0f, w, h - 1.0f);

    const auto c = h * 0.5f;
    juce::Path triangle;

    // Points down when the group is open and right when it is folded, centred on the bar's middle.
    if (expanded)
        triangle.addTriangle (6.0f, c - 2.75f, 16.0f, c - 2.75f, 11.0f, c + 3.25f);
    else
        triangle.addTriangle (8.25f, c - 5.0f, 8.25f, c + 5.0f, 14.25f, c);

    g.setColour (textColour.withAlpha (0.6f));
    g.fillPath (triangle);

    g.setColour (textColour.withAlpha (0.9f));
    g.setFont (juce::Font (juce::FontOptions (lf.fontName, "Bold", 11.5f)));
    g.drawText (name + "  (" + juce::String (rowCount) + ")",
                juce::Rectangle<int> (26, 0, getWidth() - 86, getHeight()), juce::Justification::centredLeft, true);
}
