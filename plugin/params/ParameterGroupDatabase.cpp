/*
 * Turns a comma-separated table into a map from lower-cased parameter name to group name. The
 * constructor fills the map and lookup only reads it; get() hands out one shared instance built
 * from the embedded resource.
 */
#include "params/ParameterGroupDatabase.h"

#include <BinaryData.h>

ParameterGroupDatabase& ParameterGroupDatabase::get()
{
    // A function-local static is initialised once, even when threads race to the first call.
    static ParameterGroupDatabase instance (BinaryData::parameter_groups_csv,
                                            (size_t) BinaryData::parameter_groups_csvSize);
    return instance;
}

ParameterGroupDatabase::ParameterGroupDatabase (const char* tableData, size_t numBytes)
{
    if (tableData == nullptr || numBytes == 0)
        return;

    const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (tableData, (int) numBytes));
    groupsByName.reserve ((size_t) lines.size());

    // Line 0 is the column header.
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference (i);

        if (line.isEmpty())
            continue;

        const auto firstComma = line.indexOfChar (',');

        if (firstComma < 0)
            continue;

        const auto secondComma = line.indexOfChar (firstComma + 1, ',');

        if (secondComma < 0)
            continue;

        // The subgroup column between the two commas is not used for default grouping.
        const auto group = line.substring (0, firstComma).trim();
        // Takes everything after the second comma, so names may contain commas: "Filter,Main,Cut,
        // Fine" gives "Cut, Fine".
        const auto name = line.substring (secondComma + 1).trim();

        if (group.isEmpty() || name.isEmpty())
            continue;

        groupsByName[name.toLowerCase().toStdString()] = group.toStdString();
    }
}

// The match is exact: a name with capitals finds nothing, because the keys are lower-cased.
juce::String ParameterGroupDatabase::lookup (const juce::String& lowerName) const
{
    const auto found = groupsByName.find (lowerName.toStdString());

    if (found == groupsByName.end())
        return {};

    return juce::String::fromUTF8 (found->second.data(), (int) found->second.size());
}
