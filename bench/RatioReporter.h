#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Paired.h"

namespace murmela::bench {

// The least of the repetitions' times, beside the median: on a machine whose neighbours share
// its memory, their load only adds time, so the least time moves less from process to process.
inline void addMinimum(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

// Keeps each benchmark's median time per iteration (and the least, where `addMinimum` asked for
// it) so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                minima[run.run_name.function_name] = run.GetAdjustedRealTime();
            paired.take(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Each "store/" benchmark's median against its "bare/" twin, under `title`; where other bare
    // plans of the same read ran ("bare-<plan>/"), against the fastest of them; where the least
    // times were kept, their ratio too.
    void printRatios(const char *title) const
    {
        const bool least = !minima.empty();
        std::printf(
            "\n%-44s %10s %10s %7s%s\n", title, "store", "bare", "ratio", least ? "  least: store, bare, ratio" : "");
        for (const auto &[name, time] : times) {
            if (name.rfind("store/", 0) != 0)
                continue;
            const std::string what = name.substr(6);
            if (!times.contains("bare/" + what))
                continue;
            const auto best = [&](const std::map<std::string, double> &of) {
                const auto bare = of.find("bare/" + what);
                double fastest = bare == of.end() ? std::numeric_limits<double>::infinity() : bare->second;
                for (const auto &[other, otherTime] : of) {
                    if (other.rfind("bare-", 0) == 0 && other.size() > what.size() + 1
                        && other.compare(other.size() - what.size() - 1, std::string::npos, "/" + what) == 0)
                        fastest = std::min(fastest, otherTime);
                }
                return std::isinf(fastest) ? 0.0 : fastest;
            };
            const double bareTime = best(times);
            std::printf(
                "%-44s %10.3f %10.3f %6.2fx", what.c_str(), time, bareTime, bareTime > 0 ? time / bareTime : 0.0);
            const auto storeLeast = minima.find(name);
            const double bareLeast = best(minima);
            if (storeLeast != minima.end() && bareLeast > 0)
                std::printf("  %10.3f %10.3f %6.2fx", storeLeast->second, bareLeast, storeLeast->second / bareLeast);
            std::printf("\n");
        }
        paired.print("in turns (median of the repetitions), ms");
    }

    std::map<std::string, double> times;
    std::map<std::string, double> minima;
    PairedTable paired;
};

} // namespace murmela::bench
