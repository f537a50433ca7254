#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "mind/stores/MindStoreFile.h"
#include "self/delivery/SelfOutbox.h"
#include "self/delivery/SelfStoreFile.h"

using namespace murmela;

namespace {

// An outbox of `count` typical asks, on disk.
void fill(SelfOutbox &outbox, MindStoreWriter &writer, qsizetype count)
{
    const QString text = QStringLiteral("What did I promise Ana about the garden on Tuesday, and did I keep it?");
    for (qsizetype i = 0; i < count; ++i)
        outbox.enqueue(text, QStringLiteral("reflect"));
    writer.flush();
}

// What the main thread spends on one change (an ask queued, then delivered and removed): the list
// is held in memory and the writer encodes and writes it on its own thread.
void outboxChangeMainThread(benchmark::State &state)
{
    QTemporaryDir dir;
    MindStoreWriter writer;
    SelfOutbox outbox(dir.filePath(QStringLiteral("self_outbox.json")), &writer);
    fill(outbox, writer, state.range(0));
    for (auto _ : state) {
        const QString id = outbox.enqueue(QStringLiteral("one more"), QStringLiteral("plan")).id;
        outbox.remove(id);
        state.PauseTiming();
        writer.flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(outboxChangeMainThread)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same change as a file read, decoded, encoded and rewritten whole where it is asked for:
// what one change costs on the main thread without the in-memory list and the writer.
void outboxChangeWholeFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("self_outbox.json"));
    {
        MindStoreWriter writer;
        SelfOutbox outbox(path, &writer);
        fill(outbox, writer, state.range(0));
    }
    for (auto _ : state) {
        auto loaded = SelfStoreFile::load<SelfOutboxEntry>(path);
        SelfOutboxEntry entry;
        entry.id = QStringLiteral("x");
        entry.text = QStringLiteral("one more");
        entry.mode = QStringLiteral("plan");
        loaded.entries.append(entry);
        MindStoreWriter::writePrivately(path, SelfStoreFile::encode(loaded.entries));
        loaded.entries.removeLast();
        MindStoreWriter::writePrivately(path, SelfStoreFile::encode(loaded.entries));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(outboxChangeWholeFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
