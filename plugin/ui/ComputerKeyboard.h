#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <set>

/** The computer keyboard as a two-row piano: 25 letter and digit keys play the MIDI notes 60
    (z) to 84 (i) on channel 1. Keys are JUCE key codes, the lower-case characters. */
namespace ComputerKeyboard
{
using SendMidi = std::function<void (const juce::MidiMessage&)>;

/** Key code to note, built on first use and kept for the life of the process. */
const std::map<int, int>& keyToNoteMap();

/** Polls every mapped key in ascending key-code order and brings the held set up to date: a key
    newly down sends its note-on (velocity 100), a held key now up its note-off. Because all keys
    are polled on every change, keys pressed together are caught at once and auto-repeat sends
    nothing. Returns whether any message was sent. */
bool updateHeldKeys (std::set<int>& heldKeyCodes, const std::function<bool (int keyCode)>& isKeyDown,
                     const SendMidi& send);

/** Sends the note-off of every held mapped key, in ascending key-code order, and empties the set. */
void releaseHeldKeys (std::set<int>& heldKeyCodes, const SendMidi& send);
} // namespace ComputerKeyboard
