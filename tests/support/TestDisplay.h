#pragma once

/** Makes a bare X server (Xvfb without a window manager) look to JUCE as it expects.

    JUCE looks the window-manager atoms up without creating them and then uses them as
    property names when it opens a top-level window; a server with no window manager has
    none of them, and Xvfb forgets every atom whenever its last client leaves, so a test's
    first window would fail with BadAtom. This creates them on a connection that stays open
    for the whole test process. Does nothing without a display. */
void prepareTestDisplay();
