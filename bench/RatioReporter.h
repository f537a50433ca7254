#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace murmela::bench {

// Keeps each benchmark's median time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Each "store/" benchmark's median against its "bare/" twin, under `title`; where other bare
    // plans of the same read ran ("bare-<plan>/"), against the fastest of them.
    void printRatios(const char *title) const
    {
        std::printf("\n%-44s %10s %10s %7s\n", title, "store", "bare", "ratio");
        for (const auto &[name, time] : times) {
            if (name.rfind("store/", 0) != 0)
                continue;
            const std::string what = name.substr(6);
            const auto bareTime = times.find("bare/" + what);
            if (bareTime == times.end())
                continue;
            double best = bareTime->second;
            for (const auto &[other, otherTime] : times) {
                if (other.rfind("bare-", 0) == 0 && other.size() > what.size() + 1
                    && other.compare(other.size() - what.size() - 1, std::string::npos, "/" + what) == 0)
                    best = std::min(best, otherTime);
            }
            std::printf("%-44s %10.3f %10.3f %6.2fx\n", what.c_str(), time, best, best > 0 ? time / best : 0.0);
        }
    }

    std::map<std::string, double> times;
};

} // namespace murmela::bench
