// JUCE's base-64 reader of "<byte count>.<characters>", which every such text in the process goes
// through: a count is believed only as far as the characters after the "." carry it.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Base64Case
{
    const char* name;
    const char* text;
    bool readable;
    const char* bytes; // what a readable text decodes to
};

const Base64Case kBase64Cases[] = {
    {"Abc", "3.gI1X", true, "abc"},
    {"FewerBytesThanCharacters", "2.gI1X", true, "ab"},
    {"NoBytes", "0.", true, ""},
    {"CharactersOutsideTheAlphabetSkipped", "3.g I\n1 X", true, "abc"},
    {"OneByteMoreThanCharacters", "4.gI1X", false, ""},
    {"MillionClaimedFromFourCharacters", "1000000.gI1X", false, ""},
    {"IntMaxClaimed", "2147483647.gI1X", false, ""},
    {"WrapsToThreeAsAnInt", "4294967299.gI1X", false, ""},
    {"Negative", "-1.gI1X", false, ""},
    {"NoDot", "3gI1X", false, ""},
};

class JuceBase64Reader : public ::testing::TestWithParam<Base64Case>
{
};

std::string caseName (const ::testing::TestParamInfo<Base64Case>& info)
{
    return info.param.name;
}

/** JUCE compares two empty blocks by handing memcmp their null data, which the sanitizers report. */
std::string bytesOf (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST_P (JuceBase64Reader, BelievesACountOnlyAsFarAsItsCharactersCarry)
{
    juce::MemoryBlock block ("previous", 8);
    const auto& c = GetParam();

    ASSERT_EQ (c.readable, block.fromBase64Encoding (c.text));

    if (c.readable)
    {
        EXPECT_EQ (std::string (c.bytes), bytesOf (block));
    }
}

INSTANTIATE_TEST_SUITE_P (JuceBase64Cases, JuceBase64Reader, ::testing::ValuesIn (kBase64Cases), caseName);

TEST (JuceBase64Reader, EveryByteValueRoundTrips)
{
    juce::MemoryBlock bytes;

    for (int length = 0; length < 600; ++length)
    {
        bytes.setSize ((size_t) length);

        for (int i = 0; i < length; ++i)
            bytes[i] = (char) ((i * 37 + length) & 0xff);

        juce::MemoryBlock decoded;
        ASSERT_TRUE (decoded.fromBase64Encoding (bytes.toBase64Encoding()));
        ASSERT_EQ (bytesOf (bytes), bytesOf (decoded)) << length;
    }
}
