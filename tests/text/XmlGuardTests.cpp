// Every reader of outside documents asks this guard before JUCE's parser sees the bytes. What it
// lets through must be something JUCE reads in time and stack proportional to its size; what it
// refuses must be something none of our writers ever writes.

#include "support/HostileXml.h"
#include "support/LittleRoomChild.h"
#include "text/XmlGuard.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

namespace
{
const XmlGuard::Limits kLimits{(size_t) 8 << 20, 1000};

struct DocumentCase
{
    const char* name;
    std::string (*make)(); // built by the test that reads it
    bool accepted;
};

void PrintTo (const DocumentCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string attributes (int count)
{
    return "<r>" + HostileXml::elementWithAttributes (count) + "</r>";
}

/** A document with `count` different names: the root's, its children's and theirs attributes'. */
std::string names (int count)
{
    return "<r>" + HostileXml::elementsWithNewNames (count - 2) + "</r>";
}

const DocumentCase kDocumentCases[] = {
    // What our writers and JUCE's write, and what JUCE reads the same way.
    {"Empty", [] { return std::string(); }, true},
    {"OnlyWhiteSpace", [] { return std::string (" \r\n\t"); }, true},
    {"HeaderAndRoot", [] { return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<r a=\"1\"/>\r\n"); },
     true},
    {"ByteOrderMarkFirst", [] { return std::string ("\xef\xbb\xbf<r/>"); }, true},
    {"CommentsAndInstructionsOutsideTags",
     [] { return std::string ("<!-- a <b> --><?pi <c>?><r><!-- <d> --><?x?>text<e/></r>"); }, true},
    {"NamedReferencesInAnyCase", [] { return std::string ("<r a=\"&amp;&QUOT;&apos;&lt;&Gt;\">&amp;&lt;b&gt;</r>"); },
     true},
    {"NumericReferences", [] { return std::string ("<r a=\"&#10;&#x1F600;&#123456789012;\">&#60;a&#x3e;</r>"); }, true},
    {"SingleQuotesHoldingDoubleOnes", [] { return std::string ("<r a='say \"hi\"' b=\"it's\"/>"); }, true},
    {"TextAndGreaterThanBetweenTags", [] { return std::string ("<r>a > b<e/>c</r>"); }, true},
    {"DeepestAllowed", [] { return HostileXml::nested ("r", 64); }, true},
    {"MostAttributesAllowed", [] { return attributes (64); }, true},
    {"MostElementsAllowed", [] { return HostileXml::manyElements ("r", "<e/>", 999); }, true},
    {"MostNamesAllowed", [] { return names (256); }, true},
    {"NothingReadAfterTheRoot", [] { return std::string ("<r/><!DOCTYPE x>&bogus;<a><a><a>"); }, true},
    {"NothingReadAfterTheRootCloses", [] { return std::string ("<r><e/></r></r><!ENTITY x 'y'>"); }, true},
    {"CutInsideATag", [] { return std::string ("<r><e a=\"1\" b"); }, true},
    {"CutInsideAValue", [] { return std::string ("<r a=\"abc"); }, true},
    {"CutInsideAReference", [] { return std::string ("<r a=\"x&am"); }, true},
    {"CutInsideANumericReference", [] { return std::string ("<r>&#x1F6"); }, true},
    {"CutInsideAComment", [] { return std::string ("<r><!-- <a><a>"); }, true},
    {"CutAfterALessThan", [] { return std::string ("<r><"); }, true},

    // References after a long value cost JUCE (as corrected in this build) their own length.
    {"ReferencesInALongValue", [] { return "<r>" + HostileXml::referencesInALongValue() + "</r>"; }, true},

    // Kinds that cost JUCE more than their size, at the sizes that crashed or hung a host.
    {"Nested27400Levels", [] { return HostileXml::nested ("r", 27400); }, false},
    {"Nested2000Levels", [] { return HostileXml::nested ("r", 2000); }, false},
    {"OneLevelTooDeep", [] { return HostileXml::nested ("r", 65); }, false},
    {"EntityReferenced5000Times",
     [] { return HostileXml::entityDeclaration ("r") + "<r>" + HostileXml::repeated ("&e;", 5000) + "</r>"; }, false},
    {"DocumentTypeAlone", [] { return std::string ("<!DOCTYPE r><r/>"); }, false},
    {"EntityDeclarationInsideTheRoot", [] { return std::string ("<r><!ENTITY e 'x'></r>"); }, false},
    {"CharacterData", [] { return std::string ("<r><![CDATA[<a>]]></r>"); }, false},
    {"UnknownReference", [] { return std::string ("<r>&e;</r>"); }, false},
    {"ReferenceHidingElements", [] { return std::string ("<r>&<a><a><a>;</r>"); }, false},
    {"ReferenceWithoutItsSemicolon", [] { return std::string ("<r a=\"&#x41\"/>"); }, false},
    {"ReferenceWithTooManyDigits", [] { return std::string ("<r>&#1234567890123;</r>"); }, false},
    {"Attributes200000OnOneElement", [] { return attributes (200000); }, false},
    {"OneAttributeTooMany", [] { return attributes (65); }, false},
    {"Elements500000", [] { return HostileXml::manyElements ("r", "<L i=\"1\"/>"); }, false},
    {"OneElementTooMany", [] { return HostileXml::manyElements ("r", "<e/>", 1000); }, false},
    {"OneNameTooMany", [] { return names (257); }, false},

    // What no writer writes and JUCE would read as something other than plain elements.
    {"LessThanInsideAValue", [] { return std::string ("<r a=\"<e>\"/>"); }, false},
    {"CommentInsideATag", [] { return std::string ("<r <!-- x --> a=\"1\"/>"); }, false},
    {"SpaceBeforeTheTagName", [] { return std::string ("<r>< e/></r>"); }, false},
    {"NonAsciiInATagName", [] { return std::string ("<r\xc3\xa9/>"); }, false},
    {"ValueWithoutQuotes", [] { return std::string ("<r a=1/>"); }, false},
    {"AttributeWithoutValue", [] { return std::string ("<r a/>"); }, false},
    {"SlashInsideATag", [] { return std::string ("<r / a=\"1\">"); }, false},
    {"TextBeforeTheRoot", [] { return std::string ("x<r/>"); }, false},
    {"CloseTagBeforeTheRoot", [] { return std::string ("</r><r/>"); }, false},
    {"NotUtf8", [] { return std::string ("<r a=\"\xc3\"/>"); }, false},
};

class XmlGuardDocuments : public ::testing::TestWithParam<DocumentCase>
{
};
} // namespace

