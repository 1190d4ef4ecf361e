#include "engine/PluginState.h"

#include "engine/MutationEngine.h"
#include "text/XmlGuard.h"

namespace
{
constexpr float kDefaultIntensity = 0.05f;

// A blob holds a lock per parameter at most, beside a few elements. Its size is mostly the
// hosted plug-in's state, which may be as large as a save writes.
const XmlGuard::Limits kBlobLimits{PluginState::maxBlobBytes, MutationEngine::maxParameterCount + 16};

// JUCE's VST3 host writes a root with the component's and the controller's states as text. It is
// three quarters of the base-64 text that carries it in a blob.
const XmlGuard::Limits kHostedStateLimits{PluginState::maxBlobBytes / 4 * 3, 1024};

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

    // JUCE appends a child by walking to the end of the list; prepending from the last lock
    // keeps a save linear in the number of locks.
    for (auto index = lockedParams.rbegin(); index != lockedParams.rend(); ++index)
    {
        auto* lock = new juce::XmlElement ("L");
        lock->setAttribute ("i", *index);
        mutation->prependChildElement (lock);
    }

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

        // A lock without an index, or with one no parameter can have, locks nothing.
        for (auto* child : mutation->getChildIterator())
            if (child->getTagName() == "L")
                if (const auto index = MutationEngine::readLockIndex (child->getStringAttribute ("i")))
                    state.lockedParams.insert (*index);
    }

    if (auto* ui = firstChildNamed (root, "UI"))
    {
        state.colour = ui->getIntAttribute ("colour", 0);
        state.width = ui->getIntAttribute ("w", 0);
        state.height = ui->getIntAttribute ("h", 0);
    }

    return state;
}

bool PluginState::writeTo (juce::MemoryBlock& destination) const
{
    destination.reset();

    // A hosted state whose text alone is beyond the bound is not even written out.
    if (hostedState.getNumBytesAsUTF8() < maxBlobBytes)
    {
        juce::AudioProcessor::copyXmlToBinary (*createXml(), destination);

        if (destination.getSize() <= maxBlobBytes)
            return true;
    }

    // Everything else is kept: the plug-in, its locks and the window come back, the plug-in in
    // its default state.
    auto withoutHostedState = *this;
    withoutHostedState.hostedState.clear();
    destination.reset();
    juce::AudioProcessor::copyXmlToBinary (*withoutHostedState.createXml(), destination);
    return false;
}

std::optional<PluginState> PluginState::readFrom (const void* data, int sizeInBytes)
{
    // Text that is not UTF-8, or a document beyond what a blob holds, is unreadable: JUCE's
    // parser must never see it.
    if (data == nullptr || !XmlGuard::acceptsFramed (data, sizeInBytes, kBlobLimits))
        return std::nullopt;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        return fromXml (*xml);

    return std::nullopt;
}

bool PluginState::isHostedStateReadable (const void* data, int sizeInBytes)
{
    return XmlGuard::acceptsFramed (data, sizeInBytes, kHostedStateLimits);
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
