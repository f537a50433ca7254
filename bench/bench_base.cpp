/*
 * Times two costs of the base layer: a blocking call through a serial queue, and a record's trip
 * to a JSON object and back. The record names its keys and members in one static function, which
 * serves both directions.
 */
#include <benchmark/benchmark.h>

#include <QJsonObject>

#include "base/JsonCodec.h"
#include "base/SerialQueue.h"

namespace {

struct Row
{
    QString id;
    int count = 0;
    std::optional<QString> note;
    static auto jsonFields()
    {
        using namespace murmela::json;
        return std::tuple {field("id", &Row::id), fieldOr("count", &Row::count), field("note", &Row::note)};
    }
};

// The cost of one blocking round trip through a serial queue, which every store call pays.
void serialQueueSyncRoundTrip(benchmark::State &state)
{
    murmela::SerialQueue queue(QStringLiteral("bench.queue"));
    int value = 0;
    // sync() hands back the lambda's result, so each call has finished before the next one begins.
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.sync([&] { return ++value; }));
}
BENCHMARK(serialQueueSyncRoundTrip);

void jsonRecordRoundTrip(benchmark::State &state)
{
    const Row row {QStringLiteral("abc"), 3, QStringLiteral("note")};
    for (auto _ : state) {
        const QJsonObject object = murmela::json::encode(row);
        benchmark::DoNotOptimize(murmela::json::decode<Row>(object));
    }
}
BENCHMARK(jsonRecordRoundTrip);

} // namespace

BENCHMARK_MAIN();
