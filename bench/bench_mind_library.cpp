#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "mind/library/MindLibrary.h"

using namespace murmela;

namespace {

// A library of `count` notebooks with varied titles and timestamps, as the service lists them.
QList<MindClient::Notebook> library(int count)
{
    QList<MindClient::Notebook> notebooks;
    notebooks.reserve(count);
    for (int i = 0; i < count; ++i) {
        MindClient::Notebook n;
        n.id = QStringLiteral("nb-%1").arg(i);
        n.title = QStringLiteral("Notebook %1 about planning topic %2").arg(i).arg((i * 7919) % 1000);
        n.updated_at = QStringLiteral("2026-%1-%2T10:00:00Z")
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        if (i % 3 == 0)
            n.last_opened_at = QStringLiteral("2026-12-%1T09:00:00Z").arg(1 + i % 19, 2, 10, QLatin1Char('0'));
        n.source_count = i % 40;
        n.artifact_count = i % 5;
        notebooks.append(n);
    }
    return notebooks;
}

// What every change of the filter, tab or order recomputes for the grid.
void BM_Filtered(benchmark::State &state)
{
    const auto notebooks = library(int(state.range(0)));
    const auto sort = state.range(1) == 0 ? MindLibrarySort::Recent : MindLibrarySort::Title;
    const QString query = state.range(2) == 0 ? QString() : QStringLiteral("plan");
    for (auto _ : state)
        benchmark::DoNotOptimize(MindLibrary::filtered(notebooks, MindLibraryTab::All, query, sort));
}
BENCHMARK(BM_Filtered)->ArgsProduct({{2000}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The meta line of one card, built each time a visible card is painted.
void BM_CardMeta(benchmark::State &state)
{
    const auto notebooks = library(64);
    const QDateTime now = QDateTime::currentDateTime();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MindLibrary::cardMeta(notebooks.at(i++ % 64), now));
}
BENCHMARK(BM_CardMeta)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
