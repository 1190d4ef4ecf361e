// The library's "known_plugins.xml" as the plug-in database loads it. What it loads must
// survive the database's own save and load.
#include "FuzzHome.h"
#include "library/PluginDatabase.h"

namespace
{
/** The types held, each as its XML text, in sorted order: the list's order is no data. */
juce::StringArray listed (const PluginDatabase& database)
{
    juce::StringArray lines;

    for (const auto& type : database.knownList.getTypes())
        if (auto xml = type.createXml())
            lines.add (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    lines.sort (false);
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioPluginFormatManager formats;

    PluginDatabase database (formats);
    FuzzHome::writeInput (database.knownPluginsFile, data, size);
    database.load();

    const auto loaded = listed (database);
    juce::String ignoredError;
    database.save (ignoredError);

    PluginDatabase reloaded (formats);
    reloaded.load();

    if (listed (reloaded) != loaded)
        FuzzHome::fail ("the known plug-ins do not survive a save and a load");

    return 0;
}
