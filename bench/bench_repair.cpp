// The repair of a damaged murmela.sqlite met while the stores run, on a store of about 100 MB:
// how long it takes in all, and the longest the main thread is held meanwhile (a timer on it
// ticks every 2 ms; the longest gap between two ticks), against the same repair made on the main
// thread at once (repairNow(), as the start makes it). A plain program that prints its figures:
// build/bench/bench_repair [notes, default 85000]
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "base/Paths.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"
#include "support/TempHome.h"

namespace {

using Guard = murmela::MurmelaResilienceGuard;

bool exec(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const bool done = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// A store of `notes` notes of about 1 KB and three dictations, backed up, then 50 notes more,
// its history's page overwritten while the stores run; answers when the repair was asked for.
bool damagedWhileRunning(const QString &path, int notes)
{
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    {
        murmela::LocalDatabase db(folder);
        for (int i = 0; i < 3; ++i)
            db.insertHistory(
                QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("x"));
    }
    const QByteArray fill = "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                            "INSERT INTO notes SELECT i, 'note ' || i, hex(randomblob(500)), '2026-06-01' FROM n;";
    if (!exec(path, "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT, updated_at TEXT);")
        || !exec(path, QString::fromLatin1(fill).arg(1).arg(notes).toLatin1())
        || !exec(path, QStringLiteral("VACUUM INTO '%1.bak';").arg(path).toUtf8())
        || !exec(path, QString::fromLatin1(fill).arg(notes + 1).arg(notes + 50).toLatin1()))
        return false;
    Guard::resetForTesting();
    murmela::MurmelaSQLiteGate::markQueue();
    Guard::setStoreControl({
        [path](bool stopped) { murmela::SQLiteConnection::stopWriters(path, stopped); },
        [](const std::function<bool()> &repair) { return murmela::MurmelaSQLiteGate::withConnectionsClosed(repair); },
        [] { murmela::MurmelaSQLiteGate::sync([] {}); },
    });
    Guard::bootstrap();
    murmela::LocalDatabase::replaceShared(nullptr);
    murmela::LocalDatabase &db = murmela::LocalDatabase::shared();
    db.recentHistory(1);
    murmela::MurmelaSQLiteGate::withConnectionsClosed([&path] {
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_stmt *root = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name = 'history';", -1, &root, nullptr);
        const qint64 page = sqlite3_step(root) == SQLITE_ROW ? sqlite3_column_int64(root, 0) : 0;
        sqlite3_finalize(root);
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QFile file(path);
        if (page < 2 || !file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * 4096))
            return false;
        file.write(QByteArray(4096, '\x5a'));
        return true;
    });
    db.recentHistory(10);
    return Guard::repairRequested();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int notes = argc > 1 ? std::max(1000, atoi(argv[1])) : 85000;
    for (const bool inBackground : {true, false}) {
        murmela::test::TempHome home;
        const QString path = murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite");
        if (!damagedWhileRunning(path, notes)) {
            std::fprintf(stderr, "the damage was not met\n");
            return 1;
        }
        const double megabytes = double(QFileInfo(path).size()) / 1e6;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        if (!inBackground) {
            // What the queued repair did before: the whole of it in one turn of the main thread.
            Guard::repairNow();
            longest = std::max(longest, clock.elapsed() - last);
        }
        while (Guard::repairRequested() || Guard::repairRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 total = clock.elapsed();
        // Repaired: the dictations read from the backup, every note from the damaged file.
        const qsizetype dictations = murmela::LocalDatabase::shared().recentHistory(10).size();
        std::printf("%s: %.0f MB, %d notes: repair %lld ms in all, longest main-thread stretch %lld ms "
                    "(%lld dictations read after it)\n",
            inBackground ? "in the background" : "on the main thread", megabytes, notes + 50, total, longest,
            qint64(dictations));
        murmela::LocalDatabase::replaceShared(nullptr);
        Guard::resetForTesting();
    }
    return 0;
}
