// Speed of the parameter list for large plug-ins: the table parse paid once per process, and
// the rebuild the main window does after every load, preset and refresh. Both should stay
// under 100 ms for a plug-in with 5,000 parameters.

#include "BenchProgram.h"
#include "params/ParameterGroupDatabase.h"
#include "params/ParameterLockList.h"
#include "support/PlainProcessor.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

namespace
{
constexpr int kParameterCount = 5000;

// Names that exercise the table, every keyword group and the catch-all.
const char* const kNameStems[]{"Osc {} Level",  "Filter {} Cutoff", "LFO {} Rate",     "Env {} Attack",
                               "Reverb {} Mix", "Pan {}",           "Macro {}",        "Fine Tune {}",
                               "Glide {}",      "Arp {} Gate",      "Unknown {} Knob", "Voice Mode {}"};

class ManyParametersProcessor : public PlainProcessor<>
{
public:
    ManyParametersProcessor()
    {
        for (int i = 0; i < kParameterCount; ++i)
        {
            const auto name = juce::String (kNameStems[(size_t) i % std::size (kNameStems)])
                                  .replace ("{}", juce::String (i / (int) std::size (kNameStems) + 1));
            addParameter (new juce::AudioParameterFloat (juce::ParameterID{"p" + juce::String (i), 1}, name,
                                                         juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f,
                                                         juce::AudioParameterFloatAttributes().withLabel ("%")));
        }
    }
};

void BM_ParseGroupTable (benchmark::State& state)
{
    for (auto _ : state)
    {
        const ParameterGroupDatabase table (BinaryData::parameter_groups_csv,
                                            (size_t) BinaryData::parameter_groups_csvSize);
        benchmark::DoNotOptimize (table.size());
    }
}

BENCHMARK (BM_ParseGroupTable)->Unit (benchmark::kMillisecond);

/** What a plug-in load costs the list: rows, grouping, layout and the default locks. */
void BM_BuildList5000 (benchmark::State& state)
{
    ManyParametersProcessor plugin;
    ParameterGroupDatabase::get();
    ParameterLockList list;
    list.setSize (360, 600);

    for (auto _ : state)
    {
        list.buildFromPlugin (&plugin);
        list.applyDefaultLocks();
        benchmark::DoNotOptimize (list.getLockedIndices().size());
    }

    state.counters["rows"] = list.rows.size();
}

BENCHMARK (BM_BuildList5000)->Unit (benchmark::kMillisecond);

/** Laying out every row at once, as after expand-all or a search that matches all. */
void BM_LayOutAllExpanded5000 (benchmark::State& state)
{
    ManyParametersProcessor plugin;
    ParameterLockList list;
    list.setSize (360, 600);
    list.buildFromPlugin (&plugin);
    auto& content = *list.content;
    auto expand = true;

    for (auto _ : state)
    {
        for (auto& group : content.groups)
            group.expanded = expand;

        content.rebuildLayout();
        expand = !expand;
    }
}

BENCHMARK (BM_LayOutAllExpanded5000)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    BenchProgram program (argc, argv);
    return program.run();
}
