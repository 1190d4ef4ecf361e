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
        opened) aside, under the first name where nothing stands (not even a link to nothing) at
        the moment of the move; returns where it went, or an empty File when it could not be
        moved. */
    static juce::File keepAside (const juce::File& file);

    /** How many names are tried before a file is left where it is. */
    static constexpr int kMaxNames = 1000;
};
