#include "BenchProgram.h"
#include "TimesReporter.h"
#include "library/PluginDatabase.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kNumBundles = 16;
const char* const kFixtures[] = {"KorvaneTestEffect", "KorvaneTestInstrument", "KorvaneTestTwoClasses",
                                 "KorvaneTestWide"};

/** JUCE's VST3 format, searching only one folder. */
class FolderVst3Format : public juce::VST3PluginFormat
{
public:
    explicit FolderVst3Format (const juce::File& folder)
        : location (folder.getFullPathName())
    {
    }

    juce::FileSearchPath getDefaultLocationsToSearch() override { return location; }

private:
    juce::FileSearchPath location;
};

/** A database whose VST3 format searches one folder, running the built scanner program. */
struct FolderLibrary
{
    explicit FolderLibrary (const juce::File& folder)
    {
        formatManager.addFormat (new FolderVst3Format (folder));
        database = std::make_unique<PluginDatabase> (formatManager);
        database->scannerProgram = juce::File (KORVANE_SCANNER_PATH);
    }

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<PluginDatabase> database;
};

/** Sixteen bundles, four copies of four fixtures, each copy in a folder of its own. */
juce::Array<juce::File> makeBundleFolders (const juce::File& root)
{
    juce::Array<juce::File> folders;

    for (int i = 0; i < kNumBundles; ++i)
    {
        const auto folder = root.getChildFile ("set" + juce::String (i));
        const auto fixture = juce::String (kFixtures[i % 4]) + ".vst3";
        juce::File (KORVANE_TEST_PLUGIN_DIR).getChildFile (fixture).copyDirectoryTo (folder.getChildFile (fixture));
        folders.add (folder);
    }

    return folders;
}

juce::File benchRoot()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvane-scan-bench");
}

// One worker: every bundle is a scan of its own, so each scan has one item and one worker.
void scanWithOneWorker (benchmark::State& state)
{
    std::vector<std::unique_ptr<FolderLibrary>> libraries;

    for (auto& folder : makeBundleFolders (benchRoot()))
        libraries.push_back (std::make_unique<FolderLibrary> (folder));

    int types = 0;

    for (auto _ : state)
    {
        types = 0;

        for (auto& library : libraries)
        {
            library->database->scan ({});
            types += library->database->lastScanStats.types;
        }
    }

    // Every bundle holds at least one plug-in type: fewer means scans that did not happen.
    if (types < kNumBundles)
        state.SkipWithError ("the scans did not find every bundle's plug-ins");
    else
        state.counters["types"] = types;

    benchRoot().deleteRecursively();
}

// Four workers: one scan over all sixteen bundles.
void scanWithFourWorkers (benchmark::State& state)
{
    makeBundleFolders (benchRoot());
    FolderLibrary library (benchRoot());

    for (auto _ : state)
        library.database->scan ({});

    const auto types = library.database->lastScanStats.types;

    if (types < kNumBundles)
        state.SkipWithError ("the scan did not find every bundle's plug-ins");
    else
        state.counters["types"] = types;

    benchRoot().deleteRecursively();
}

} // namespace

BENCHMARK (scanWithOneWorker)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (scanWithFourWorkers)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);

    // Target: four workers scan sixteen bundles at least 3x as fast as one, given 4+ cores.
    TimesReporter reporter (
        [] (const TimesReporter::Times& times)
        {
            const auto one = times.count ("scanWithOneWorker") != 0 ? times.at ("scanWithOneWorker") : 0.0;
            const auto four = times.count ("scanWithFourWorkers") != 0 ? times.at ("scanWithFourWorkers") : 0.0;

            if (four > 0.0)
                std::printf ("16 bundles: 1 worker / 4 workers = %.2fx (target >= 3x on 4+ cores; %d cores here)\n",
                             one / four, juce::SystemStats::getNumCpus());
        });

    return program.run (reporter);
}
