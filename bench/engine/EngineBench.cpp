#include "engine/KorvaneProcessor.h"
#include "support/PlainProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
juce::PluginDescription describeTestInstrument()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (
        types, juce::File (KORVANE_TEST_PLUGIN_DIR).getChildFile ("KorvaneTestInstrument.vst3").getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
}

/** The test instrument called directly, as the reference for the hosting overhead. */
void directInstrument (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instrument = formats.createPluginInstance (describeTestInstrument(), 48000.0, blockSize, error);

    if (instrument == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    instrument->enableAllBuses();
    instrument->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        instrument->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    instrument->releaseResources();
}

/** The limiter alone, so the hosting overhead can be read as total - direct - limiter. */
void limiterOnly (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    SafetyLimiter limiter;
    limiter.prepare (48000.0, blockSize, 2);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        limiter.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void hostedInstrument (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    KorvaneProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::String error;

    if (!processor.pluginHost.loadPlugin (describeTestInstrument(), error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** An in-process processor with many plain parameters. */
class ManyParameters : public PlainProcessor<>
{
public:
    explicit ManyParameters (int count)
    {
        for (int i = 0; i < count; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID{"p" + juce::String (i), 1},
                                                         "Param " + juce::String (i), 0.0f, 1.0f, 0.5f));
    }
};

void mutateThenUndo (benchmark::State& state)
{
    ManyParameters plugin ((int) state.range (0));
    MutationEngine engine;
    engine.intensity = 0.2f;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (engine.mutate (&plugin));
        engine.undo (&plugin);
    }
}
} // namespace

BENCHMARK (directInstrument)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (limiterOnly)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (hostedInstrument)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (mutateThenUndo)->Arg (10000)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    // Each run is also printed as the ratio hosted / direct per block size.
    struct RatioReporter : benchmark::ConsoleReporter
    {
        std::map<std::string, double> times;

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);
            // The fastest repetition (or the median, when only aggregates are reported): the one
            // least disturbed by the rest of the machine.
            for (const auto& run : runs)
            {
                const bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";

                if (!usable)
                    continue;

                const auto key = run.run_name.function_name + "/" + run.run_name.args;
                const auto time = run.GetAdjustedRealTime();
                times[key] = times.count (key) != 0 ? std::min (times[key], time) : time;
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            for (const char* size : {"64", "512"})
            {
                const auto direct = times["directInstrument/" + std::string (size)];
                const auto hosted = times["hostedInstrument/" + std::string (size)];
                const auto limiter = times["limiterOnly/" + std::string (size)];
                if (direct > 0.0)
                    std::printf ("block %s: hosted/direct = %.3f, overhead beyond the limiter = %.3f us\n", size,
                                 hosted / direct, hosted - direct - limiter);
            }
        }
    } reporter;

    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
