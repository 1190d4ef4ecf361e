// A save must cost time in proportion to what it writes, whatever the number of locks, and a
// restore of a document made to hurt must be refused at about the cost of reading its bytes.

#include "BenchProgram.h"
#include "engine/KorvaneProcessor.h"
#include "engine/PluginState.h"
#include "support/HostileXml.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
PluginState stateWithLocks (int count)
{
    PluginState state;
    state.description.name = "Many Parameters";
    state.description.pluginFormatName = "VST3";
    state.description.fileOrIdentifier = "/usr/lib/vst3/Many Parameters.vst3";
    state.hasPlugin = true;

    for (int i = 0; i < count; ++i)
        state.lockedParams.insert (i);

    return state;
}

/** The blob a save writes for so many locks (the processor's save is this and the hosted state). */
void saveWithLocks (benchmark::State& bench)
{
    const auto state = stateWithLocks ((int) bench.range (0));
    juce::MemoryBlock blob;

    for (auto _ : bench)
    {
        state.writeTo (blob);
        benchmark::DoNotOptimize (blob.getData());
    }

    bench.SetBytesProcessed ((int64_t) bench.iterations() * (int64_t) blob.getSize());
}

/** The processor's whole restore path up to the queue, for the same blob. */
void readWithLocks (benchmark::State& bench)
{
    juce::MemoryBlock blob;
    stateWithLocks ((int) bench.range (0)).writeTo (blob);

    for (auto _ : bench)
    {
        auto read = PluginState::readFrom (blob.getData(), (int) blob.getSize());
        benchmark::DoNotOptimize (read);
    }
}

juce::MemoryBlock framed (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A processor's restore of a blob holding one kind of hostile part, which it refuses. */
void refuseHostile (benchmark::State& bench, int kind)
{
    const auto& hostile = HostileXml::kinds[kind];
    const auto part = hostile.make ({"KORVANE", "<MUTATION>", "<L i=\"5\"/>", "</MUTATION>"});
    const auto blob = framed (HostileXml::insert ("<KORVANE><UI colour=\"1\"/></KORVANE>", "KORVANE", part));
    KorvaneProcessor processor;

    for (auto _ : bench)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

    bench.SetLabel (std::string (hostile.name) + ", " + std::to_string (blob.getSize() / 1024) + " KB");
}
} // namespace

BENCHMARK (saveWithLocks)->Arg (2000)->Arg (30000)->Arg (60000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (readWithLocks)->Arg (2000)->Arg (30000)->Arg (60000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, nested27400, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, nested2000, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, entity, 2)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, attributes, 3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, elements, 4)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (refuseHostile, names, 5)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);
    return program.run();
}
