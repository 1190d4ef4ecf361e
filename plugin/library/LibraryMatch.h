#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Finds the library's entry for a plug-in that a preset or a saved state names, so that both
    find a plug-in the same way when the path they name is not where it is installed here (a
    bundle moved, a project or preset made on another machine).

    In order, the first type of the list that: has the named file or identifier (ignoring case);
    is the same bundle in canonical form (CanonicalPath); is the same plug-in by its identifier;
    has the named file's name (without extension) as its name or descriptive name. A preset names
    its plug-in by path alone; a state names the whole plug-in, so only types of its format and,
    when it has one, of its identifier are taken, which also tells apart the plug-ins of one
    bundle. Disabled plug-ins are found like any other.
*/
class LibraryMatch
{
public:
    /** For a state: the plug-in the description names. */
    static std::optional<juce::PluginDescription> find (const juce::Array<juce::PluginDescription>& types,
                                                        const juce::PluginDescription& wanted);

    /** For a preset: the plug-in at the path. */
    static std::optional<juce::PluginDescription> findByPath (const juce::Array<juce::PluginDescription>& types,
                                                              const juce::String& fileOrIdentifier);

    /** As find, in the library as its files hold it now, read as a library that only looks
        (one it cannot read is left where it is, for the window's library to report). For a
        restore, which may run with no window and so no library of its own. Message thread. */
    static std::optional<juce::PluginDescription> findInLibraryFiles (juce::AudioPluginFormatManager& formats,
                                                                      const juce::PluginDescription& wanted);
};
