/*
 * Checks the table from computer keys to MIDI notes and the two functions that turn held keys into
 * note messages. updateHeldKeys compares the caller's set with a predicate saying which keys are
 * down, sends a note for the differences and brings the set up to date; releaseHeldKeys ends what
 * is still held and empties the set. A Recorder keeps the messages in the order they were sent, so
 * the tests fix the order as well as the content.
 */
#include "ui/ComputerKeyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Sent
{
    bool on;
    int note;
    int velocity;

    bool operator== (const Sent& other) const
    {
        return on == other.on && note == other.note && velocity == other.velocity;
    }
};

void PrintTo (const Sent& s, std::ostream* os)
{
    *os << (s.on ? "on " : "off ") << s.note << " v" << s.velocity;
}

/** Records what the keyboard sends, checking that every message is a note on channel 1. */
struct Recorder
{
    ComputerKeyboard::SendMidi sender()
    {
        // The function captures this, so the recorder must outlive it.
        return [this] (const juce::MidiMessage& m)
        {
            EXPECT_EQ (1, m.getChannel());
            EXPECT_TRUE (m.isNoteOn() || m.isNoteOff());
            sent.push_back ({m.isNoteOn(), m.getNoteNumber(), (int) m.getVelocity()});
        };
    }

    std::vector<Sent> sent;
};
} // namespace

TEST (ComputerKeyboard, TwoRowsOfKeysPlayTwoOctavesFromMiddleC)
{
    const std::vector<std::pair<char, int>> expected = {
        {'z', 60}, {'s', 61}, {'x', 62}, {'d', 63}, {'c', 64}, {'v', 65}, {'g', 66}, {'b', 67}, {'h', 68},
        {'n', 69}, {'j', 70}, {'m', 71}, {'q', 72}, {'2', 73}, {'w', 74}, {'3', 75}, {'e', 76}, {'r', 77},
        {'5', 78}, {'t', 79}, {'6', 80}, {'y', 81}, {'7', 82}, {'u', 83}, {'i', 84}};

    const auto& map = ComputerKeyboard::keyToNoteMap();
    // With equal sizes, the lookups below also prove that the table holds no further keys.
    EXPECT_EQ (expected.size(), map.size());

    for (const auto& [key, note] : expected)
    {
        ASSERT_EQ (1u, map.count ((int) key)) << key;
        EXPECT_EQ (note, map.at ((int) key)) << key;
    }
}

TEST (ComputerKeyboard, KeysFoundDownTogetherSoundInKeyCodeOrderAndOnlyOnce)
{
    std::set<int> held;
    Recorder recorder;
    const auto zAndM = [] (int key) { return key == 'z' || key == 'm'; };

    EXPECT_TRUE (ComputerKeyboard::updateHeldKeys (held, zAndM, recorder.sender()));
    // The order follows the key codes, not the pitch: 'm' is 109 and 'z' is 122, so note 71 sounds
    // before note 60.
    EXPECT_EQ ((std::vector<Sent>{{true, 71, 100}, {true, 60, 100}}), recorder.sent);

    // Auto-repeat: the same keys are down again.
    EXPECT_FALSE (ComputerKeyboard::updateHeldKeys (held, zAndM, recorder.sender()));
    EXPECT_EQ (2u, recorder.sent.size());

    EXPECT_TRUE (ComputerKeyboard::updateHeldKeys (
        held, [] (int key) { return key == 'z'; }, recorder.sender()));
    EXPECT_EQ ((Sent{false, 71, 0}), recorder.sent.back());
    EXPECT_EQ (std::set<int>{'z'}, held);
}

TEST (ComputerKeyboard, ReleasingHeldKeysEndsEveryNoteInKeyCodeOrder)
{
    // In code order these are '!' (33), '3' (51) and 'x' (120), hence note 75 ends before note 62.
    std::set<int> held{'x', '3', '!'}; // a code that is not a key of the table sends nothing
    Recorder recorder;

    ComputerKeyboard::releaseHeldKeys (held, recorder.sender());

    EXPECT_EQ ((std::vector<Sent>{{false, 75, 0}, {false, 62, 0}}), recorder.sent);
    EXPECT_TRUE (held.empty());
}
