#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

/** The embedded table of known parameter names and their groups, parsed once per process.

    Names are keyed by their lower-cased form; a later row with the same lower-cased name
    replaces an earlier one. The process-wide instance is built lazily, the first time a
    plug-in's parameters are grouped, and never changes afterwards, so it may be read from
    any thread.
*/
class ParameterGroupDatabase
{
public:
    /** The process-wide table, parsed from the embedded resource on first use. */
    static ParameterGroupDatabase& get();

    /** Parses a table in the embedded format: a header line, then "group,subgroup,name"
        lines. Malformed lines are skipped. */
    ParameterGroupDatabase (const char* tableData, size_t numBytes);

    /** The group stored for an already lower-cased name, or an empty string. */
    juce::String lookup (const juce::String& lowerName) const;

    size_t size() const noexcept { return groupsByName.size(); }

private:
    std::unordered_map<std::string, std::string> groupsByName;

    JUCE_DECLARE_NON_COPYABLE (ParameterGroupDatabase)
};
