// Outside bytes become text only through this check; a sequence it lets through that JUCE
// walks differently would let JUCE's string functions read past the end of their buffer.

#include "text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The name labels a failing case and also becomes part of the test's name, so it may hold only
// letters, digits and underscores and must differ from the others.
struct ByteCase
{
    const char* name;
    // A std::string rather than a char pointer, so that a case can hold zero bytes and still know
    // its length.
    std::string bytes;
    bool wellFormed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ByteCase.
void PrintTo (const ByteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Cases holding a zero byte pass an explicit length, as a literal alone would end at the first
// zero. The bounds come in pairs: f4 8f bf bf is U+10FFFF and accepted, while f4 90 80 80 would be
// U+110000 and is refused. Overlong forms spend more bytes than the value needs: c0 af would
// decode to 2f, a plain slash.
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
    // The check and the conversion must agree on the same bytes; for empty input that means an
    // empty text, not a missing one.
    EXPECT_EQ (c.wellFormed, Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()));
    EXPECT_EQ (c.wellFormed, Utf8Text::fromBytes (c.bytes.data(), c.bytes.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P (Utf8Text, Utf8WellFormed, ::testing::ValuesIn (kByteCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Utf8Text, TextKeepsEveryCharacterAndDropsALeadingByteOrderMark)
{
    // The literal is split because a hex escape takes in every hex digit that follows it, and c, a
    // and f are all hex digits.
    const std::string bytes = "\xef\xbb\xbf"
                              "caf\xc3\xa9 \xe2\x80\x94";
    const auto text = Utf8Text::fromBytes (bytes.data(), bytes.size());

    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x80\x94")), *text);
    // A mark with nothing after it leaves an empty text, which still counts as a value.
    EXPECT_EQ (juce::String(), *Utf8Text::fromBytes ("\xef\xbb\xbf", 3));
}

namespace
{
/** The lines read, or "unreadable" / "missing". */
juce::StringArray linesOf (const juce::File& file, size_t maxBytes, int maxLines, size_t maxLineBytes)
{
    juce::StringArray lines;
    const auto status = Utf8Text::readLines (file, maxBytes, maxLines, maxLineBytes, lines);

    if (status == FileBytes::Status::read)
        return lines;

    // A failed read must not leave behind the lines it had gathered before failing.
    EXPECT_TRUE (lines.isEmpty());
    return juce::StringArray (status == FileBytes::Status::missing ? "missing" : "unreadable");
}
} // namespace

TEST (Utf8Text, AFileWithALineThatIsNotWellFormedIsUnreadableAsAWhole)
{
    const auto file = juce::File::createTempFile ("utf8-lines");
    // CR LF counts as one line break and a lone CR as one too, so the two CRs after the second
    // line enclose an empty line. The last line needs no break after it.
    const std::string good = "\xef\xbb\xbf"
                             "first\r\ncaf\xc3\xa9\r\rlast";
    file.replaceWithData (good.data(), good.size());

    EXPECT_EQ (juce::StringArray ("first", juce::CharPointer_UTF8 ("caf\xc3\xa9"), "", "last"),
               linesOf (file, 1000, 100, 100));

    // The lead byte c3 is followed by a letter instead of a continuation byte. The sound line
    // before it is given up as well.
    const std::string bad = "first\r\nse\xc3"
                            "cond\nlast";
    file.replaceWithData (bad.data(), bad.size());
    EXPECT_EQ (juce::StringArray ("unreadable"), linesOf (file, 1000, 100, 100));

    file.deleteFile();
    EXPECT_EQ (juce::StringArray ("missing"), linesOf (file, 1000, 100, 100));
}

TEST (Utf8Text, ListsBeyondTheirBoundsAreUnreadable)
{
    const auto file = juce::File::createTempFile ("utf8-lines");
    ASSERT_TRUE (file.replaceWithData ("a\nbb\nc\n", 7));

    // All three bounds are inclusive: the file has 7 bytes, 3 lines and a longest line of 2 bytes,
    // and its final newline starts no fourth line. The calls below lower one bound at a time by
    // one.
    EXPECT_EQ (juce::StringArray ("a", "bb", "c"), linesOf (file, 7, 3, 2));
    EXPECT_EQ (juce::StringArray ("unreadable"), linesOf (file, 7, 2, 2));
    EXPECT_EQ (juce::StringArray ("unreadable"), linesOf (file, 6, 3, 2));
    EXPECT_EQ (juce::StringArray ("unreadable"), linesOf (file, 7, 3, 1));

    file.deleteFile();
}
