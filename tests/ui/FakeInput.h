#pragma once

#include <juce_graphics/juce_graphics.h>

/** Real pointer and key events through the X server's test extension, as a user's would be.
    Keys are X key symbols: a lower-case letter or digit is its own character. */
class FakeInput
{
public:
    static constexpr unsigned long escapeKey = 0xff1b;

    FakeInput();
    ~FakeInput();

    FakeInput (const FakeInput&) = delete;
    FakeInput& operator= (const FakeInput&) = delete;

    bool isConnected() const { return display != nullptr; }

    void click (juce::Point<int> screenPosition, unsigned int button = 1);
    void keyDown (unsigned long keySymbol);
    void keyUp (unsigned long keySymbol);
    void tap (unsigned long keySymbol);

private:
    void sendKey (unsigned long keySymbol, bool down);

    void* display;
};
