/*
 * Lets the computer keyboard play notes on the hosted plug-in. keyPressed decides which keys are
 * swallowed, while keyStateChanged hands heldKeyCodes, a key-down test and a MIDI sender to
 * ComputerKeyboard. Both stand aside when the edition forbids it, a text field has the focus or no
 * plug-in is loaded.
 */
#include "ui/MainComponent.h"

#include "edition/Edition.h"
#include "engine/PluginHost.h"
#include "ui/ComputerKeyboard.h"

namespace
{
bool textFieldHasFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!Edition::current().computerKeyboardPlaysNotes)
        return false;

    if (textFieldHasFocus() || pluginHost->instance == nullptr)
        return false;

    // Only consumed, so that mapped keys go no further: the notes come from keyStateChanged.
    return ComputerKeyboard::keyToNoteMap().count (key.getKeyCode()) > 0;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    if (!Edition::current().computerKeyboardPlaysNotes)
        return false;

    if (pluginHost->instance == nullptr || textFieldHasFocus())
        return false;

    return ComputerKeyboard::updateHeldKeys (
        heldKeyCodes, [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); },
        [this] (const juce::MidiMessage& message) { pluginHost->sendMidiMessage (message); });
}

// Skips the edition and focus checks above, so a key still recorded as held when a text field took
// the focus can be released.
void MainComponent::releaseAllKeyboardNotes()
{
    ComputerKeyboard::releaseHeldKeys (heldKeyCodes, [this] (const juce::MidiMessage& message)
                                       { pluginHost->sendMidiMessage (message); });
}
