// What the look before an in-process load costs, and what a scan of a folder linked into itself
// and the close of a running scan cost. Targets: a damaged binary is refused within a
// millisecond; a bundle whose binary a scanner child vouched for passes within a millisecond, and
// so does a crash-listed one that has not changed (refused); the first load of a bundle never
// examined takes what one scanner run takes, its second load is within twice the time of a load
// the scan vouched for; closing during a scan returns within a second.
#include "TimesReporter.h"
#include "engine/PluginHost.h"
#include "library/PluginBinaryFile.h"
#include "library/PluginDatabase.h"
#include "library/PluginLoadCheck.h"
#include "library/ScanThread.h"
#include "support/ScopedScanFolders.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File benchRoot()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvane-load-check-bench");
}

juce::File fixture (const char* name)
{
    return juce::File (KORVANE_TEST_PLUGIN_DIR).getChildFile (juce::String (name) + ".vst3");
}

juce::File copyFixture (const char* name, const juce::File& folder)
{
    const auto copy = folder.getChildFile (fixture (name).getFileName());
    fixture (name).copyDirectoryTo (copy);
    return copy;
}

/** The test effect's description, naming a bundle at another place. */
juce::PluginDescription effectAt (juce::AudioPluginFormatManager& formats, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, fixture ("KorvaneTestEffect").getFullPathName());
    auto description = *types.getFirst();
    description.fileOrIdentifier = bundle.getFullPathName();
    return description;
}

/** Times PluginLoadCheck::mayLoad for a bundle prepared once; reports whether it was refused. */
void timeCheck (benchmark::State& state, const std::function<juce::File (PluginDatabase&)>& prepare)
{
    benchRoot().deleteRecursively();
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    PluginDatabase library (formats);
    const auto description = effectAt (formats, prepare (library));
    bool loads = false;

    for (auto _ : state)
    {
        juce::String error;
        PluginLoadCheck::Approval approval;
        loads = PluginLoadCheck::mayLoad (formats, description, error, approval);
    }

    state.counters["loads"] = loads ? 1 : 0;
    library.crashedFile.getParentDirectory().deleteRecursively();
    benchRoot().deleteRecursively();
}

juce::File damaged (const std::function<void (const juce::File& binary)>& damage)
{
    const auto bundle = benchRoot().getChildFile ("Damaged.vst3");
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    binary.getParentDirectory().createDirectory();
    damage (binary);
    return bundle;
}

juce::MemoryBlock effectBinary()
{
    juce::MemoryBlock bytes;
    PluginBinaryFile::binaryOf (fixture ("KorvaneTestEffect")).loadFileAsData (bytes);
    return bytes;
}

void refuseFifo (benchmark::State& state)
{
    timeCheck (state, [] (PluginDatabase&)
               { return damaged ([] (const juce::File& b) { ::mkfifo (b.getFullPathName().toRawUTF8(), 0644); }); });
}

void refuseLibraryCutShort (benchmark::State& state)
{
    timeCheck (state,
               [] (PluginDatabase&)
               {
                   return damaged (
                       [] (const juce::File& b)
                       {
                           const auto whole = effectBinary();
                           b.replaceWithData (whole.getData(), 4096);
                       });
               });
}

void refuseFolder (benchmark::State& state)
{
    timeCheck (state, [] (PluginDatabase&) { return damaged ([] (const juce::File& b) { b.createDirectory(); }); });
}

void refuseLinkToDevice (benchmark::State& state)
{
    timeCheck (
        state, [] (PluginDatabase&)
        { return damaged ([] (const juce::File& b) { ::symlink ("/dev/zero", b.getFullPathName().toRawUTF8()); }); });
}

/** A sound bundle that a scan of its folder has vouched for. */
juce::File scannedSoundBundle (PluginDatabase& library)
{
    const auto folder = benchRoot().getChildFile ("scanned");
    const auto bundle = copyFixture ("KorvaneTestEffect", folder);
    const ScopedScanFolders folders (juce::FileSearchPath (folder.getFullPathName()));
    library.scannerProgram = juce::File (KORVANE_SCANNER_PATH);
    library.scan ({});
    return bundle;
}

void passScannedSoundBundle (benchmark::State& state)
{
    timeCheck (state, scannedSoundBundle);
}

/** Times the whole of PluginHost::loadPlugin, instance creation included, each load into an
    empty host; reports whether the last one loaded. bundleFor gives, outside the timing, the
    bundle of each iteration (counted from 0); loadOnceFirst: that bundle is loaded and unloaded
    once, untimed, before the timed load. */
void timeLoad (benchmark::State& state, const std::function<juce::File (PluginDatabase&, int)>& bundleFor,
               bool loadOnceFirst)
{
    benchRoot().deleteRecursively();
    PluginHost host;
    host.prepare (44100.0, 512);
    PluginDatabase library (host.formatManager);
    bool loads = false;
    int iteration = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        host.unloadPlugin();
        const auto description = effectAt (host.formatManager, bundleFor (library, iteration++));
        juce::String error;

        if (loadOnceFirst)
        {
            host.loadPlugin (description, error);
            host.unloadPlugin();
        }

        state.ResumeTiming();
        loads = host.loadPlugin (description, error);
    }

    host.unloadPlugin();
    state.counters["loads"] = loads ? 1 : 0;
    library.crashedFile.getParentDirectory().deleteRecursively();
    benchRoot().deleteRecursively();
}