TEST_P (XmlGuardDocuments, AcceptOnlyWhatJuceReadsInLinearTime)
{
    const auto& c = GetParam();
    const auto text = c.make();
    EXPECT_EQ (c.accepted, XmlGuard::accepts (text.data(), text.size(), kLimits));
    EXPECT_EQ (c.accepted, XmlGuard::fromBytes (text.data(), text.size(), kLimits).has_value());
}

INSTANTIATE_TEST_SUITE_P (XmlGuard, XmlGuardDocuments, ::testing::ValuesIn (kDocumentCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (XmlGuard, TheTextEndsAtTheFirstZeroAsJuceReadsIt)
{
    const std::string text ("<r/>\0<!DOCTYPE x>", 17);
    EXPECT_TRUE (XmlGuard::accepts (text.data(), text.size(), kLimits));

    const std::string deep = "<r>" + std::string (1, '\0') + HostileXml::nested ("r", 2000);
    EXPECT_TRUE (XmlGuard::accepts (deep.data(), deep.size(), kLimits));
}

TEST (XmlGuard, SizeIsBoundedBeforeAnythingIsRead)
{
    const auto text = HostileXml::manyElements ("r", "<e/>", 100);
    auto small = kLimits;
    small.maxBytes = text.size() - 1;

    EXPECT_FALSE (XmlGuard::accepts (text.data(), text.size(), small));

    small.maxBytes = text.size();
    EXPECT_TRUE (XmlGuard::accepts (text.data(), text.size(), small));
}

TEST (XmlGuard, FilesAreReadWholeOrNotAtAll)
{
    const auto file = juce::File::createTempFile ("xml-guard");
    EXPECT_FALSE (XmlGuard::readFile (file, kLimits).has_value());

    const std::string good = "<r a=\"caf\xc3\xa9\"/>";
    ASSERT_TRUE (file.replaceWithData (good.data(), good.size()));
    ASSERT_TRUE (XmlGuard::readFile (file, kLimits).has_value());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("<r a=\"caf\xc3\xa9\"/>")), *XmlGuard::readFile (file, kLimits));

    const std::string cut = good + "\xe2\x80";
    ASSERT_TRUE (file.replaceWithData (cut.data(), cut.size()));
    EXPECT_FALSE (XmlGuard::readFile (file, kLimits).has_value());

    // Far beyond the limit, and never loaded: the file is sparse.
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition ((juce::int64) kLimits.maxBytes));
        out.writeText ("<r/>", false, false, nullptr);
    }

    EXPECT_FALSE (XmlGuard::readFile (file, kLimits).has_value());
    file.deleteFile();
}

