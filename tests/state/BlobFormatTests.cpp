// The bytes of the plug-in state: framing, XML tree, number forms, and what a restore reads
// back from them. No plug-in is hosted here.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"
#include "engine/PluginState.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace StateTestSupport;

namespace
{
// Google Test builds a new fixture object for each test, so the processor starts from its defaults
// and no test sees values set by another.
class BlobFormat : public ::testing::Test
{
protected:
    KorvaneProcessor processor;
};

// Sets the values that the MUTATION and UI elements carry. The restore tests call it with values
// unlike the defaults, so that one left standing by mistake shows up as a difference.
void setValues (KorvaneProcessor& processor, float intensity, std::set<int> locks, juce::int32 colour, int w, int h)
{
    processor.setIntensity (intensity);
    processor.setLockedParams (std::move (locks));
    processor.setColour (colour);
    processor.setWindowSize (w, h);
}
} // namespace

TEST_F (BlobFormat, FreshProcessorWritesOnlyMutationAndUiInJucesFraming)
{
    const auto blob = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // Must be an ASSERT: with fewer than nine bytes the indexing below would read past the block
    // and the subtraction of 9 would wrap round.
    ASSERT_GE (blob.getSize(), 9u);
    EXPECT_EQ (0x56, bytes[0]);
    EXPECT_EQ (0x43, bytes[1]);
    EXPECT_EQ (0x32, bytes[2]);
    EXPECT_EQ (0x21, bytes[3]);
    // The nine bytes outside the text are four of magic, four of length and the closing zero. The
    // length counts the text alone, so a text of 100 bytes makes a blob of 109.
    EXPECT_EQ (blob.getSize() - 9, juce::ByteOrder::littleEndianInt (bytes + 4));
    EXPECT_EQ (0, bytes[blob.getSize() - 1]);

    // The long number is the float nearest to 0.05 written out as a double, which is what lets a
    // restore return the identical float.
    EXPECT_EQ (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KORVANE>"
                             "<MUTATION intensity=\"0.05000000074505806\"/>"
                             "<UI colour=\"0\" w=\"0\" h=\"0\"/></KORVANE>"),
               textOf (blob));
}

TEST_F (BlobFormat, LocksAreWrittenAscendingAndTheColourAsSignedArgb)
{
    // The locks are given out of order to show that the order of writing does not come from the
    // caller. The colour has its top bit set, so as a signed 32-bit number it is 4280948546 -
    // 4294967296 = -14018750.
    setValues (processor, 0.25f, {7, 2, 12}, (juce::int32) 0xff2a1742, 1200, 700);

    EXPECT_TRUE (textOf (save (processor))
                     .contains ("<MUTATION intensity=\"0.25\"><L i=\"2\"/><L i=\"7\"/><L i=\"12\"/></MUTATION>"
                                "<UI colour=\"-14018750\" w=\"1200\" h=\"700\"/>"));
}

TEST_F (BlobFormat, ANonFiniteIntensityInTheEngineIsSavedWithinZeroToOne)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // NaN needs a case of its own because it compares false with both limits, so a clamp built on
    // comparisons may let it through. It is saved as 0.0, while the infinities go to the limit on
    // their side.
    const std::pair<float, const char*> cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "<MUTATION intensity=\"0.0\"/>"},
        {inf, "<MUTATION intensity=\"1.0\"/>"},
        {-inf, "<MUTATION intensity=\"0.0\"/>"},
    };

    for (const auto& [intensity, written] : cases)
    {
        processor.setIntensity (intensity);
        EXPECT_TRUE (textOf (save (processor)).contains (written)) << textOf (save (processor));
    }
}

TEST_F (BlobFormat, SaveReplacesWhateverTheBlockHeld)
{
    juce::MemoryBlock blob;
    // The block starts larger than a fresh state and filled with a pattern, so appending to it, or
    // keeping its old size, would make the comparison fail.
    blob.setSize (4096);
    blob.fillWith (0xaa);

    processor.getStateInformation (blob);

    EXPECT_EQ (save (processor), blob);
}

