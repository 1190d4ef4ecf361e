#pragma once

#include "support/FakeInput.h"
#include "ui/MainWindowTestSupport.h"

#include <set>

/** Runs the processor's audio blocks on the message thread at about the pace of a host's audio
    callback, so that notes queued by the window are taken in time. */
class AudioTicker : private juce::Timer
{
public:
    explicit AudioTicker (juce::AudioProcessor& processorToRun)
        : processor (processorToRun)
    {
        startTimer (10);
    }

    ~AudioTicker() override { stopTimer(); }

    void runBlock()
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

private:
    void timerCallback() override { runBlock(); }

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> buffer{2, 512};
};

/** A main window on the display with the test instrument hosted, played through real key
    events; what the keys played is read back from the notes the instrument received. */
class MainWindowKeyboard : public MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isConnected());
        input.holdKeysWithoutRepeat();
        processor.prepareToPlay (44100.0, 512);
        audio = std::make_unique<AudioTicker> (processor);
    }

    void TearDown() override
    {
        // No key may stay down on the shared display.
        for (auto key : keysDown)
            input.keyUp (key);

        MainWindowTest::TearDown();
        audio.reset();
        processor.releaseResources();
    }

    void openFocusedWindow()
    {
        openEditor();
        showOnDesktop();
        editor->toFront (true);
        ASSERT_TRUE (
            runMessageLoopUntil ([this] { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); }));
    }

    /** Presses the key and waits until the window has taken the press: JUCE's own record of
        the keys held follows the events it has handled. A key pressed again while held, as
        auto-repeat does, changes nothing there; the release after it is then the sign. */
    void keyDown (unsigned long key)
    {
        input.keyDown (key);
        keysDown.insert (key);
        EXPECT_TRUE (runMessageLoopUntil ([key] { return juce::KeyPress::isKeyCurrentlyDown ((int) key); }))
            << "the window never saw the key go down";
    }

    /** Releases the key and waits until the window has taken the release. */
    void keyUp (unsigned long key)
    {
        input.keyUp (key);
        keysDown.erase (key);
        EXPECT_TRUE (runMessageLoopUntil ([key] { return !juce::KeyPress::isKeyCurrentlyDown ((int) key); }))
            << "the window never saw the key go up";
    }

    /** Runs audio blocks, so that what the window queued reaches the instrument, and returns
        the notes it has received since it was prepared: "on/1/60/100 off/1/60/0 ...". */
    juce::String notesHeard()
    {
        for (int block = 0; block < 3; ++block)
            audio->runBlock();

        if (processor.pluginHost.instance == nullptr)
            return "(nothing hosted)";

        const auto state = TestPlugins::instrumentState (*processor.pluginHost.instance);
        return state != nullptr ? state->getStringAttribute ("notesReceived") : "(no state)";
    }

    FakeInput input;
    std::set<unsigned long> keysDown;
    std::unique_ptr<AudioTicker> audio;
};
