// What a host's save and restore of a hosted plug-in's large state cost, as a blob and as a preset,
// and what the restore of a small state that claims gigabytes costs. Each case reports its blob or
// file size and the process's peak resident memory so far: run one case at a time
// (--benchmark_filter) for the peak of that case alone.

#include "BenchProgram.h"
#include "engine/KorvaneProcessor.h"
#include "engine/PluginState.h"
#include "presets/PresetManager.h"
#include "support/HostedStateClaims.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <sys/resource.h>

namespace
{
juce::PluginDescription describe (const char* bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (KORVANE_TEST_PLUGIN_DIR).getChildFile (bundle).getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
}

juce::String megabytes (double bytes)
{
    return juce::String (bytes / (1024.0 * 1024.0), 1) + " MB";
}

juce::String peakMemory()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return "peak " + megabytes ((double) usage.ru_maxrss * 1024.0);
}

/** Gives the test instrument a note of `bytes` in its own state, as its editor would. */
bool giveNote (juce::AudioPluginInstance& instrument, size_t bytes)
{
    juce::MemoryBlock hostState;
    instrument.getStateInformation (hostState);
    auto hosted = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hosted != nullptr ? hosted->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock own;

    if (component == nullptr || !own.fromBase64Encoding (component->getAllSubText()))
        return false;

    auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());

    if (ownXml == nullptr)
        return false;

    std::string note (bytes, 'a');

    for (size_t i = 0; i < bytes; ++i)
        note[i] = (char) ('a' + (i * 7 + i / 4093) % 26);

    ownXml->setAttribute ("note", juce::String::fromUTF8 (note.data(), (int) note.size()));
    juce::AudioProcessor::copyXmlToBinary (*ownXml, own);
    component->deleteAllTextElements();
    component->addTextElement (own.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*hosted, hostState);
    instrument.setStateInformation (hostState.getData(), (int) hostState.getSize());
    return true;
}

/** A processor hosting the test instrument with a note of so many MiB. */
std::unique_ptr<KorvaneProcessor> hostingLargeState (benchmark::State& bench)
{
    auto processor = std::make_unique<KorvaneProcessor>();
    juce::String error;

    if (!processor->loadHostedPlugin (describe ("KorvaneTestInstrument.vst3"), error) ||
        !giveNote (*processor->pluginHost.instance, (size_t) bench.range (0) << 20))
    {
        bench.SkipWithError ("the test instrument could not be given its state");
        return nullptr;
    }

    return processor;
}

/** The host saves the project and opens it again in a new instance. */
void blobRoundTrip (benchmark::State& bench)
{
    auto source = hostingLargeState (bench);

    if (source == nullptr)
        return;

    size_t blobBytes = 0;

    for (auto _ : bench)
    {
        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        blobBytes = blob.getSize();

        KorvaneProcessor restored;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());

        if (restored.pluginHost.instance == nullptr)
        {
            bench.SkipWithError ("the restore did not load the test instrument");
            return;
        }
    }

    bench.SetLabel ("blob " + megabytes ((double) blobBytes).toStdString() + ", " + peakMemory().toStdString());
}

/** The user saves a preset and loads it into a new instance, as the window does. */
void presetRoundTrip (benchmark::State& bench)
{
    auto source = hostingLargeState (bench);

    if (source == nullptr)
        return;

    PresetManager store;
    juce::int64 fileBytes = 0;

    for (auto _ : bench)
    {
        {
            PresetManager::Preset preset;
            preset.name = "Large";
            preset.category = "Bench";
            preset.synthStateBase64 = PresetManager::encodeState (source->readHostedState());
            juce::String error;

            if (!store.savePreset (preset, error))
            {
                bench.SkipWithError (error.toRawUTF8());
                return;
            }
        }

        fileBytes = store.presetFile ("Bench", "Large").getSize();

        KorvaneProcessor restored;
        juce::String error;

        if (!restored.loadHostedPlugin (describe ("KorvaneTestInstrument.vst3"), error))
        {
            bench.SkipWithError (error.toRawUTF8());
            return;
        }

        PresetManager::Preset loaded;
        juce::MemoryBlock state;

        if (!store.loadPreset ("Bench", "Large", loaded) ||
            !PresetManager::decodeState (loaded.synthStateBase64, state))
        {
            bench.SkipWithError ("the preset could not be read back");
            return;
        }

        loaded.synthStateBase64 = {};
        restored.applyHostedState (state);
    }

    bench.SetLabel ("file " + megabytes ((double) fileBytes).toStdString() + ", " + peakMemory().toStdString());
}

/** A two-kilobyte state whose hosted plug-in's state claims 2,147,483,647 bytes, restored. */
void inflatedClaimRestore (benchmark::State& bench)
{
    KorvaneProcessor source;
    juce::String error;

    if (!source.loadHostedPlugin (describe ("KorvaneTestEffect.vst3"), error))
    {
        bench.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    blob = HostedStateClaims::withHostedXmlEdited (blob, [] (juce::XmlElement& x)
                                                   { HostedStateClaims::claim (x, "IComponent", "2147483647"); });

    for (auto _ : bench)
    {
        KorvaneProcessor restored;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());

        // The claim is refused, not the plug-in: a restore without it timed nothing of the kind.
        if (restored.pluginHost.instance == nullptr)
        {
            bench.SkipWithError ("the restore did not load the test effect");
            return;
        }
    }

    bench.SetLabel ("blob " + std::to_string (blob.getSize()) + " bytes, " + peakMemory().toStdString());
}
} // namespace

BENCHMARK (blobRoundTrip)->Arg (100)->Arg (150)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (presetRoundTrip)->Arg (100)->Arg (150)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (inflatedClaimRestore)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);
    return program.run();
}
