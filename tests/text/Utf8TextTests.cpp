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

namespace
{
struct FramedCase
{
    const char* name;
    std::string bytes;
    bool wellFormed;
};

void PrintTo (const FramedCase& c, std::ostream* out)
{
    *out << c.name;
}

/** JUCE's framing: magic, the text's length, the text, a zero. */
std::string framed (const std::string& text, juce::uint32 length)
{
    std::string bytes ("\x56\x43\x32\x21", 4);

    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((char) ((length >> shift) & 0xff));

    return bytes + text + std::string (1, '\0');
}

std::string framed (const std::string& text)
{
    return framed (text, (juce::uint32) text.size());
}

const FramedCase kFramedCases[] = {
    {"WellFormedText", framed ("<a n=\"caf\xc3\xa9\"/>"), true},
    {"TextEndingInsideASequence", framed ("<a/>\xe2\x80"), false},
    {"StrayLeadByteInTheText", framed ("<a n=\"\xc3x\"/>"), false},
    // JUCE reads no further than the length field says, nor past the bytes it is given.
    {"BadByteAfterTheLengthFieldsText", framed ("<a/>\xc3", 4), true},
    {"LengthPastTheEndOfTheBytes", framed ("<a/>", 4000), true},
    {"LengthPastTheEndReachingABadByte", framed ("<a/>\xc3", 4000), false},
    {"ZeroLength", framed ("\xc3\xc3", 0), true},
    {"NegativeLength", framed ("\xc3\xc3", 0xfffffff0u), true},
    {"NotFramed", std::string ("bplist00\xc3\xc3"), true},
    {"OnlyTheFraming", framed ("", 1).substr (0, 8), true},
};

class FramedXml : public ::testing::TestWithParam<FramedCase>
{
};
} // namespace

TEST_P (FramedXml, IsRefusedOnlyWhenJuceWouldParseBadText)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.wellFormed, Utf8Text::isFramedXmlWellFormed (c.bytes.data(), (int) c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P (Utf8Text, FramedXml, ::testing::ValuesIn (kFramedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Utf8Text, FilesAreReadWholeOrNotAtAll)
{
    const auto file = juce::File::createTempFile ("utf8-text");
    EXPECT_FALSE (Utf8Text::readFile (file).has_value());

    const std::string good = "<a n=\"caf\xc3\xa9\"/>";
    file.replaceWithData (good.data(), good.size());
    ASSERT_TRUE (Utf8Text::readFile (file).has_value());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("<a n=\"caf\xc3\xa9\"/>")), *Utf8Text::readFile (file));

    const std::string cut = good + "\xe2\x80";
    file.replaceWithData (cut.data(), cut.size());
    EXPECT_FALSE (Utf8Text::readFile (file).has_value());

    file.deleteFile();
}

TEST (Utf8Text, LinesThatAreNotWellFormedAreLeftOutAndTheRestKept)
{
    const auto file = juce::File::createTempFile ("utf8-lines");
    const std::string bytes = "\xef\xbb\xbf"
                              "first\r\nse\xc3"
                              "cond\ncaf\xc3\xa9\r\rlast\xe2\x80";
    file.replaceWithData (bytes.data(), bytes.size());

    EXPECT_EQ (juce::StringArray ("first", juce::CharPointer_UTF8 ("caf\xc3\xa9"), ""),
               Utf8Text::readWellFormedLines (file));

    file.deleteFile();
    EXPECT_TRUE (Utf8Text::readWellFormedLines (file).isEmpty());
}
