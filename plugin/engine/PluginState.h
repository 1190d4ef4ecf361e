#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <set>

/** The values one plug-in state blob carries: the hosted plug-in, its own state, the
    mutation intensity and locks, and the window colour and size.

    The same values are written by a save and read back by a restore, so a blob's bytes and
    this struct convert into each other without loss.
*/
struct PluginState
{
    juce::PluginDescription description;
    bool hasPlugin = false;

    /** The hosted plug-in's own state in JUCE's base-64 form; empty when there is none. */
    juce::String hostedState;

    /** As stored; a restore limits it to 0..1 (MutationEngine::limitIntensity) when it applies it. */
    float intensity = 0.05f;

    /** A read keeps only indices some plug-in could have (MutationEngine::isLockableIndex); the
        restore drops those beyond the hosted plug-in's parameters once it is loaded. */
    std::set<int> lockedParams;

    juce::int32 colour = 0;
    juce::int32 width = 0;
    juce::int32 height = 0;

    /** The "KORVANE" element with its children. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Reads a "KORVANE" element, taking the defaults for whatever is missing; nothing for
        any other root. */
    static std::optional<PluginState> fromXml (const juce::XmlElement& root);

    /** The largest blob a save writes and a restore reads. JUCE's plug-in wrappers hand a saved
        state back as one block whose size is an int, with a small trailer of their own behind
        the blob, and its reader takes the text as one string of at most an int's bytes. The
        hosted plug-in's state is base-64 text in the blob (and JUCE's VST3 host keeps a plug-in's
        own state as base-64 text in that state), so a plug-in's own state of about 9/16 of this,
        1.2 GB, is the largest a blob carries. */
    static constexpr size_t maxBlobBytes = 0x7fff0000;

    /** Replaces the block's content with the framed blob. A blob that would be larger than
        maxBlobBytes is written without the hosted plug-in's state, so that every blob a save
        writes can be restored; false then. */
    bool writeTo (juce::MemoryBlock& destination) const;

    /** Unframes and reads a blob; nothing when the bytes are not a "KORVANE" document. */
    static std::optional<PluginState> readFrom (const void* data, int sizeInBytes);

    /** False when the hosted plug-in's state is a document that JUCE's VST3 host would parse
        in this process (it frames its states as AudioProcessor::copyXmlToBinary does) and that
        is not UTF-8 or goes beyond what such a state holds (XmlGuard); such a state is never
        handed to the plug-in. */
    static bool isHostedStateReadable (const void* data, int sizeInBytes);

    /** Decodes a base-64 state text as JUCE reads it. Fails when the text has no "." or its
        byte count is negative or larger than its characters can carry. */
    static bool decodeHostedState (const juce::String& text, juce::MemoryBlock& destination);
};
