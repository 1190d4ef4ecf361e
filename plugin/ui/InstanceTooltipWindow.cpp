/*
 * Limits tooltips to one instance's components and gives an empty tip, which shows nothing, for
 * others.
 */
#include "ui/InstanceTooltipWindow.h"

InstanceTooltipWindow::InstanceTooltipWindow (juce::Component& ownerToUse, int delayMs)
    : juce::TooltipWindow (nullptr, delayMs)
    , owner (ownerToUse)
{
}

juce::String InstanceTooltipWindow::getTipFor (juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();
    const auto inOwner = &component == &owner || owner.isParentOf (&component);
    // Compares addresses, not colours: two instances with identical themes still hold different
    // look objects.
    const auto inOwnersWindow = top != nullptr && &top->getLookAndFeel() == &owner.getLookAndFeel();

    if (!inOwner && !inOwnersWindow)
        return {};

    return juce::TooltipWindow::getTipFor (component);
}
