#pragma once

/** Shows or hides the program's icon in the macOS Dock. The scanner hides it so that a
    scan does not make icons flicker in the Dock; platforms without a Dock ignore the call. */
namespace DockIcon
{
void setVisible (bool shouldBeVisible);
}
