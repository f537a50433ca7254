#include <malloc.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <QCoro/QCoroTask>

#include "mind/ingest/MindSourceDiff.h"

using namespace murmela;

namespace {

// A source's text of `lines` lines of prose-like length, and the same text with five lines changed,
// two removed and two added, spread through it.
std::pair<QString, QString> texts(int lines)
{
    QStringList before;
    before.reserve(lines);
    for (int i = 0; i < lines; ++i)
        before.append(
            QStringLiteral("Paragraph %1: the meeting agreed that the sync ships first, then search.").arg(i));
    QStringList after = before;
    for (int k = 1; k <= 5; ++k)
        after[lines * k / 7] += QStringLiteral(" (revised)");
    after.removeAt(lines / 3);
    after.removeAt(lines / 2);
    after.insert(lines / 4, QStringLiteral("A new line."));
    after.insert(lines * 3 / 4, QStringLiteral("Another new line."));
    return {before.join(u'\n'), after.join(u'\n')};
}

long kilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Lets the next peak be measured from here (the kernel's high-water mark of resident memory).
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The comparison as the sheet runs it: on a worker thread, awaited from this one.
void BM_SourceDiff(benchmark::State &state)
{
    const auto [before, after] = texts(int(state.range(0)));
    qsizetype changed = 0;
    double peakMB = 0;
    for (auto _ : state) {
        // Freed memory handed back first, so that what the comparison takes shows in the peak.
        malloc_trim(0);
        const long resident = kilobytes("VmRSS:");
        resetPeak();
        const MindSourceDiffResult result = QCoro::waitFor(MindSourceDiffEngine::compute(before, after));
        peakMB = std::max(peakMB, double(kilobytes("VmHWM:") - resident) / 1024.0);
        changed = 0;
        for (const MindSourceDiffLine &line : result.lines)
            changed += line.kind != MindSourceDiffLine::Kind::same;
        benchmark::DoNotOptimize(result.lines.size());
    }
    state.counters["changed_lines"] = double(changed);
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_SourceDiff)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst case within the cap: two texts with no line in common.
void BM_SourceDiffNothingShared(benchmark::State &state)
{
    QStringList a, b;
    for (int i = 0; i < state.range(0); ++i) {
        a.append(QStringLiteral("old %1").arg(i));
        b.append(QStringLiteral("new %1").arg(i));
    }
    const QString before = a.join(u'\n');
    const QString after = b.join(u'\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(MindSourceDiffEngine::compute(before, after)).lines.size());
}
BENCHMARK(BM_SourceDiffNothingShared)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