TEST (BlobRoundTrip, ValuesReadBackExactly)
{
    // Values that a careless number form would spoil: many digits, a very small number, and the
    // largest float below 1, which rounds to 1 if too few digits are written. The limits 0 and 1
    // must survive as well.
    const float intensities[] = {0.05f, 0.123456789f, 1.0e-7f, std::nextafter (1.0f, 0.0f), 0.0f, 1.0f, 0.3f};

    for (auto intensity : intensities)
    {
        SCOPED_TRACE (juce::String (intensity, 12).toStdString());

        KorvaneProcessor source;
        // Lock numbers 0 and 99999 are the ends of the accepted range: the restore cases below
        // show -1 and 100000 being dropped.
        setValues (source, intensity, {0, 3, 250, 99999}, (juce::int32) 0xff2a1742, 1388, 628);

        // A second processor, still at its defaults, ensures that the values found afterwards came
        // out of the blob.
        KorvaneProcessor target;
        restore (target, save (source));

        // Compares the bits, which is stricter than ==, since that would take -0.0 for 0.0.
        EXPECT_EQ (0, std::memcmp (&intensity, &target.mutationEngine.intensity, sizeof (float)));
        EXPECT_EQ ((std::set<int>{0, 3, 250, 99999}), target.mutationEngine.lockedParams);
        EXPECT_EQ ((juce::int32) 0xff2a1742, target.getColour());
        EXPECT_EQ (1388, target.getWindowWidth());
        EXPECT_EQ (628, target.getWindowHeight());
        EXPECT_FALSE (target.hasLoadedDescription());
    }
}

//==============================================================================
namespace
{
// One XML text and the values the processor must hold after restoring it, whatever it held before.
struct RestoreCase
{
    const char* name;
    const char* xml;
    float intensity;
    std::set<int> locks;
    juce::int32 colour, width, height;
};

// What is absent takes its default: intensity 0.05, no locks, and 0 for colour and size. Of
// repeated elements the first counts, so the last case ends with intensity 0.25 and colour 1. In
// "odd locks" just 4 remains, once: entries with a missing, non-numeric, negative or too large
// number are dropped, and X is not a lock. Since 0 is a valid lock, "x" must not be read as 0.
const RestoreCase kRestoreCases[] = {
    {"intensity above one", "<KORVANE><MUTATION intensity=\"1.7\"/><UI/></KORVANE>", 1.0f, {}, 0, 0, 0},
    {"intensity below zero", "<KORVANE><MUTATION intensity=\"-0.2\"/></KORVANE>", 0.0f, {}, 0, 0, 0},
    {"intensity not a number", "<KORVANE><MUTATION intensity=\"nan\"/></KORVANE>", 0.0f, {}, 0, 0, 0},
    {"intensity plus infinity", "<KORVANE><MUTATION intensity=\"inf\"/></KORVANE>", 1.0f, {}, 0, 0, 0},
    {"intensity minus infinity", "<KORVANE><MUTATION intensity=\"-inf\"/></KORVANE>", 0.0f, {}, 0, 0, 0},
    {"intensity beyond a float's range", "<KORVANE><MUTATION intensity=\"1e300\"/></KORVANE>", 1.0f, {}, 0, 0, 0},
    {"intensity missing", "<KORVANE><MUTATION><L i=\"3\"/></MUTATION></KORVANE>", 0.05f, {3}, 0, 0, 0},
    {"no MUTATION", "<KORVANE><UI colour=\"5\" w=\"6\" h=\"7\"/></KORVANE>", 0.05f, {}, 5, 6, 7},
    {"odd locks",
     "<KORVANE><MUTATION intensity=\"0.5\"><L/><L i=\"-1\"/><L i=\"x\"/><L i=\"-3\"/><L i=\"4\"/><X i=\"9\"/>"
     "<L i=\"4\"/><L i=\"100000\"/><L i=\"2147483647\"/></MUTATION></KORVANE>",
     0.5f,
     {4},
     0,
     0,
     0},
    {"processing instruction followed by text between the elements",
     "<KORVANE><?x?>text<MUTATION intensity=\"0.5\"/><?y?> <UI w=\"2\"/></KORVANE>",
     0.5f,
     {},
     0,
     2,
     0},
    {"partial UI", "<KORVANE><UI colour=\"-14018750\"/></KORVANE>", 0.05f, {}, -14018750, 0, 0},
    {"empty root", "<KORVANE/>", 0.05f, {}, 0, 0, 0},
    {"elements in another order and repeated",
     "<KORVANE><UI colour=\"1\" w=\"2\" h=\"3\"/><UI colour=\"9\"/><MUTATION intensity=\"0.25\"/>"
     "<MUTATION intensity=\"0.75\"/></KORVANE>",
     0.25f,
     {},
     1,
     2,
     3},
};
} // namespace

