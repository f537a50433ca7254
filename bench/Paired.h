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

// The store's call and its bare plan's call in turns (which goes first changes each round), each
// timed on its own. On a machine whose neighbours share its memory and whose load comes and goes
// within seconds, calls far apart meet different loads; calls side by side meet the same.
// Counters: the store's and the bare plan's mean time per call (ms) and their ratio, of this
// repetition's rounds.
inline void paired(benchmark::State &state, const PairedCall &store, const std::vector<PairedCall> &bares)
{
    using Clock = std::chrono::steady_clock;
    for (const PairedCall &call : bares) {
        if (!call.error.empty()) {
            state.SkipWithError(call.error.c_str());
            return;
        }
    }
    if (!store.error.empty() || bares.empty()) {
        state.SkipWithError(bares.empty() ? "no bare plan" : store.error.c_str());
        return;
    }
    const auto timed = [](const PairedCall &call) {
        if (call.prepare)
            call.prepare();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(call.run());
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Of several bare plans, the fastest of three calls each takes the turns: every other plan's
    // call between two of the store's would pass its own pages through the caches.
    size_t fastest = 0;
    if (bares.size() > 1) {
        double best = std::numeric_limits<double>::infinity();
        for (size_t plan = 0; plan < bares.size(); ++plan) {
            double least = std::numeric_limits<double>::infinity();
            for (int call = 0; call < 3; ++call)
                least = std::min(least, timed(bares[plan]));
            if (least < best) {
                best = least;
                fastest = plan;
            }
        }
    }
    const PairedCall *const calls[] = {&store, &bares[fastest]};
    double sums[2] = {0.0, 0.0};
    size_t round = 0;
    for (auto _ : state) {
        double spent = 0.0;
        for (size_t turn = 0; turn < 2; ++turn) {
            const size_t which = (turn + round) % 2;
            const double seconds = timed(*calls[which]);
            sums[which] += seconds;
            spent += seconds;
        }
        ++round;
        state.SetIterationTime(spent);
    }
    if (round == 0)
        return;
    state.counters["store_ms"] = sums[0] * 1000.0 / double(round);
    state.counters["bare_ms"] = sums[1] * 1000.0 / double(round);
    state.counters["ratio"] = sums[1] > 0 ? sums[0] / sums[1] : 0.0;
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
