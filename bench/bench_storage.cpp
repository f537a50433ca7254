// The dictation side's two writes after every dictation, through the store and bare.
//
// Each store call (gate round trip, statement cache, the trim, the change notification) is set
// against the same insert and trim statements run straight on a second connection to the same
// file, in the same transaction, at the full table sizes the trims keep. The file sits on tmpfs
// when there is one, so that the disk's flush does not hide the store's own cost.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "RatioReporter.h"
#include "base/Dates.h"
#include "base/NotificationCenter.h"
#include "storage/LocalDatabase.h"
#include "storage/LocalDatabaseStatements.h"

namespace {

using murmela::LocalDatabase;

using namespace murmela::LocalDatabaseStatements;

const QString kRaw = QStringLiteral("so um I think we should ship the release on friday");
const QString kPolished = QStringLiteral("I think we should ship the release on Friday.");

struct Fixture
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LocalDatabase> store;
    sqlite3 *bare = nullptr;
    QObject observerContext;
    int notifications = 0;
};

Fixture *g_fixture = nullptr;

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "setup failed: %s\n", sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void storeInsertHistory(benchmark::State &state)
{
    LocalDatabase &db = *g_fixture->store;
    for (auto _ : state)
        db.insertHistory(QStringLiteral("local"), QStringLiteral("Kate"), kRaw, kPolished);
    state.counters["rows"] = double(db.recentHistory(1000).size());
}

void bareInsertHistory(benchmark::State &state)
{
    sqlite3 *db = g_fixture->bare;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *trim = nullptr;
    sqlite3_prepare_v2(db, kInsertHistory, -1, &insert, nullptr);
    sqlite3_prepare_v2(db, kTrimHistory, -1, &trim, nullptr);
    for (auto _ : state) {
        const QString now = murmela::Dates::toIso8601(QDateTime::currentDateTimeUtc());
        exec(db, "BEGIN IMMEDIATE;");
        bindText(insert, 1, now);
        bindText(insert, 2, QStringLiteral("local"));
        bindText(insert, 3, QStringLiteral("Kate"));
        bindText(insert, 4, kRaw);
        bindText(insert, 5, kPolished);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int64(trim, 1, LocalDatabase::kHistoryLimit);
        sqlite3_step(trim);
        sqlite3_reset(trim);
        exec(db, "COMMIT;");
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(trim);
}

void storeInsertInsight(benchmark::State &state)
{
    LocalDatabase &db = *g_fixture->store;
    const murmela::InsightsFixCounts fixes {2, 1, 3, 0};
    for (auto _ : state) {
        db.insertInsightsEvent(4200, 9, 12, fixes, QStringLiteral("org.kde.kate"), QStringLiteral("Kate"),
            QStringLiteral("other_tasks"), QStringLiteral("local"));
    }
}

void bareInsertInsight(benchmark::State &state)
{
    sqlite3 *db = g_fixture->bare;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *trim = nullptr;
    sqlite3_prepare_v2(db, kInsertInsight, -1, &insert, nullptr);
    sqlite3_prepare_v2(db, kTrimInsights, -1, &trim, nullptr);
    const qint64 numbers[] = {4200, 9, 12, 6, 2, 1, 3, 0};
    for (auto _ : state) {
        const QString now = murmela::Dates::toIso8601(QDateTime::currentDateTimeUtc());
        exec(db, "BEGIN IMMEDIATE;");
        bindText(insert, 1, now);
        for (int i = 0; i < 8; ++i)
            sqlite3_bind_int64(insert, 2 + i, numbers[i]);
        bindText(insert, 10, QStringLiteral("org.kde.kate"));
        bindText(insert, 11, QStringLiteral("Kate"));
        bindText(insert, 12, QStringLiteral("other_tasks"));
        bindText(insert, 13, QStringLiteral("local"));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int64(trim, 1, LocalDatabase::kInsightsLimit);
        sqlite3_step(trim);
        sqlite3_reset(trim);
        exec(db, "COMMIT;");
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(trim);
}

// Real time: the store's work runs on the gate's thread, not on the caller's. The median of
// three runs keeps a busy machine's outliers out of the ratios.
void configure(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(storeInsertHistory)->Apply(configure);
BENCHMARK(bareInsertHistory)->Apply(configure);
BENCHMARK(storeInsertInsight)->Apply(configure);
BENCHMARK(bareInsertInsight)->Apply(configure);

void printRatio(
    const murmela::bench::RatioReporter &reporter, const char *what, const std::string &store, const std::string &bare)
{
    const auto s = reporter.times.find(store);
    const auto b = reporter.times.find(bare);
    if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    std::printf("%-44s %6.2f  (aim: at most 2.00)\n", what, s->second / b->second);
}

void setUp(Fixture &fixture)
{
    // A home of its own: the store's backup marker and log must not touch the real ones.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    fixture.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench_storage-XXXXXX"));
    const QString home = fixture.dir->path();
    qputenv("HOME", home.toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    std::printf("database on %s\n", qPrintable(base));

    fixture.store = std::make_unique<LocalDatabase>();
    murmela::NotificationCenter::shared().observe(QLatin1String(LocalDatabase::kHistoryDidChange),
        &fixture.observerContext, [&fixture](const QVariantMap &) { ++fixture.notifications; });
    sqlite3_open(fixture.store->databasePath().toUtf8().constData(), &fixture.bare);
    sqlite3_busy_timeout(fixture.bare, 5000);
    // Full tables: every insert below is followed by a trim that deletes one row.
    exec(fixture.bare,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
        "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
        "SELECT '2025-01-01T00:00:00Z', 'local', 'Kate', 'raw text', 'Polished text.' FROM n;");
    exec(fixture.bare,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
        "INSERT INTO insights_events (created_at, word_count) SELECT '2025-01-01T00:00:00Z', 9 FROM n;");
    // Warm both connections' caches and the files before the first measurement.
    for (int i = 0; i < 200; ++i) {
        fixture.store->insertHistory(QStringLiteral("local"), QStringLiteral("Kate"), kRaw, kPolished);
        fixture.store->insertInsightsEvent(1, 1, 1, {}, QString(), QString(), QString(), QString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    setUp(fixture);
    g_fixture = &fixture;

    murmela::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nstore call / bare statements:\n");
    printRatio(reporter, "insertHistory (insert, trim at 500, notify)", "storeInsertHistory", "bareInsertHistory");
    printRatio(reporter, "insertInsightsEvent (insert, trim at 5,000)", "storeInsertInsight", "bareInsertInsight");

    g_fixture = nullptr;
    sqlite3_close_v2(fixture.bare);
    fixture.store.reset();
    benchmark::Shutdown();
    return 0;
}