TEST (BlobRestore, ValuesTakeTheirDefaultsAndLimits)
{
    for (const auto& c : kRestoreCases)
    {
        SCOPED_TRACE (c.name);

        KorvaneProcessor processor;
        // None of these values is a default, so a case that expects defaults fails if the restore
        // merely skips what the XML leaves out.
        setValues (processor, 0.9f, {1, 2}, 77, 88, 99);
        int restored = 0;
        processor.onStateRestored = [&restored] { ++restored; };

        restore (processor, frame (c.xml));

        // The callback must come exactly once per restore, not once per value, and also when the
        // root is empty.
        EXPECT_EQ (1, restored);
        EXPECT_EQ (c.intensity, processor.mutationEngine.intensity);
        EXPECT_EQ (c.locks, processor.mutationEngine.lockedParams);
        EXPECT_EQ (c.colour, processor.getColour());
        EXPECT_EQ (c.width, processor.getWindowWidth());
        EXPECT_EQ (c.height, processor.getWindowHeight());
    }
}

//==============================================================================
namespace
{
// Takes ints so that callers can list values such as 0x80 without a cast; the low eight bits of
// each are kept.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        const auto byte = (juce::uint8) v;
        block.append (&byte, 1);
    }

    return block;
}

// Overwrites the length, which follows the four magic bytes, lowest byte first: 0x01020304 is
// stored as 04 03 02 01. The blob must hold at least eight bytes. It is taken by value, so the
// caller's copy stays as it was.
juce::MemoryBlock withLengthField (juce::MemoryBlock blob, juce::uint32 length)
{
    auto* field = static_cast<juce::uint8*> (blob.getData()) + 4;
    field[0] = (juce::uint8) (length & 0xff);
    field[1] = (juce::uint8) ((length >> 8) & 0xff);
    field[2] = (juce::uint8) ((length >> 16) & 0xff);
    field[3] = (juce::uint8) ((length >> 24) & 0xff);
    return blob;
}

struct MalformedCase
{
    const char* name;
    juce::MemoryBlock blob;
    int sizeAdjustment; // added to the size handed over, to pass sizes that lie
};

