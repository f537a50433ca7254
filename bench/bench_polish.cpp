#include <benchmark/benchmark.h>

#include "polish/murmela_core.h"

namespace {

// One typical on-device dictation with a small dictionary and snippet list.
void polishDictation(benchmark::State &state)
{
    const char *raw = "um so I think that the meeting is on monday and I will send the addr to latex users";
    const char *dictionary[] = {"LaTeX", "GitHub", "Murmela", "New York"};
    const MurmelaSnippet snippets[] = {{"addr", "12 Main St"}, {"sig", "Best regards"}};
    for (auto _ : state) {
        char *result = murmela_polish(raw, "Hi,", dictionary, 4, snippets, 2, nullptr, 0);
        benchmark::DoNotOptimize(result);
        murmela_string_free(result);
    }
}
BENCHMARK(polishDictation);

void polishRussianDictation(benchmark::State &state)
{
    const char *raw = "ну короче я думаю что он ушел потому что устал и конечно я приду";
    for (auto _ : state) {
        char *result = murmela_polish(raw, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        benchmark::DoNotOptimize(result);
        murmela_string_free(result);
    }
}
BENCHMARK(polishRussianDictation);

} // namespace

BENCHMARK_MAIN();
