#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace murmela::bench {

// One timed call of a plan, which returns what it read (rows, bytes); `prepare` runs outside the
// clock first (a capture's new text, say). A plan that could not be set up names its error.
struct PairedCall
{
    std::function<int64_t()> run;
    std::function<void()> prepare = {};
    std::string error = {};
};

// Makes a benchmark's call inside its body, so that what it holds (statements) lives as long as
// the run.
using MakeCall = std::function<PairedCall()>;

// A benchmark of one call in a loop, `prepare` outside the clock; `counter` names what its last
// call read.
inline std::function<void(benchmark::State &)> loop(MakeCall make, const char *counter = nullptr)
{
    return [make = std::move(make), counter](benchmark::State &state) {
        const PairedCall call = make();
        if (!call.error.empty()) {
            state.SkipWithError(call.error.c_str());
            return;
        }
        int64_t read = 0;
        for (auto _ : state) {
            if (call.prepare) {
                state.PauseTiming();
                call.prepare();
                state.ResumeTiming();
            }
            read = call.run();
        }
        if (counter)
            state.counters[counter] = double(read);
    };
}

// The store's call and its bare plans' calls, one of each a round in turns (the order turned
// round from one round to the next), each timed on its own. On a machine whose neighbours share
// its memory and whose load comes and goes within seconds, calls far apart meet different loads;
// calls side by side meet the same. Counters: the store's and the fastest bare plan's mean time
// per call (ms) and their ratio, of this repetition's rounds.
inline void paired(benchmark::State &state, const PairedCall &store, const std::vector<PairedCall> &bares)
{
    using Clock = std::chrono::steady_clock;
    std::vector<PairedCall> calls {store};
    calls.insert(calls.end(), bares.begin(), bares.end());
    for (const PairedCall &call : calls) {
        if (!call.error.empty()) {
            state.SkipWithError(call.error.c_str());
            return;
        }
    }
    std::vector<double> sums(calls.size(), 0.0);
    std::vector<size_t> order(calls.size());
    size_t round = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = (i + round) % order.size();
        if (round % 2 == 1)
            std::reverse(order.begin(), order.end());
        ++round;
        double spent = 0.0;
        for (const size_t which : order) {
            const PairedCall &call = calls[which];
            if (call.prepare)
                call.prepare();
            const auto start = Clock::now();
            benchmark::DoNotOptimize(call.run());
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            sums[which] += seconds;
            spent += seconds;
        }
        state.SetIterationTime(spent);
    }
    if (round == 0)
        return;
    const double bare = *std::min_element(sums.begin() + 1, sums.end());
    state.counters["store_ms"] = sums[0] * 1000.0 / double(round);
    state.counters["bare_ms"] = bare * 1000.0 / double(round);
    state.counters["ratio"] = bare > 0 ? sums[0] / bare : 0.0;
}

// Registers "paired/<name>" of the store's call against the bare plans' calls: manual time (the
// rounds' timed calls), `repetitions` repetitions, aggregates only. `wrap` may add counters.
inline benchmark::internal::Benchmark *registerPaired(const std::string &name, int repetitions, MakeCall store,
    std::vector<MakeCall> bares,
    std::function<std::function<void(benchmark::State &)>(std::function<void(benchmark::State &)>)> wrap = {})
{
    std::function<void(benchmark::State &)> body = [store, bares](benchmark::State &state) {
        const PairedCall storeCall = store();
        std::vector<PairedCall> bareCalls;
        for (const MakeCall &make : bares)
            bareCalls.push_back(make());
        paired(state, storeCall, bareCalls);
    };
    return benchmark::RegisterBenchmark(("paired/" + name).c_str(), wrap ? wrap(std::move(body)) : std::move(body))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

// Collects the paired benchmarks' median counters across repetitions, for one table at the end.
struct PairedTable
{
    struct Row
    {
        double store = 0;
        double bare = 0;
        double ratio = 0;
    };

    void take(const benchmark::BenchmarkReporter::Run &run)
    {
        const std::string &name = run.run_name.function_name;
        if (name.rfind("paired/", 0) != 0 || run.run_type != benchmark::BenchmarkReporter::Run::RT_Aggregate
            || run.aggregate_name != "median")
            return;
        const auto counter = [&](const char *key) {
            const auto found = run.counters.find(key);
            return found == run.counters.end() ? 0.0 : double(found->second);
        };
        rows[name.substr(7)] = {counter("store_ms"), counter("bare_ms"), counter("ratio")};
    }

    void print(const char *title) const
    {
        if (rows.empty())
            return;
        std::printf("\n%-44s %10s %10s %7s\n", title, "store", "bare", "ratio");
        for (const auto &[name, row] : rows)
            std::printf("%-44s %10.3f %10.3f %6.2fx\n", name.c_str(), row.store, row.bare, row.ratio);
    }

    std::map<std::string, Row> rows;
};

} // namespace murmela::bench
