/*
 * Turns processor state into bytes and back, so that tests can build, inspect and alter it. Some
 * helpers frame text by hand or take it apart without a processor; others drive a KorvaneProcessor
 * to load the test instrument, save, restore or render. The instrument's own state sits nested
 * inside the one its host hands out, so an edit unpacks both layers and packs them again. Nothing
 * is kept between calls.
 */
#include "StateTestSupport.h"

#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace StateTestSupport
{
namespace
{
constexpr juce::uint32 kMagic = 0x21324356;

std::unique_ptr<juce::XmlElement> hostedXml (juce::AudioPluginInstance& instrument)
{
    juce::MemoryBlock block;
    instrument.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

juce::MemoryBlock save (KorvaneProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (KorvaneProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock frame (const juce::String& xmlText)
{
    return frameBytes (std::string (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()));
}

// Both integers go out little-endian, which textOf relies on. The length counts the text's bytes
// without the closing zero: a text of 4 bytes gives a block of 4 + 4 + 4 + 1 = 13 bytes whose
// length field is 4.
juce::MemoryBlock frameBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) kMagic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    // Eight header bytes and the closing zero make 9, the size of a framed empty text.
    if (blob.getSize() < 9)
        return {};

    // The field is not taken at its word but cut to the bytes behind the header: in a block of 13
    // bytes a length of 4 stays 4, while 100 becomes 5.
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                   (int) juce::jmin ((size_t) length, blob.getSize() - 8));
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::String childTags (const juce::XmlElement& element)
{
    juce::StringArray tags;

    for (auto* child : element.getChildIterator())
        tags.add (child->getTagName());

    return tags.joinIntoString (" ");
}

juce::PluginDescription instrumentDescription()
{
    return TestPlugins::describe ("KorvaneTestInstrument");
}

juce::PluginDescription missingPluginDescription()
{
    // Only the path changes, so the other fields still match those of the test instrument.
    auto description = instrumentDescription();
    description.fileOrIdentifier = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("not-installed")
                                       .getChildFile ("KorvaneTestInstrument.vst3")
                                       .getFullPathName();
    return description;
}

juce::MemoryBlock realInstrumentBlob()
{
    KorvaneProcessor source;
    EXPECT_TRUE (loadAndRecord (source, instrumentDescription()));
    editInstrumentState (*source.pluginHost.instance, [] (juce::XmlElement& own) { own.setAttribute ("note", "n"); });
    source.setLockedParams ({2, 7, 12});
    // The top bit is set, so the cast gives a negative colour, -14018750.
    source.setColour ((juce::int32) 0xff2a1742);
    return save (source);
}

juce::MemoryBlock blobNamingMissingPlugin()
{
    juce::XmlElement root ("KORVANE");
    // The root takes ownership of the child and deletes it, hence the release().
    root.addChildElement (missingPluginDescription().createXml().release());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

bool loadAndRecord (KorvaneProcessor& processor, const juce::PluginDescription& description)
{
    juce::String errorText;
    return processor.loadHostedPlugin (description, errorText);
}

std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instrument)
{
    return TestPlugins::instrumentState (instrument);
}

void editInstrumentState (juce::AudioPluginInstance& instrument, const std::function<void (juce::XmlElement&)>& edit)
{
    auto hosted = hostedXml (instrument);
    auto own = TestPlugins::instrumentState (instrument);

    if (own == nullptr)
    {
        ADD_FAILURE() << "the instrument's state could not be read";
        return;
    }

    edit (*own);

    juce::MemoryBlock ownBlock;
    juce::AudioProcessor::copyXmlToBinary (*own, ownBlock);

    auto* component = hosted->getChildByName (TestPlugins::kComponentStateTag);
    // addTextElement appends, so without this the new base64 would follow the old. The outer
    // document's other children go back as they were read.
    component->deleteAllTextElements();
    component->addTextElement (ownBlock.toBase64Encoding());

    juce::MemoryBlock hostedBlock;
    juce::AudioProcessor::copyXmlToBinary (*hosted, hostedBlock);
    instrument.setStateInformation (hostedBlock.getData(), (int) hostedBlock.getSize());
}

// A readable state without a note gives an empty text and no failure; an unreadable one gives an
// empty text too, but fails the test.
juce::String instrumentNote (juce::AudioPluginInstance& instrument)
{
    if (auto own = instrumentState (instrument))
        return own->getStringAttribute ("note");

    ADD_FAILURE() << "the instrument's state could not be read";
    return {};
}

float renderPeak (KorvaneProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    // A new AudioBuffer holds undefined samples. Cleared, and with no MIDI sent, it makes any peak
    // above 0 the processor's own output.
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    // With false the order of attributes counts too, which is fine as createXml writes both sides
    // in the same order.
    return a.createXml()->isEquivalentTo (b.createXml().get(), false);
}
} // namespace StateTestSupport