TEST (XmlGuard, DocumentsJuceWritesAreAccepted)
{
    juce::XmlElement root ("KNOWNPLUGINS");

    for (int i = 0; i < 500; ++i)
    {
        juce::PluginDescription description;
        description.name = "Plug & \"Play\" <" + juce::String (i) + "> it's\n\t";
        description.fileOrIdentifier = juce::CharPointer_UTF8 ("/home/u/.vst3/caf\xc3\xa9 \xf0\x9f\x8e\xb9.vst3");
        description.pluginFormatName = "VST3";
        description.uniqueId = i;
        root.addChildElement (description.createXml().release());
    }

    const auto text = root.toString().toStdString();
    EXPECT_TRUE (XmlGuard::accepts (text.data(), text.size(), kLimits));
}

namespace
{
/** A thread with the stack a host's secondary threads may have. */
class SmallStackThread : public juce::Thread
{
public:
    explicit SmallStackThread (std::function<void()> workToRun)
        : juce::Thread ("small stack", 512 * 1024)
        , work (std::move (workToRun))
    {
    }

    void run() override { work(); }

private:
    std::function<void()> work;
};
} // namespace

TEST (XmlGuard, ScansWithoutRecursionOnASmallStack)
{
    // Limits that let the scan walk all the way down and back up.
    auto unbounded = kLimits;
    unbounded.maxDepth = std::numeric_limits<int>::max();
    unbounded.maxElements = std::numeric_limits<int>::max();

    const auto deep = HostileXml::nested ("r", 300000);
    bool accepted = false;

    SmallStackThread thread ([&] { accepted = XmlGuard::accepts (deep.data(), deep.size(), unbounded); });
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_TRUE (accepted);
}

namespace
{
struct FramedCase
{
    const char* name;
    std::string (*make)(); // built by the test that reads it
    bool accepted;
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
    return framed (text, (juce::uint32) text.size() + 1);
}

const FramedCase kFramedCases[] = {
    {"Document", [] { return framed ("<a n=\"caf\xc3\xa9\"/>"); }, true},
    {"TextEndingInsideASequence", [] { return framed ("<a/>\xe2\x80"); }, false},
    {"StrayLeadByteInTheText", [] { return framed ("<a n=\"\xc3x\"/>"); }, false},
    {"DeepDocument", [] { return framed (HostileXml::nested ("a", 2000)); }, false},
    {"DocumentType", [] { return framed ("<!DOCTYPE a><a/>"); }, false},
    // JUCE reads no further than the length field says, nor past the bytes it is given.
    {"BadByteAfterTheLengthFieldsText", [] { return framed ("<a/>\xc3", 4); }, true},
    {"DeepDocumentAfterTheLengthFieldsText", [] { return framed ("<a/>" + HostileXml::nested ("a", 2000), 4); }, true},
    {"LengthPastTheEndOfTheBytes", [] { return framed ("<a/>", 4000); }, true},
    {"LengthPastTheEndReachingABadByte", [] { return framed ("<a/>\xc3", 4000); }, false},
    {"LengthPastTheEndReachingDeepNesting", [] { return framed ("<a>" + HostileXml::nested ("a", 2000), 4000); },
     false},
    {"ZeroLength", [] { return framed ("\xc3\xc3", 0); }, true},
    {"NegativeLength", [] { return framed ("\xc3\xc3", 0xfffffff0u); }, true},
    {"NotFramed", [] { return std::string ("bplist00\xc3\xc3") + HostileXml::nested ("a", 2000); }, true},
    {"OnlyTheFraming", [] { return framed ("", 1).substr (0, 8); }, true},
};

class XmlGuardFramed : public ::testing::TestWithParam<FramedCase>
{
};
} // namespace

TEST_P (XmlGuardFramed, RefusesOnlyWhatJuceWouldParse)
{
    const auto& c = GetParam();
    const auto bytes = c.make();
    EXPECT_EQ (c.accepted, XmlGuard::acceptsFramed (bytes.data(), (int) bytes.size(), kLimits));
}

