#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

/** The console report, which also keeps every benchmark that failed to do its work (one that
    called SkipWithError, such as a load that was refused), so that the program can exit with a
    failure rather than look as if it had measured something. */
class BenchReporter : public benchmark::ConsoleReporter
{
public:
    // In colour only on a terminal, as the library's own report: a file or a pipe gets plain text.
    BenchReporter()
        : ConsoleReporter (isatty (STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.error_occurred)
                failures.push_back (run.benchmark_name() + ": " + run.error_message);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        for (const auto& failure : failures)
            std::fprintf (stderr, "FAILED %s\n", failure.c_str());
    }

    bool anyFailed() const { return !failures.empty(); }

private:
    std::vector<std::string> failures;
};
