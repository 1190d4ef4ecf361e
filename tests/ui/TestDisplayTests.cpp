#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A test program's first top-level window on a display without a window manager.
TEST (TestDisplay, TopLevelWindowOpensOnBareServer)
{
    juce::DocumentWindow window ("Display check", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setBounds (40, 40, 200, 120);
    window.setVisible (true);

    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window.isShowing(); }));
}
