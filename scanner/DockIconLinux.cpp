#include "DockIcon.h"

namespace DockIcon
{
void setVisible (bool)
{
    // There is no Dock here, so there is nothing to hide.
}
} // namespace DockIcon
