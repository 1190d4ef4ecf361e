// Outside bytes become text only through this check; a sequence it lets through that JUCE
// walks differently would let JUCE's string functions read past the end of their buffer.

#include "text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ByteCase
{
    const char* name;
    std::string bytes;
    bool wellFormed;
};

void PrintTo (const ByteCase& c, std::ostream* out)
{
    *out << c.name;
}

const ByteCase kByteCases[] = {
    {"Empty", "", true},
    {"Ascii", "<KORVANE/>", true},
    {"TwoThreeAndFourByteSequences", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb9", true},
    {"HighestCodePoint", "\xf4\x8f\xbf\xbf", true},
    {"EncodedSurrogateAsJuceWritesIt", "a\xed\xa0\x80z", true},
    {"ZeroByteInside", std::string ("a\0b", 3), true},
    {"ByteOrderMark", "\xef\xbb\xbf<a/>", true},
    {"EndsInsideTwoByteSequence", "<a/>\xc3", false},
    {"EndsInsideThreeByteSequence", "<a/>\xe2\x80", false},
    {"EndsInsideFourByteSequence", "<a/>\xf0\x9f\x8e", false},
    {"StrayLeadByteInTheMiddle", "<a n=\"x\xc3y\"/>", false},
    {"StrayFourByteLeadBeforeAscii", "ab\xf0xyz", false},
    {"LeadByteBeforeZero", std::string ("a\xe2\0\0b", 5), false},
    {"ContinuationWithoutLead", "a\x80z", false},
    {"OverlongTwoByte", "\xc0\xaf", false},
    {"OverlongThreeByte", "\xe0\x80\xaf", false},
    {"OverlongFourByte", "\xf0\x80\x80\xaf", false},
    {"AboveHighestCodePoint", "\xf4\x90\x80\x80", false},
    {"LeadBytesNeverUsed", "\xf8\x88\x80\x80\x80", false},
    {"Utf16ByteOrderMark", std::string ("\xff\xfe<\0a\0", 6), false},
};

class Utf8WellFormed : public ::testing::TestWithParam<ByteCase>
{
};
} // namespace

TEST_P (Utf8WellFormed, DecidesWhetherBytesMayBecomeText)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.wellFormed, Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()));
    EXPECT_EQ (c.wellFormed, Utf8Text::fromBytes (c.bytes.data(), c.bytes.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P (Utf8Text, Utf8WellFormed, ::testing::ValuesIn (kByteCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Utf8Text, TextKeepsEveryCharacterAndDropsALeadingByteOrderMark)
{
    const std::string bytes = "\xef\xbb\xbf"
                              "caf\xc3\xa9 \xe2\x80\x94";
    const auto text = Utf8Text::fromBytes (bytes.data(), bytes.size());

    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x80\x94")), *text);
    EXPECT_EQ (juce::String(), *Utf8Text::fromBytes ("\xef\xbb\xbf", 3));
}

TEST (Utf8Text, LinesThatAreNotWellFormedAreLeftOutAndTheRestKept)
{
    const auto file = juce::File::createTempFile ("utf8-lines");
    const std::string bytes = "\xef\xbb\xbf"
                              "first\r\nse\xc3"
                              "cond\ncaf\xc3\xa9\r\rlast\xe2\x80";
    file.replaceWithData (bytes.data(), bytes.size());

    EXPECT_EQ (juce::StringArray ("first", juce::CharPointer_UTF8 ("caf\xc3\xa9"), ""),
               Utf8Text::readWellFormedLines (file, 1000, 100));

    file.deleteFile();
    EXPECT_TRUE (Utf8Text::readWellFormedLines (file, 1000, 100).isEmpty());
}

TEST (Utf8Text, ListsBeyondTheirBoundsAreNotRead)
{
    const auto file = juce::File::createTempFile ("utf8-lines");
    ASSERT_TRUE (file.replaceWithData ("a\nb\nc\n", 6));

    EXPECT_EQ (juce::StringArray ("a", "b", "c"), Utf8Text::readWellFormedLines (file, 6, 3));
    EXPECT_TRUE (Utf8Text::readWellFormedLines (file, 6, 2).isEmpty());
    EXPECT_TRUE (Utf8Text::readWellFormedLines (file, 5, 3).isEmpty());

    file.deleteFile();
}
