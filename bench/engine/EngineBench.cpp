#include "BenchProgram.h"
#include "TimesReporter.h"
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

/** The limiter alone on a stereo block of a sine of the given peak, so the hosting overhead can be
    read as total - direct - limiter. */
void runLimiter (benchmark::State& state, float peak)
{
    const auto blockSize = (int) state.range (0);
    SafetyLimiter limiter;
    limiter.prepare (48000.0, blockSize, 2);
    juce::AudioBuffer<float> signal (2, blockSize), buffer (2, blockSize);

    // As in the processor's block: denormals flushed.
    const juce::ScopedNoDenormals noDenormals;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            signal.setSample (ch, i, peak * std::sin ((float) i * 0.03f + (float) ch));

    // Below the ceiling the limiter leaves the block as it is, so the block can be used again;
    // a loud one needs fresh input each time to be limited on every block as it would be. That
    // copy (4 KB at 512 samples) is timed with the limiter, so that figure is an upper bound.
    const auto freshInput = peak > 1.0f;
    buffer.makeCopyOf (signal, true);

    for (auto _ : state)
    {
        if (freshInput)
            buffer.makeCopyOf (signal, true);

        limiter.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** Below the ceiling: what the limiter costs on almost every block. */
void limiterOnly (benchmark::State& state)
{
    runLimiter (state, 0.25f);
}

/** 6 dB over the ceiling throughout: the limiter at work on every sample. */
void limiterLimiting (benchmark::State& state)
{
    runLimiter (state, 2.0f);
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
BENCHMARK (limiterLimiting)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (hostedInstrument)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (mutateThenUndo)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);

    TimesReporter reporter (
        [] (const TimesReporter::Times& times)
        {
            const auto timeOf = [&times] (const std::string& name)
            { return times.count (name) != 0 ? times.at (name) : 0.0; };

            for (const std::string size : {"64", "512"})
            {
                const auto direct = timeOf ("directInstrument/" + size);
                const auto hosted = timeOf ("hostedInstrument/" + size);
                const auto limiter = timeOf ("limiterOnly/" + size);

                if (direct > 0.0)
                    std::printf ("block %s: hosted/direct = %.3f, overhead beyond the limiter = %.3f us\n",
                                 size.c_str(), hosted / direct, hosted - direct - limiter);
            }
        });

    return program.run (reporter);
}