void loadScannedBundle (benchmark::State& state)
{
    juce::File bundle;
    timeLoad (
        state,
        [&bundle] (PluginDatabase& library, int iteration)
        { return iteration == 0 ? (bundle = scannedSoundBundle (library)) : bundle; },
        false);
}

/** A bundle that no scan has seen, in a folder of its own for each iteration. */
juce::File unscannedBundle (PluginDatabase&, int iteration)
{
    return copyFixture ("KorvaneTestEffect", benchRoot().getChildFile (juce::String (iteration)));
}

void loadUnscannedBundleFirstTime (benchmark::State& state)
{
    timeLoad (state, unscannedBundle, false);
}

void loadUnscannedBundleSecondTime (benchmark::State& state)
{
    timeLoad (state, unscannedBundle, true);
}

void refuseCrashListedBundle (benchmark::State& state)
{
    timeCheck (state,
               [] (PluginDatabase& library)
               {
                   const auto bundle = copyFixture ("KorvaneTestEffect", benchRoot());
                   library.markCrashedFile (bundle.getFullPathName());
                   juce::String ignoredError;
                   library.saveCrashedFiles (ignoredError);
                   return bundle;
               });
}

/** A plug-in folder with two bundles and two links back to their own folder. */
juce::File folderWithLoops()
{
    const auto folder = benchRoot().getChildFile ("plugins");
    copyFixture ("KorvaneTestEffect", folder);
    copyFixture ("KorvaneTestInstrument", folder.getChildFile ("more"));
    juce::File::createSymbolicLink (folder.getChildFile ("more/loopA"), ".", true);
    juce::File::createSymbolicLink (folder.getChildFile ("more/loopB"), ".", true);
    return folder;
}

void scanFolderWithLoops (benchmark::State& state)
{
    benchRoot().deleteRecursively();
    const ScopedScanFolders folders (juce::FileSearchPath (folderWithLoops().getFullPathName()));
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    PluginDatabase library (formats);
    library.scannerProgram = juce::File (KORVANE_SCANNER_PATH);

    for (auto _ : state)
        library.scan ({});

    state.counters["enumerated"] = library.lastScanStats.enumerated;
    library.crashedFile.getParentDirectory().deleteRecursively();
    benchRoot().deleteRecursively();
}

// The time from the owner's exit request to the end of the scan thread's destruction, with a child
// that would hang for its whole time limit.
void closeDuringScan (benchmark::State& state)
{
    benchRoot().deleteRecursively();
    const auto folder = folderWithLoops();
    copyFixture ("KorvaneTestHangOnLoad", folder);
    const ScopedScanFolders folders (juce::FileSearchPath (folder.getFullPathName()));
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    PluginDatabase library (formats);
    library.scannerProgram = juce::File (KORVANE_SCANNER_PATH);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto scanState = std::make_shared<PluginScanState>();
        auto thread = std::make_unique<ScanThread> (library, scanState);
        thread->startThread (juce::Thread::Priority::low);

        // Until the two sound bundles are done: the hanging one's child then runs alone.
        while (scanState->progress.load() < 0.6 && !scanState->finished.load())
            juce::Thread::sleep (5);

        state.ResumeTiming();
        thread->signalThreadShouldExit();
        thread.reset();
    }

    library.crashedFile.getParentDirectory().deleteRecursively();
    benchRoot().deleteRecursively();
}
} // namespace

BENCHMARK (refuseFifo)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (refuseLibraryCutShort)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (refuseFolder)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (refuseLinkToDevice)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (passScannedSoundBundle)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (loadScannedBundle)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (loadUnscannedBundleFirstTime)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (loadUnscannedBundleSecondTime)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (refuseCrashListedBundle)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (scanFolderWithLoops)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (closeDuringScan)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

int main (int argc, char** argv)
{
    TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginLoadCheck::replaceScannerProgram (juce::File (KORVANE_SCANNER_PATH));
    benchmark::Initialize (&argc, argv);

    TimesReporter reporter (
        [] (const TimesReporter::Times& times)
        {
            const auto at = [&times] (const char* name) { return times.count (name) != 0 ? times.at (name) : 0.0; };
            const auto vouched = at ("loadScannedBundle");
            const auto first = at ("loadUnscannedBundleFirstTime");
            const auto second = at ("loadUnscannedBundleSecondTime");

            std::printf ("load the scan vouched for: %.2f ms; unscanned bundle, first load: %.2f ms (the "
                         "examination: %.2f ms), second load: %.2f ms (%.2fx the vouched load; target: within 2x)\n",
                         vouched, first, first - vouched, second, vouched > 0.0 ? second / vouched : 0.0);
        });

    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
