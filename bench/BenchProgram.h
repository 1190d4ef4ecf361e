#pragma once

#include "BenchReporter.h"
#include "library/PluginLoadCheck.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

/** What every benchmark program does around its benchmarks, as the test programs do: a
    temporary home, so that no benchmark reads or writes the user's files; JUCE started; and the
    loads that examine a plug-in first running the built scanner, since a benchmark program is
    no plug-in bundle with a scanner beside it. run() tells by its result whether every
    benchmark did its work. */
class BenchProgram
{
public:
    BenchProgram (int& argc, char** argv)
    {
        PluginLoadCheck::replaceScannerProgram (juce::File (KORVANE_SCANNER_PATH));
        benchmark::Initialize (&argc, argv);
        argumentsUnderstood = !benchmark::ReportUnrecognizedArguments (argc, argv);
    }

    ~BenchProgram() { benchmark::Shutdown(); }

    BenchProgram (const BenchProgram&) = delete;
    BenchProgram& operator= (const BenchProgram&) = delete;

    /** Runs the benchmarks the command line chose: 0 when each did its work, 1 when any failed
        or the command line was not understood (the exit status of the program). */
    int run (BenchReporter& reporter)
    {
        if (!argumentsUnderstood)
            return 1;

        benchmark::RunSpecifiedBenchmarks (&reporter);
        return reporter.anyFailed() ? 1 : 0;
    }

    int run()
    {
        BenchReporter reporter;
        return run (reporter);
    }

private:
    TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    bool argumentsUnderstood = true;
};