// Several cases are a valid blob with one thing spoiled, so that a refusal can be put down to that
// one thing. The eight-byte case is a complete header with no text, one byte short of the smallest
// frame. In "negative size" the adjustment cancels the true size and takes off one more, so -1 is
// handed over.
std::vector<MalformedCase> malformedCases()
{
    const auto valid = frame ("<KORVANE><MUTATION intensity=\"0.5\"/></KORVANE>");
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;

    return {
        {"zero bytes", {}, 0},
        {"eight bytes", bytes ({0x56, 0x43, 0x32, 0x21, 5, 0, 0, 0}), 0},
        {"length field of zero", withLengthField (valid, 0), 0},
        {"wrong magic", wrongMagic, 0},
        {"root PLUGINS", frame ("<PLUGINS><PLUGIN name=\"x\"/></PLUGINS>"), 0},
        {"root in lower case", frame ("<korvane><MUTATION intensity=\"0.5\"/></korvane>"), 0},
        {"unparsable XML", frame ("<KORVANE><MUTATION intensity=\"0.5\""), 0},
        {"not XML", frame ("KORVANE"), 0},
        // Text that is not UTF-8 is no document, even where JUCE's parser would find one.
        {"text ending inside a multi-byte sequence",
         frameBytes ("<KORVANE><MUTATION intensity=\"0.5\"/></KORVANE>\xe2\x80"), 0},
        {"stray lead byte in the middle",
         frameBytes ("<KORVANE><MUTATION intensity=\"0.5\"/><UI w=\"1\xf0x\"/></KORVANE>"), 0},
        {"negative size", valid, -(int) valid.getSize() - 1},
        {"size shorter than the length field says", valid, -20},
    };
}
} // namespace

TEST (BlobRestore, MalformedBlobsChangeNothing)
{
    for (const auto& c : malformedCases())
    {
        SCOPED_TRACE (c.name);

        KorvaneProcessor processor;
        setValues (processor, 0.9f, {1, 2}, 77, 88, 99);
        // Comparing saved bytes covers all the values a state carries, without naming them one by
        // one.
        const auto before = save (processor);
        int restored = 0;
        processor.onStateRestored = [&restored] { ++restored; };

        // The data pointer is real but the size may not be: the adjustment makes it negative or
        // too short for the length field.
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize() + c.sizeAdjustment);

        EXPECT_EQ (0, restored);
        EXPECT_EQ (before, save (processor));
    }
}

TEST (BlobRestore, NullDataChangesNothing)
{
    KorvaneProcessor processor;
    const auto before = save (processor);

    // A size large enough for a frame is passed, so the refusal cannot be due to the size and the
    // null pointer itself has to be noticed.
    processor.setStateInformation (nullptr, 64);

    EXPECT_EQ (before, save (processor));
}

//==============================================================================
namespace
{
// For a text that must be refused, bytes and size are not looked at; the test checks the return
// value alone.
struct DecodeCase
{
    const char* text;
    bool decodes;
    const char* bytes;
    size_t size;
};

// The number before the dot is the count of bytes to produce. A character carries six bits, so the
// four in "gI1X" hold 24 bits, or three bytes: counts of 3 and 2 can be met, while 5 would need 40
// bits.
const DecodeCase kDecodeCases[] = {
    {"3.gI1X", true, "abc", 3},
    {"2.gI1X", true, "ab", 2},   // the count wins over the characters
    {"3.gI 1X", true, "abc", 3}, // a character outside the alphabet is skipped
    {"0.", true, "", 0},
    {"abc", false, "", 0},             // no "."
    {"-1.gI1X", false, "", 0},         // a negative count would wrap to an enormous size
    {"4294967299.gI1X", false, "", 0}, // would wrap to 3 in a 32-bit reading
    {"2000000000.gI1X", false, "", 0}, // far more than the characters carry
    {"5.gI1X", false, "", 0},          // more than four characters can carry
};
} // namespace

TEST (HostedStateText, DecodingFollowsJuceAndRefusesImpossibleCounts)
{
    for (const auto& c : kDecodeCases)
    {
        SCOPED_TRACE (c.text);

        // A new block for each case keeps bytes decoded earlier from passing as the result of this
        // one.
        juce::MemoryBlock decoded;
        EXPECT_EQ (c.decodes, PluginState::decodeHostedState (c.text, decoded));

        if (c.decodes)
        {
            // Built with an explicit size, so the length is compared too and the empty result of
            // "0." is checked like the others.
            EXPECT_EQ (std::string (c.bytes, c.size), bytesIn (decoded));
        }
    }
}
