/*
 * Turns the polled state of the computer's keys into MIDI note messages. One table pairs each key
 * code with a note, and the caller owns the set of keys now sounding, which updateHeldKeys brings
 * in line with the polled state and releaseHeldKeys empties. The same set has to go to both, since
 * a note-off is sent only for a key recorded in it.
 */
#include "ui/ComputerKeyboard.h"

namespace
{
constexpr int kMidiChannel = 1;
constexpr juce::uint8 kVelocity = 100;
} // namespace

namespace ComputerKeyboard
{
const std::map<int, int>& keyToNoteMap()
{
    static const std::map<int, int> map = []
    {
        // The lower row with its black keys plays 60 to 71, the upper row 72 to 84.
        static constexpr const char* kLowerRow = "zsxdcvgbhnjm";
        static constexpr const char* kUpperRow = "q2w3er5t6y7ui";

        std::map<int, int> keys;
        // One counter runs through both rows, so a character's position fixes its note: s, second
        // in the lower row, gets 61, and q, after twelve keys, gets 72.
        int note = 60;

        for (const auto* row : {kLowerRow, kUpperRow})
            for (const auto* key = row; *key != 0; ++key)
                keys[(int) *key] = note++;

        return keys;
    }();

    return map;
}

bool updateHeldKeys (std::set<int>& heldKeyCodes, const std::function<bool (int)>& isKeyDown, const SendMidi& send)
{
    bool sentAny = false;

    for (const auto& [keyCode, note] : keyToNoteMap())
    {
        const bool down = isKeyDown (keyCode);
        const bool held = heldKeyCodes.count (keyCode) > 0;

        if (down && !held)
        {
            heldKeyCodes.insert (keyCode);
            send (juce::MidiMessage::noteOn (kMidiChannel, note, kVelocity));
            sentAny = true;
        }
        else if (!down && held)
        {
            heldKeyCodes.erase (keyCode);
            send (juce::MidiMessage::noteOff (kMidiChannel, note));
            sentAny = true;
        }
    }

    return sentAny;
}

void releaseHeldKeys (std::set<int>& heldKeyCodes, const SendMidi& send)
{
    const auto& map = keyToNoteMap();

    // A code without a note is skipped here but still leaves the set below.
    for (const auto keyCode : heldKeyCodes)
        if (const auto found = map.find (keyCode); found != map.end())
            send (juce::MidiMessage::noteOff (kMidiChannel, found->second));

    heldKeyCodes.clear();
}
} // namespace ComputerKeyboard
