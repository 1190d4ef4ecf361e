#include "DockIcon.h"

#include <juce_core/juce_core.h>

namespace DockIcon
{
void setVisible (bool shouldBeVisible)
{
    juce::Process::setDockIconVisible (shouldBeVisible);
}
} // namespace DockIcon
