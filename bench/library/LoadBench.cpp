// Opening the editor reads "known_plugins.xml" on the message thread. The list is built in one
// pass (the corrected KnownPluginList::recreateFromXml); JUCE as released added the entries one
// at a time, comparing each with all before it and moving them all: both measured here, at
// 10,000 and 20,000 entries.
//
// Target: the whole load (read, guard, parse, list) of a 10,000-entry library stays under
// 250 ms, and building the list takes time linear in the entries.

#include "BenchProgram.h"
#include "TimesReporter.h"
#include "library/PluginDatabase.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
/** A library as a scan of several shells writes it, saved to its file. */
void writeLibrary (juce::AudioPluginFormatManager& formats, int entries)
{
    PluginDatabase database (formats);
    juce::Array<juce::PluginDescription> types;

    for (int i = 0; i < entries; ++i)
    {
        juce::PluginDescription type;
        type.name = "Synth " + juce::String (i);
        type.descriptiveName = type.name;
        type.pluginFormatName = "VST3";
        type.category = "Instrument|Synth";
        type.manufacturerName = "Maker " + juce::String (i % 50);
        type.fileOrIdentifier = "/home/user/.vst3/Shell " + juce::String (i % 40) + ".vst3";
        type.uniqueId = i + 1;
        type.isInstrument = true;
        type.numOutputChannels = 2;
        types.add (type);
    }

    juce::XmlElement root ("KNOWNPLUGINS");

    for (int i = types.size(); --i >= 0;)
        root.prependChildElement (types.getReference (i).createXml().release());

    database.knownPluginsFile.getParentDirectory().createDirectory();
    root.writeTo (database.knownPluginsFile);
}

/** A library of this many entries as its file parses. */
std::unique_ptr<juce::XmlElement> parsedLibrary (int entries)
{
    juce::AudioPluginFormatManager formats;
    writeLibrary (formats, entries);
    PluginDatabase database (formats);
    return juce::parseXML (database.knownPluginsFile);
}

/** The whole of what the editor's opening does with the file. */
void loadLibrary (benchmark::State& state)
{
    juce::AudioPluginFormatManager formats;
    writeLibrary (formats, (int) state.range (0));

    for (auto _ : state)
    {
        PluginDatabase database (formats);
        database.load();

        if (database.knownList.getNumTypes() != state.range (0))
            state.SkipWithError ("the library did not load whole");
    }
}

/** Building the list from the parsed document, in one pass. */
void buildListInOnePass (benchmark::State& state)
{
    const auto xml = parsedLibrary ((int) state.range (0));

    for (auto _ : state)
    {
        juce::KnownPluginList list;
        list.recreateFromXml (*xml);
        benchmark::DoNotOptimize (list.getNumTypes());
    }
}

/** Building the list as JUCE as released did, one addType per entry: each entry compared with
    all before it, then all of them moved to put it in front. (This build's addType no longer
    does either, so the released steps are spelled out here.) */
void buildListOneByOne (benchmark::State& state)
{
    const auto xml = parsedLibrary ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Array<juce::PluginDescription> types;

        for (auto* element : xml->getChildIterator())
        {
            juce::PluginDescription type;

            if (!type.loadFromXml (*element))
                continue;

            bool duplicate = false;

            for (auto& existing : types)
            {
                if (existing.isDuplicateOf (type))
                {
                    existing = type;
                    duplicate = true;
                    break;
                }
            }

            if (!duplicate)
                types.insert (0, type);
        }

        benchmark::DoNotOptimize (types.size());
    }
}
} // namespace

BENCHMARK (loadLibrary)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (buildListInOnePass)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (buildListOneByOne)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);

    TimesReporter reporter (
        [] (const TimesReporter::Times& times)
        {
            const auto at = [&times] (const char* name) { return times.count (name) != 0 ? times.at (name) : 0.0; };

            std::printf ("load of 10,000 entries: %.1f ms (target < 250 ms)\n", at ("loadLibrary/10000"));
            std::printf ("list of 10,000 / 20,000 entries in one pass: %.1f / %.1f ms; one by one: %.1f / %.1f ms\n",
                         at ("buildListInOnePass/10000"), at ("buildListInOnePass/20000"),
                         at ("buildListOneByOne/10000"), at ("buildListOneByOne/20000"));
        });

    return program.run (reporter);
}
