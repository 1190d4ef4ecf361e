#pragma once

#include "engine/KorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

/** Blob and fixture helpers shared by the plug-in state tests. */
namespace StateTestSupport
{
/** The processor's blob, saved on the calling thread. */
juce::MemoryBlock save (KorvaneProcessor& processor);

/** Hands the bytes to the processor's restore on the calling thread. */
void restore (KorvaneProcessor& processor, const juce::MemoryBlock& blob);

/** Frames an XML text the way the host would hand it back: magic, length, text, zero. */
juce::MemoryBlock frame (const juce::String& xmlText);

/** Frames text bytes as they are, also bytes that are not UTF-8. */
juce::MemoryBlock frameBytes (const std::string& text);

/** The XML text inside a blob (between the length field and the closing zero). */
juce::String textOf (const juce::MemoryBlock& blob);

/** The root element of a blob, or null when the blob is not a document. */
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& blob);

/** The children of an element in order, as their tag names joined by blanks. */
juce::String childTags (const juce::XmlElement& element);

/** The test instrument's description, as the library would record it. */
juce::PluginDescription instrumentDescription();

/** The test instrument's description moved to a path where nothing is installed. */
juce::PluginDescription missingPluginDescription();

/** A blob that names only the plug-in of missingPluginDescription(): no state, no values. */
juce::MemoryBlock blobNamingMissingPlugin();

/** A state of the test instrument with its own note, three locks and a colour. */
juce::MemoryBlock realInstrumentBlob();

/** Loads a plug-in through the processor, as the main window does. */
bool loadAndRecord (KorvaneProcessor& processor, const juce::PluginDescription& description);

/** The test instrument's own state element (its parameter values and its "note" text), read
    out of the state JUCE's VST3 host hands out for it; null when it cannot be read. */
std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& instrument);

/** Changes the test instrument's own state element and hands it back to the instrument, as a
    user's edits in its editor would change it. */
void editInstrumentState (juce::AudioPluginInstance& instrument, const std::function<void (juce::XmlElement&)>& edit);

juce::String instrumentNote (juce::AudioPluginInstance& instrument);

/** Renders one block and returns its peak; the limiter's threshold keeps a tone well above 0. */
float renderPeak (KorvaneProcessor& processor);

/** Two descriptions name the same plug-in in every field the state writes. */
bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b);
} // namespace StateTestSupport
