#include "ui/MainWindowKeyboardTest.h"

#include <gtest/gtest.h>

TEST_F (MainWindowKeyboard, KeyPlaysItsNoteOnChannelOneUntilReleased)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    keyDown ('z');
    EXPECT_EQ (std::set<int>{'z'}, window().heldKeyCodes);
    keyUp ('z');

    EXPECT_EQ (juce::String ("on/1/60/100 off/1/60/0"), notesHeard());
    EXPECT_TRUE (window().heldKeyCodes.empty());
}

TEST_F (MainWindowKeyboard, AChordPlaysEveryKeyOnce)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    // The window sees each key go down in turn; keys found down by one poll are covered by the
    // keyboard's own tests.
    keyDown ('z');
    keyDown ('m');
    keyUp ('m');
    keyUp ('z');

    EXPECT_EQ (juce::String ("on/1/60/100 on/1/71/100 off/1/71/0 off/1/60/0"), notesHeard());
}

TEST_F (MainWindowKeyboard, AutoRepeatSendsOneNoteOn)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    for (int repeat = 0; repeat < 4; ++repeat)
        keyDown ('v');

    keyUp ('v');

    EXPECT_EQ (juce::String ("on/1/65/100 off/1/65/0"), notesHeard());
}

TEST_F (MainWindowKeyboard, TypingIntoTheSearchFieldPlaysNothing)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();
    auto& search = access().parameterList().search;
    search.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return search.hasKeyboardFocus (false); }));

    // Tapped, as typing does: a key held while the test waits for the window would pass the
    // server's auto-repeat delay on a loaded machine and rightly type the letter again.
    input.tap ('c');
    ASSERT_TRUE (runMessageLoopUntil ([&] { return search.getText().isNotEmpty(); }));
    deliverPostedMessages();

    EXPECT_EQ (juce::String ("c"), search.getText());
    EXPECT_EQ (juce::String(), notesHeard());
}

TEST_F (MainWindowKeyboard, WithNothingHostedKeysAreNeitherPlayedNorConsumed)
{
    openFocusedWindow();

    keyDown ('z');
    EXPECT_TRUE (window().heldKeyCodes.empty());
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('z'), editor.get()));
    EXPECT_FALSE (window().keyStateChanged (true, editor.get()));
    keyUp ('z');

    EXPECT_TRUE (window().heldKeyCodes.empty());
}

TEST_F (MainWindowKeyboard, MappedKeysAreConsumedAndOthersPassOn)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    EXPECT_TRUE (window().keyPressed (juce::KeyPress ('z'), editor.get()));
    EXPECT_TRUE (window().keyPressed (juce::KeyPress ('i'), editor.get()));
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('a'), editor.get()));
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('1'), editor.get()));
}

TEST_F (MainWindowKeyboard, ClosingTheWindowWithKeysHeldEndsTheirNotes)
{
    ASSERT_TRUE (hostInstrument());
    openFocusedWindow();

    keyDown ('x');
    keyDown ('3');
    editor.reset();

    EXPECT_EQ (juce::String ("on/1/62/100 on/1/75/100 off/1/75/0 off/1/62/0"), notesHeard());
}
