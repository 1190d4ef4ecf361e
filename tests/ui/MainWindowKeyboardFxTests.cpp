/*
 * Checks that with a plug-in hosted and the window focused, a press of 'z' is passed on
 * unconsumed, is not recorded as held and sounds no note.
 */
#include "ui/MainWindowKeyboardTest.h"

#include <gtest/gtest.h>

TEST_F (MainWindowKeyboard, EffectEditionNeitherPlaysNorConsumesKeys)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    keyDown ('z');
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('z'), editor.get()));
    EXPECT_FALSE (window().keyStateChanged (true, editor.get()));
    keyUp ('z');

    EXPECT_TRUE (window().heldKeyCodes.empty());
    EXPECT_EQ (juce::String(), notesHeard());
}
