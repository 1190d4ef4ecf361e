#pragma once

#include <juce_core/juce_core.h>

/** Where a file that Korvane could not read is kept, so that nothing writes over it: beside it,
    named like it with ".unreadable" before its extension ("known_plugins.unreadable.xml"), and
    never in place of a file kept there before. */
class UnreadableFile
{
public:
    /** The name a file is kept under, before any number that keeps it apart from earlier ones. */
    static juce::File asideNameFor (const juce::File& file);

    /** Moves whatever stands at the path (a file, a link, a FIFO: the entry itself, nothing is
        opened) aside; returns where it went, or an empty File when it could not be moved. */
    static juce::File keepAside (const juce::File& file);
};
