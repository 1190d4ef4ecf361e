#pragma once

#include "BenchReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

/** The console report, plus the time of every benchmark kept by its name ("function/args"),
    so a program can print a summary such as a ratio once all have run. A name keeps its
    fastest repetition (or the median, when only aggregates are reported): the one least
    disturbed by the rest of the machine. */
class TimesReporter : public BenchReporter
{
public:
    using Times = std::map<std::string, double>;

    explicit TimesReporter (std::function<void (const Times&)> summary)
        : printSummary (std::move (summary))
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        BenchReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && run.aggregate_name != "median"))
                continue;

            const auto key = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const auto time = run.GetAdjustedRealTime();
            const auto found = times.find (key);
            times[key] = found != times.end() ? std::min (found->second, time) : time;
        }
    }

    void Finalize() override
    {
        BenchReporter::Finalize();
        printSummary (times);
    }

private:
    std::function<void (const Times&)> printSummary;
    Times times;
};
