#include "engine/PluginState.h"

#include "text/Utf8Text.h"

namespace
{
constexpr float kDefaultIntensity = 0.05f;

/** Tags are matched exactly: JUCE's own lookup also accepts other letter cases, which the
    blob's readers never have. */
const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;

    return nullptr;
}
} // namespace

std::unique_ptr<juce::XmlElement> PluginState::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("KORVANE");

    if (hasPlugin)
        root->addChildElement (description.createXml().release());

    if (hostedState.isNotEmpty())
        root->createNewChildElement ("STATE")->setAttribute ("data", hostedState);

    auto* mutation = root->createNewChildElement ("MUTATION");
    mutation->setAttribute ("intensity", (double) intensity);

    for (auto index : lockedParams)
        mutation->createNewChildElement ("L")->setAttribute ("i", index);

    auto* ui = root->createNewChildElement ("UI");
    ui->setAttribute ("colour", (int) colour);
    ui->setAttribute ("w", (int) width);
    ui->setAttribute ("h", (int) height);

    return root;
}

std::optional<PluginState> PluginState::fromXml (const juce::XmlElement& root)
{
    if (root.getTagName() != "KORVANE")
        return std::nullopt;

    PluginState state;

    if (auto* plugin = firstChildNamed (root, "PLUGIN"))
    {
        state.description.loadFromXml (*plugin);
        state.hasPlugin = true;
    }

    if (auto* hosted = firstChildNamed (root, "STATE"))
        state.hostedState = hosted->getStringAttribute ("data");

    if (auto* mutation = firstChildNamed (root, "MUTATION"))
    {
        state.intensity = (float) mutation->getDoubleAttribute ("intensity", kDefaultIntensity);

        for (auto* child : mutation->getChildIterator())
            if (child->getTagName() == "L")
                state.lockedParams.insert (child->getIntAttribute ("i", -1));

        // -1 marks a lock without an index; other negative indices are kept as written.
        state.lockedParams.erase (-1);
    }

    if (auto* ui = firstChildNamed (root, "UI"))
    {
        state.colour = ui->getIntAttribute ("colour", 0);
        state.width = ui->getIntAttribute ("w", 0);
        state.height = ui->getIntAttribute ("h", 0);
    }

    return state;
}

void PluginState::writeTo (juce::MemoryBlock& destination) const
{
    destination.reset();
    juce::AudioProcessor::copyXmlToBinary (*createXml(), destination);
}

std::optional<PluginState> PluginState::readFrom (const void* data, int sizeInBytes)
{
    // Text that is not UTF-8 makes no document: JUCE's parser must never see it.
    if (data == nullptr || !Utf8Text::isFramedXmlWellFormed (data, sizeInBytes))
        return std::nullopt;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        return fromXml (*xml);

    return std::nullopt;
}

bool PluginState::decodeHostedState (const juce::String& text, juce::MemoryBlock& destination)
{
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return false;

    // JUCE sizes the block from the count before the "." before it decodes a character; a
    // corrupt count would wrap to an enormous size or ask for gigabytes of zeros. A count
    // that JUCE's own encoder wrote never exceeds what the characters after the "." carry.
    const auto count = text.substring (0, dot).getLargeIntValue();
    const auto capacity = ((juce::int64) (text.length() - dot - 1) * 6) / 8;

    if (count < 0 || count > capacity)
        return false;

    return destination.fromBase64Encoding (text);
}