INSTANTIATE_TEST_SUITE_P (XmlGuard, XmlGuardFramed, ::testing::ValuesIn (kFramedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (XmlGuard, ReferencesInValuesCostTheirOwnLength)
{
    // Ten references of seven bytes each, after a value of any length.
    const auto document = "<r a=\"" + std::string (100000, 'x') + HostileXml::repeated ("&#1088;", 10) + "\"/>";
    auto limits = kLimits;

    limits.maxEntityCopyBytes = 70;
    EXPECT_TRUE (XmlGuard::accepts (document.data(), document.size(), limits));

    limits.maxEntityCopyBytes = 69;
    EXPECT_FALSE (XmlGuard::accepts (document.data(), document.size(), limits));
}

TEST (XmlGuard, JuceReadsAValueOfAMillionReferencesWhole)
{
    // A Cyrillic or Japanese name or path is written as nothing but references. JUCE as released
    // copied the value read so far for each one: this value would have taken hours.
    constexpr int count = 1000000;
    const auto document = "<r a=\"" + HostileXml::repeated ("&#1088;", count) + "&#12354;\"/>";
    ASSERT_TRUE (XmlGuard::accepts (document.data(), document.size(), kLimits));

    const auto xml = juce::parseXML (juce::String (document));
    ASSERT_NE (nullptr, xml);
    const auto value = xml->getStringAttribute ("a");
    EXPECT_EQ (count + 1, value.length());
    EXPECT_EQ ((juce::juce_wchar) 1088, value[0]);
    EXPECT_EQ ((juce::juce_wchar) 12354, value[count]);
}

namespace
{
/** A file of `prefix`, then zeros up to `size` bytes, taking no room on the disk. */
struct BeginningCase
{
    const char* name;
    std::string prefix;
    bool mayBegin; // whether a document can start so
};

void PrintTo (const BeginningCase& c, std::ostream* out)
{
    *out << c.name;
}

const BeginningCase kBeginningCases[] = {
    {"Zeros", "", false},
    {"ByteOrderMarkThenZeros", "\xef\xbb\xbf", false},
    {"WhiteSpaceThenZeros", " \t\r\n", false},
    {"TextBeforeTheRoot", "KNOWNPLUGINS", false},
    {"HalfAByteOrderMark", "\xef\xbb", false},
    {"WhiteSpaceThenAByteOrderMark", " \xef\xbb\xbf<r/>", false},
    {"ARootThenZeros", "\xef\xbb\xbf \n<r/>", true},
};

class XmlGuardFileBeginnings : public ::testing::TestWithParam<BeginningCase>
{
};
} // namespace

TEST_P (XmlGuardFileBeginnings, AFileThatCannotBeADocumentIsRefusedAfterItsFirstBytes)
{
    const auto& c = GetParam();

    // A document is read whole, and refused only for its zeros after the root.
    if (c.mayBegin)
    {
        EXPECT_EQ (FileBytes::Beginning::possible, XmlGuard::canBeginDocument (c.prefix.data(), c.prefix.size()));
        return;
    }

    const auto file = juce::File::createTempFile ("beginning.xml");
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (file.appendData (c.prefix.data(), c.prefix.size()));

    // Two gigabytes of zeros that the bound admits: read whole, they would need that much memory.
    constexpr off_t kSize = (off_t) 2 << 30;
    ASSERT_EQ (0, ::truncate (file.getFullPathName().toRawUTF8(), kSize));
    const XmlGuard::Limits limits{(size_t) 3 << 30, 1000};

    // With only a little room left: a reader that takes the file's size in memory fails.
    const auto refused = passesWithLittleRoom ((size_t) 256 << 20,
                                               [&]
                                               {
                                                   auto status = FileBytes::Status::missing;
                                                   const auto text = XmlGuard::readFile (file, limits, &status);
                                                   return !text.has_value() && status == FileBytes::Status::unreadable;
                                               });
    file.deleteFile();

    EXPECT_TRUE (refused);
}

INSTANTIATE_TEST_SUITE_P (XmlGuard, XmlGuardFileBeginnings, ::testing::ValuesIn (kBeginningCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (XmlGuard, ADocumentAfterWhiteSpaceOrAByteOrderMarkIsStillRead)
{
    const auto file = juce::File::createTempFile ("beginning.xml");

    for (const std::string bytes : {"<r/>", "\xef\xbb\xbf<r/>", "\xef\xbb\xbf \r\n\t<r/>", " <!-- c --><r/>"})
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        EXPECT_TRUE (XmlGuard::readFile (file, kLimits).has_value()) << bytes;
    }

    // Also when the white space before the root outlasts the first read.
    const auto spaced = std::string ((size_t) 1 << 20, ' ') + "<r/>";
    ASSERT_TRUE (file.replaceWithData (spaced.data(), spaced.size()));
    EXPECT_TRUE (XmlGuard::readFile (file, kLimits).has_value());

    file.deleteFile();
}
