#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Damaged copies of a real hosted state: JUCE's VST3 host keeps the component's and the
    controller's states as base-64 text "<byte count>.<characters>", and each case here claims a
    count far beyond what the characters carry (as the copies that made JUCE allocate gigabytes
    for a state of two kilobytes did), or one just beyond. */
namespace HostedStateClaims
{
/** The blob with its hosted state's XML changed by `edit`. */
inline juce::MemoryBlock withHostedXmlEdited (const juce::MemoryBlock& blob,
                                              const std::function<void (juce::XmlElement&)>& edit)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    auto* state = xml != nullptr ? xml->getChildByName ("STATE") : nullptr;
    juce::MemoryBlock hosted;

    if (state == nullptr || !hosted.fromBase64Encoding (state->getStringAttribute ("data")))
        return {};

    auto hostedXml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());

    if (hostedXml == nullptr)
        return {};

    edit (*hostedXml);

    juce::AudioProcessor::copyXmlToBinary (*hostedXml, hosted);
    state->setAttribute ("data", hosted.toBase64Encoding());

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    return edited;
}

/** The part's base-64 text with its count replaced and its characters kept (those of "abc" for
    a part that is added). */
inline void claim (juce::XmlElement& hostedXml, const char* part, const juce::String& count)
{
    auto* element = hostedXml.getChildByName (part);

    if (element == nullptr)
        element = hostedXml.createNewChildElement (part);

    const auto text = element->getAllSubText();
    const auto characters =
        text.contains (".") ? text.fromFirstOccurrenceOf (".", false, false) : juce::String ("gI1X");
    element->deleteAllTextElements();
    element->addTextElement (count + "." + characters);
}

struct Case
{
    const char* name;
    std::function<void (juce::XmlElement&)> edit;
};

inline const Case kCases[] = {
    {"Component400000000", [] (juce::XmlElement& x) { claim (x, "IComponent", "400000000"); }},
    {"Component1000000000", [] (juce::XmlElement& x) { claim (x, "IComponent", "1000000000"); }},
    {"Component2147483647", [] (juce::XmlElement& x) { claim (x, "IComponent", "2147483647"); }},
    {"Component4294967295", [] (juce::XmlElement& x) { claim (x, "IComponent", "4294967295"); }},
    {"ComponentMinus1", [] (juce::XmlElement& x) { claim (x, "IComponent", "-1"); }},
    {"ComponentOneByteMoreThanItsCharacters",
     [] (juce::XmlElement& x)
     {
         const auto text = x.getChildByName ("IComponent")->getAllSubText();
         claim (x, "IComponent", juce::String (text.fromFirstOccurrenceOf (".", false, false).length() * 6 / 8 + 1));
     }},
    {"AddedController2147483647",
     [] (juce::XmlElement& x)
     {
         x.deleteAllChildElementsWithTagName ("IEditController");
         claim (x, "IEditController", "2147483647");
     }},
    {"Controller2147483647", [] (juce::XmlElement& x) { claim (x, "IEditController", "2147483647"); }},
};
} // namespace HostedStateClaims
