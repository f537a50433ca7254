#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "mind/chat/MindChatPieces.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"

using namespace murmela;

namespace {

// A chat of about `megabytes` MB of answers, the part of an offline snapshot that is not bounded.
QList<MindClient::ChatMessage> chatOf(int megabytes)
{
    QList<MindClient::ChatMessage> chat;
    const QString answer(2000, QLatin1Char('a'));
    const qsizetype count = qsizetype(megabytes) * 1024 * 1024 / answer.size();
    for (qsizetype i = 0; i < count; ++i)
        chat.append({QStringLiteral("m%1").arg(i), QStringLiteral("assistant"), answer, std::nullopt,
            QStringLiteral("2026-12-19T10:00:00Z")});
    return chat;
}

QList<MindClient::Source> fiftySources()
{
    QList<MindClient::Source> sources;
    for (int i = 0; i < 50; ++i) {
        MindClient::Source s;
        s.id = QStringLiteral("s%1").arg(i);
        s.notebook_id = QStringLiteral("n1");
        s.type = QStringLiteral("text");
        s.title = QStringLiteral("Source %1").arg(i);
        s.status = QStringLiteral("processing");
        sources.append(s);
    }
    return sources;
}

// What the window's thread spends on one save while a source is processed: the writer encodes
// and writes on its own thread afterwards.
void offlineCacheSaveMainThread(benchmark::State &state)
{
    QTemporaryDir dir;
    MindStoreWriter writer;
    MindOfflineCache cache(dir.filePath(QStringLiteral("mind_offline_cache.json")), &writer);
    const auto chat = chatOf(int(state.range(0)));
    const auto sources = fiftySources();
    for (auto _ : state) {
        cache.save(QStringLiteral("n1"), sources, chat);
        state.PauseTiming();
        writer.flush();
        state.ResumeTiming();
    }
}
// The writer's work between iterations is paused, so the iterations are fixed.
BENCHMARK(offlineCacheSaveMainThread)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same save with the writer's encoding and atomic write: the whole file work.
void offlineCacheSaveToDisk(benchmark::State &state)
{
    QTemporaryDir dir;
    MindStoreWriter writer;
    MindOfflineCache cache(dir.filePath(QStringLiteral("mind_offline_cache.json")), &writer);
    const auto chat = chatOf(int(state.range(0)));
    const auto sources = fiftySources();
    for (auto _ : state) {
        cache.save(QStringLiteral("n1"), sources, chat);
        writer.flush();
    }
}
BENCHMARK(offlineCacheSaveToDisk)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drain of 1,000 queued captures with fake deliveries, every fourth one failing, until every
// change is on disk.
void outboxDrain(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        MindStoreWriter writer;
        MindOutbox outbox(dir.filePath(QStringLiteral("mind_outbox.json")), &writer);
        for (int i = 0; i < state.range(0); ++i) {
            MindOutboxEntry entry;
            entry.id = QStringLiteral("e%1").arg(i);
            entry.text = QStringLiteral("A captured thought of a few words, number %1").arg(i);
            entry.createdAt = QStringLiteral("2026-12-19T10:00:00Z");
            outbox.append(entry);
        }
        writer.flush();
        state.ResumeTiming();
        const QList<MindOutboxEntry> queued = outbox.load();
        for (qsizetype i = 0; i < queued.size(); ++i) {
            if (i % 4 == 3)
                outbox.recordFailure(queued[i].id, QStringLiteral("HTTP 503"));
            else
                outbox.remove(queued[i].id);
        }
        writer.flush();
    }
}
BENCHMARK(outboxDrain)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The history merge after a send: 1,000 server messages and 1,000 local ones, half of them echoes.
void mergeHistory(benchmark::State &state)
{
    QList<MindClient::ChatMessage> server;
    QList<MindClient::ChatMessage> local;
    for (int i = 0; i < 1000; ++i) {
        const QString text = QStringLiteral("Question number %1 about the release").arg(i);
        server.append({QStringLiteral("s%1").arg(i), QStringLiteral("user"), text, std::nullopt, QString()});
        local.append({QStringLiteral("local-u-%1").arg(i), QStringLiteral("user"),
            i % 2 ? text : QStringLiteral("Local question %1").arg(i), std::nullopt, QString()});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeMindChatHistory(local, server));
}
BENCHMARK(mergeHistory)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
