#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Real pointer and key events through the X server's test extension, as a user's would be,
    on a connection of their own. Every event has reached the server when a call returns, so
    what a test then waits for can only come from it. Keys are X key symbols: a lower-case
    letter or digit is its own character. */
class FakeInput
{
public:
    static constexpr unsigned long escapeKey = 0xff1b;

    FakeInput();
    ~FakeInput();

    FakeInput (const FakeInput&) = delete;
    FakeInput& operator= (const FakeInput&) = delete;

    bool isConnected() const { return display != nullptr; }

    /** A click wherever the position is, whatever is shown there. */
    void click (juce::Point<int> screenPosition, unsigned int button = 1);

    /** Waits until the server shows the window at the position, then clicks there; false,
        without a click, when it never does. */
    bool clickOn (const juce::Component& window, juce::Point<int> screenPosition, unsigned int button = 1);

    /** Clicks as clickOn does, then waits until the component, or one inside it, has had the
        mouse-down; false when either never happens. */
    bool clickSeenBy (juce::Component& component, juce::Point<int> screenPosition, unsigned int button = 1);

    void keyDown (unsigned long keySymbol);
    void keyUp (unsigned long keySymbol);
    void tap (unsigned long keySymbol);

    /** Turns the server's auto-repeat off until this input goes. A key a test holds down
        while it waits for the window, however long a loaded machine makes that, is then
        pressed once; a test that wants repeats sends the presses itself. The setting is the
        whole display's, so only for tests that run alone on it. */
    void holdKeysWithoutRepeat();

    /** Whether the window's top-level native window is mapped and the uppermost one at the
        position, so that a click there reaches it. */
    bool isShownAt (const juce::Component& window, juce::Point<int> screenPosition) const;

    /** The colour the screen shows at the position, as 0xffRRGGBB; 0 when it cannot be read. */
    juce::uint32 screenColourAt (juce::Point<int> screenPosition) const;

    /** Whether a client holds the pointer grabbed, as a colour pick does. Finds out by trying a
        grab of its own and letting go at once, so it must not be asked while a grab is about to
        start. */
    bool pointerIsGrabbed() const;

    /** The connection, for a test that talks to the server itself. */
    void* nativeDisplay() const { return display; }

private:
    void sendKey (unsigned long keySymbol, bool down);

    void* display;
    bool restoreAutoRepeat = false;
};
