#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <QtTest>

#include "base/UserDefaults.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/MurmelaSQLiteMigrations.h"
#include "storage/SQLiteConnection.h"
#include "support/TempHome.h"
#include "StorageTestSupport.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::Literals::StringLiterals;
using test::RawDb;
using test::readFile;
using test::readLog;
using test::writeFile;

namespace {

QString backupMarker()
{
    return UserDefaults::shared().stringValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey));
}

} // namespace

class TestSQLiteGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { MurmelaSQLiteGate::markQueue(); }

    void nestedSyncRunsInlineAndErrorsPassThrough()
    {
        MurmelaSQLiteGate::markQueue(); // repeating the mark changes nothing
        QVERIFY(MurmelaSQLiteGate::isMarked());
        QVERIFY(!MurmelaSQLiteGate::isCurrent());
        const auto outer = MurmelaSQLiteGate::sync([] {
            const auto gateThread = std::this_thread::get_id();
            const auto innerThread = MurmelaSQLiteGate::sync([] { return std::this_thread::get_id(); });
            return std::pair(gateThread == innerThread, MurmelaSQLiteGate::isCurrent());
        });
        QVERIFY(outer.first);
        QVERIFY(outer.second);

        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, MurmelaSQLiteGate::sync([]() -> int { throw std::runtime_error("boom"); }));
        QCOMPARE(MurmelaSQLiteGate::sync([] { return 7; }), 7);
    }

    void bodiesOfManyThreadsNeverOverlap()
    {
        std::atomic<int> inside {0};
        std::atomic<int> overlaps {0};
        int counter = 0; // only touched on the gate
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    MurmelaSQLiteGate::sync([&] {
                        if (inside.fetch_add(1) != 0)
                            ++overlaps;
                        ++counter;
                        inside.fetch_sub(1);
                    });
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(overlaps.load(), 0);
        QCOMPARE(counter, 1600);
    }

    // A thread that lets the gate go and takes it again at once, as a build's loop of steps does,
    // lets a waiting thread in at its next turn: the waiter's ticket comes before its retake.
    void aWaiterGoesBeforeAThreadThatRetakesTheGate()
    {
        for (int round = 0; round < 20; ++round) {
            std::atomic<bool> waiterIn {false};
            std::atomic<qint64> seenAt {-1};
            qint64 steps = 0; // only touched on the gate
            qint64 stepsAtEntry = -1;
            std::thread looper([&] {
                for (qint64 i = 0; i < 50'000'000 && !waiterIn.load(); ++i) {
                    MurmelaSQLiteGate::sync([&] {
                        ++steps;
                        if (seenAt.load() < 0 && MurmelaSQLiteGate::isAwaited())
                            seenAt.store(steps);
                    });
                }
            });
            std::thread waiter([&] {
                MurmelaSQLiteGate::sync([&] { stepsAtEntry = steps; });
                waiterIn.store(true);
            });
            waiter.join();
            looper.join();
            // Seen waiting in a step, the waiter is in before the next one; a waiter that took
            // its ticket between two steps is in without being seen.
            if (seenAt.load() >= 0)
                QCOMPARE(stepsAtEntry, seenAt.load());
        }
    }

    void awaitSyncRunsOnTheGateAndResumesTheCaller()
    {
        const auto callerThread = QThread::currentThread();
        auto task = [&]() -> QCoro::Task<std::pair<bool, bool>> {
            const bool onGate = co_await MurmelaSQLiteGate::awaitSync([] { return MurmelaSQLiteGate::isCurrent(); });
            co_await MurmelaSQLiteGate::awaitSync([] {});
            co_return std::pair(onGate, QThread::currentThread() == callerThread);
        };
        const auto [onGate, resumedOnCaller] = test::runTask(task());
        QVERIFY(onGate);
        QVERIFY(resumedOnCaller);
    }

    void isHealthyTellsSoundFromBroken_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("healthy");
        // What an open's look at the header and schema finds.
        QTest::addColumn<bool>("probed");
        QTest::newRow("sound") << QByteArray("sound") << true << true;
        QTest::newRow("not a database") << QByteArray("text") << false << false;
        QTest::newRow("damaged page") << QByteArray("damaged") << false << true;
    }

    void isHealthyTellsSoundFromBroken()
    {
        QFETCH(QByteArray, kind);
        QFETCH(bool, healthy);
        QFETCH(bool, probed);
        test::TempHome home;
        const QString path = home.filePath(QStringLiteral("db.sqlite"));
        if (kind == "text") {
            QVERIFY(writeFile(path, QByteArray("this is not a database, just some text").repeated(200)));
        } else {
            RawDb db(path);
            QVERIFY(db.exec("PRAGMA page_size=1024; CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT);"
                            "CREATE INDEX t_body ON t(body);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300)"
                            " INSERT INTO t (body) SELECT hex(randomblob(40)) FROM n;"));
        }
        if (kind == "damaged") {
            QByteArray bytes = readFile(path);
            // Scribble over the index's pages, well after the header and the schema page.
            for (qsizetype i = 8 * 1024; i < bytes.size(); i += 7)
                bytes[i] = char(0x5a);
            QVERIFY(writeFile(path, bytes));
        }
        RawDb db(path, SQLITE_OPEN_READONLY);
        QCOMPARE(MurmelaSQLiteMigrations::isHealthy(db.db), healthy);
        QVERIFY(!MurmelaSQLiteMigrations::isHealthy(nullptr));
        QCOMPARE(MurmelaSQLiteMigrations::probe(db.db) == MurmelaSQLiteMigrations::Health::healthy, probed);
    }

    void backupWithoutADatabaseDoesNothing()
    {
        test::TempHome home;
        MurmelaSQLiteBackup::backupIfNeeded(home.filePath(QStringLiteral(".murmela")), QStringLiteral("1.0"));
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath()));
        QVERIFY(backupMarker().isEmpty());
        QVERIFY(!readLog().contains(QStringLiteral("SQLite backup")));
    }

    // The copy holds what only the write-ahead log has, replaces the old backup once per version.
    void backupIsASnapshotTakenOncePerVersion()
    {
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(MurmelaSQLiteBackup::backupPath(), "old backup"));
        RawDb live(MurmelaSQLiteBackup::databasePath());
        QVERIFY(live.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                          "CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
        QVERIFY(QFileInfo(MurmelaSQLiteBackup::databasePath() + QStringLiteral("-wal")).size() > 0);

        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("2.0"));
        QCOMPARE(backupMarker(), QStringLiteral("2.0"));
        {
            RawDb copy(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY);
            QCOMPARE(copy.scalar("SELECT count(*) FROM t"), 3);
        }
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath() + QStringLiteral(".tmp")));

        QVERIFY(live.exec("INSERT INTO t VALUES (4);"));
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("2.0"));
        {
            RawDb copy(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY);
            QCOMPARE(copy.scalar("SELECT count(*) FROM t"), 3);
        }
        QCOMPARE(readLog().count(QStringLiteral("SQLite backup → murmela.sqlite.bak (app v2.0)")), 1);

        // No version given: "0", kept as such.
        MurmelaSQLiteBackup::backupIfNeeded(folder, QString());
        QCOMPARE(backupMarker(), QStringLiteral("0"));
    }

    void startRenewsOnlyANewVersionsBackup()
    {
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        QVERIFY(QDir().mkpath(folder));
        RawDb live(MurmelaSQLiteBackup::databasePath());
        QVERIFY(live.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);"));
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("2.0"));
        const auto age = [] {
            QFile backup(MurmelaSQLiteBackup::backupPath());
            QVERIFY(backup.open(QIODevice::ReadWrite));
            QVERIFY(backup.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        };
        age();
        const auto made = [] { return readLog().count(QStringLiteral("SQLite backup → murmela.sqlite.bak")); };
        // The start's call: the same version's day-old copy waits for the renewal.
        MurmelaSQLiteBackup::backupIfNeeded(
            folder, QStringLiteral("2.0"), MurmelaSQLiteBackup::Renewal::newVersionOnly);
        QCOMPARE(made(), 1);
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("2.0"));
        QCOMPARE(made(), 2);
        // A new version's first start copies the file at once; the copy becomes the backup once
        // its check finds it sound.
        MurmelaSQLiteBackup::backupIfNeeded(
            folder, QStringLiteral("3.0"), MurmelaSQLiteBackup::Renewal::newVersionOnly);
        QCOMPARE(made(), 2);
        QVERIFY(QFile::exists(MurmelaSQLiteBackup::uncheckedPath()));
        QCOMPARE(backupMarker(), QStringLiteral("3.0"));
        // Left unchecked by a quit, that copy from before the migration is checked by the renewal
        // first and kept: the renewal does not overwrite it with a copy of the migrated file.
        QVERIFY(live.exec("INSERT INTO t VALUES (2);"));
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("3.0"));
        QCOMPARE(made(), 3);
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::uncheckedPath()));
        QCOMPARE(RawDb(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY).scalar("SELECT count(*) FROM t"), 1);
        QCOMPARE(MurmelaSQLiteBackup::checkUncheckedCopy(), MurmelaSQLiteBackup::Check::nothingPending);
    }

    void theStartsCopyReplacesTheBackupOnlyOnceFoundSound_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("kernelError"); // 0: the kernel copies
        QTest::addColumn<bool>("partWay"); // the kernel copy fails after writing some of it
        QTest::newRow("sound") << "sound"_ba << 0 << false;
        QTest::newRow("sound, across filesystems") << "sound"_ba << EXDEV << false;
        QTest::newRow("sound, no kernel copy") << "sound"_ba << ENOSYS << false;
        QTest::newRow("sound, the kernel copy fails part way") << "sound"_ba << EIO << true;
        QTest::newRow("damaged page") << "damaged"_ba << 0 << false;
        QTest::newRow("damaged page, through SQLite") << "damaged"_ba << EOPNOTSUPP << false;
    }

    void theStartsCopyReplacesTheBackupOnlyOnceFoundSound()
    {
        QFETCH(QByteArray, source);
        QFETCH(int, kernelError);
        QFETCH(bool, partWay);
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        QVERIFY(QDir().mkpath(folder));
        const QString database = MurmelaSQLiteBackup::databasePath();
        QVERIFY(writeFile(MurmelaSQLiteBackup::backupPath(), "previous good backup"));
        std::optional<RawDb> live;
        live.emplace(database);
        // The last rows only in the log: the copy has them all the same.
        QVERIFY(live->exec("PRAGMA page_size=1024; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); CREATE INDEX t_body ON t(body);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300)"
                           " INSERT INTO t (body) SELECT hex(randomblob(40)) FROM n;"));
        if (source == "damaged") {
            QVERIFY(live->exec("PRAGMA wal_checkpoint(TRUNCATE);"));
            live.reset();
            QByteArray bytes = readFile(database);
            for (qsizetype i = 8 * 1024; i < bytes.size(); i += 7)
                bytes[i] = char(0x5a);
            QVERIFY(writeFile(database, bytes));
        } else {
            QVERIFY(QFileInfo(database + QStringLiteral("-wal")).size() > 0);
        }
        if (kernelError) {
            MurmelaSQLiteBackup::setKernelCopy([kernelError, partWay](int, int to, qint64, const std::atomic_bool &) {
                if (partWay && ::write(to, "half a copy", 11) != 11)
                    return EBADF;
                return kernelError;
            });
        }
        MurmelaSQLiteBackup::backupIfNeeded(folder, u"2.0"_s, MurmelaSQLiteBackup::Renewal::newVersionOnly);
        MurmelaSQLiteBackup::setKernelCopy({});
        const QString unchecked = MurmelaSQLiteBackup::uncheckedPath();
        QVERIFY2(readLog().contains(u", copying through SQLite"_s) == (kernelError != 0), qPrintable(readLog()));
        QVERIFY(QFile::exists(unchecked));
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath() + u".tmp"_s));
        QCOMPARE(QFileInfo(unchecked).permissions(), QFileInfo(database).permissions());
        QCOMPARE(backupMarker(), u"2.0"_s);
        QCOMPARE(readFile(MurmelaSQLiteBackup::backupPath()), "previous good backup"_ba);
        if (source == "sound") {
            RawDb copy(unchecked, SQLITE_OPEN_READONLY);
            QCOMPARE(copy.scalar("SELECT count(*) FROM t"), 300);
        }

        // A quit before the check ends: the copy waits, the backup stays.
        std::atomic_bool quit = true;
        QCOMPARE(MurmelaSQLiteBackup::checkUncheckedCopy({}, &quit), MurmelaSQLiteBackup::Check::interrupted);
        QCOMPARE(readFile(MurmelaSQLiteBackup::backupPath()), "previous good backup"_ba);
        QVERIFY(QFile::exists(unchecked));

        // The next start copies nothing more and checks the waiting copy off its thread.
        live.reset();
        MurmelaSQLiteBackup::backupIfNeeded(folder, u"2.0"_s, MurmelaSQLiteBackup::Renewal::newVersionOnly);
        QCOMPARE(readLog().count(u"SQLite backup copied, waiting for its check (app v2.0)"_s), 1);
        MurmelaSQLiteBackup::checkInBackground();
        MurmelaSQLiteBackup::waitForBackgroundCheck();
        QVERIFY(!QFile::exists(unchecked));
        if (source == "sound") {
            RawDb backup(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY);
            QCOMPARE(backup.scalar("SELECT count(*) FROM t"), 300);
            QVERIFY(readLog().contains(u"SQLite backup → murmela.sqlite.bak (checked)"_s));
        } else {
            QCOMPARE(readFile(MurmelaSQLiteBackup::backupPath()), "previous good backup"_ba);
            QVERIFY(readLog().contains(u"the new copy failed its quick check and was deleted"_s));
        }
        // The backup replaced is freed, not left beside.
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath() + u".old"_s));
        QCOMPARE(MurmelaSQLiteBackup::checkUncheckedCopy(), MurmelaSQLiteBackup::Check::nothingPending);
    }

    void failedBackupKeepsTheOldOneAndRetries_data()
    {
        QTest::addColumn<bool>("blockCopy");
        QTest::newRow("file is not a database") << false;
        QTest::newRow("copy cannot be written") << true;
    }

    void failedBackupKeepsTheOldOneAndRetries()
    {
        QFETCH(bool, blockCopy);
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(MurmelaSQLiteBackup::backupPath(), "previous good backup"));
        if (blockCopy) {
            RawDb(MurmelaSQLiteBackup::databasePath()).exec("CREATE TABLE t (v INTEGER);");
            // A folder where the copy would go: neither SQLite nor the clean-up can use the name.
            QVERIFY(QDir().mkpath(MurmelaSQLiteBackup::backupPath() + QStringLiteral(".tmp/x")));
        } else {
            QVERIFY(writeFile(MurmelaSQLiteBackup::databasePath(), QByteArray("not sqlite ").repeated(500)));
        }
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("3.0"));
        MurmelaSQLiteBackup::backupIfNeeded(folder, QStringLiteral("3.0"));
        QCOMPARE(readFile(MurmelaSQLiteBackup::backupPath()), QByteArray("previous good backup"));
        QVERIFY(backupMarker().isEmpty());
        QCOMPARE(readLog().count(QStringLiteral("SQLite backup skipped: ")), 2);
    }

    // Without its transaction a write would commit statement by statement: when BEGIN fails the
    // body must not run at all, even if the lock that stopped BEGIN lets go meanwhile.
    void transactionThatCannotBeginRunsNoBody()
    {
        test::TempHome home;
        const QString path = home.filePath(QStringLiteral("db.sqlite"));
        RawDb other(path);
        QVERIFY(other.exec("CREATE TABLE t (v INTEGER); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
        SQLiteConnection connection(QStringLiteral("test database"));
        QVERIFY(connection.open(path));
        sqlite3_busy_timeout(connection.handle(), 0);
        bool ran = false;
        const auto body = [&] {
            ran = true;
            other.exec("ROLLBACK;");
            return connection.run("INSERT INTO t VALUES (2);") && connection.run("INSERT INTO t VALUES (3);");
        };
        QVERIFY(!connection.transaction(body));
        QVERIFY(!ran);
        QVERIFY(sqlite3_get_autocommit(connection.handle()));
        QVERIFY(other.exec("ROLLBACK;"));
        QCOMPARE(other.scalar("SELECT count(*) FROM t"), 0);
        QVERIFY(readLog().contains(QStringLiteral("SQLite: test database: exec failed: database is locked")));

        QVERIFY(connection.transaction(body));
        QVERIFY(ran);
        QCOMPARE(other.scalar("SELECT count(*) FROM t"), 2);
    }

    // Each kind of bound value is stored as its own SQLite type and reads back unchanged; a
    // real bound as text would come back rounded to its shortest printed form.
    void bindsKeepTheirType_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");

        QTest::newRow("integer") << "integer"
                                 << "integer";
        QTest::newRow("text") << "text"
                              << "text";
        QTest::newRow("null") << "null"
                              << "null";
        QTest::newRow("real") << "real"
                              << "real";
    }

    void bindsKeepTheirType()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);

        test::TempHome home;
        SQLiteConnection connection(QStringLiteral("test database"));
        QVERIFY(connection.open(home.filePath(QStringLiteral("db.sqlite"))));
        // No column affinity: the stored type is the bound one.
        QVERIFY(connection.exec("CREATE TABLE t (v);"));
        const double real = 0.1 + 0.2;
        const qint64 integer = 9007199254740993;
        const SQLiteBind bind = kind == QLatin1String("integer") ? SQLiteBind(integer)
            : kind == QLatin1String("text")                      ? SQLiteBind(QStringLiteral("0.30000000000000004"))
            : kind == QLatin1String("real")                      ? SQLiteBind(real)
                                                                 : SQLiteBind(std::monostate {});
        QVERIFY(connection.run("INSERT INTO t (v) VALUES (?);", {bind}));
        QCOMPARE(connection.queryText("SELECT typeof(v) FROM t;"), std::optional<QString>(type));
        bool read = false;
        QVERIFY(connection.query("SELECT v FROM t;", {}, [&](const SQLiteRow &row) {
            read = true;
            QCOMPARE(row.isNull(0), kind == QLatin1String("null"));
            if (kind == QLatin1String("real"))
                QCOMPARE(row.real(0), real);
            if (kind == QLatin1String("integer"))
                QCOMPARE(row.int64(0), integer);
        }));
        QVERIFY(read);
    }

    // A column read as bytes in place: NULL stays apart from empty text, a text longer than a page
    // (kept in overflow pages) comes whole, and a second read of the column gives the same bytes.
    void aRowHandsBackEachColumnsBytes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("null");

        QTest::newRow("null") << "NULL" << QByteArray() << true;
        QTest::newRow("empty text") << "''" << QByteArray("") << false;
        QTest::newRow("text") << "'Grüße, 日本'" << QByteArray("Grüße, 日本") << false;
        QTest::newRow("long text") << "printf('%.*c', 10000, 'x')" << QByteArray(10000, 'x') << false;
        QTest::newRow("empty blob") << "x''" << QByteArray("") << false;
        QTest::newRow("blob") << "x'41004243'" << QByteArray("A\0BC", 4) << false;
        QTest::newRow("integer") << "42" << QByteArray("42") << false;
        QTest::newRow("real") << "0.5" << QByteArray("0.5") << false;
    }

    void aRowHandsBackEachColumnsBytes()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        QFETCH(bool, null);

        test::TempHome home;
        SQLiteConnection connection(QStringLiteral("rows database"));
        QVERIFY(connection.open(home.filePath(QStringLiteral("rows.sqlite"))));
        // Read from a stored row, not an expression: its texts lie in the file's pages.
        const QByteArray sql = QStringLiteral("CREATE TABLE t (v); INSERT INTO t (v) VALUES (%1);").arg(value).toUtf8();
        QVERIFY(connection.exec(sql.constData()));
        bool read = false;
        QVERIFY(connection.query("SELECT v FROM t;", {}, [&](const SQLiteRow &row) {
            read = true;
            const QByteArrayView first = row.bytes(0);
            QCOMPARE(first.isNull(), null);
            QCOMPARE(first.toByteArray(), expected);
            QCOMPARE(row.text(0).isNull(), null);
            QCOMPARE(row.text(0), QString::fromUtf8(expected));
            QCOMPARE(row.optionalText(0).has_value(), !null);
            QCOMPARE(row.bytes(0).toByteArray(), expected);
            QCOMPARE(first.toByteArray(), expected);
            QCOMPARE(row.isNull(0), null);
        }));
        QVERIFY(read);
    }

    // Several columns' texts made in one shared block read as each column's text alone, end in a
    // NUL, and outlive the row and each other: a change to one leaves the others as they were.
    void textsSharingABlockReadAsEachAlone_data()
    {
        QTest::addColumn<QString>("values");

        QTest::newRow("plain") << "'0190-id', 'Grüße, 日本 🎉', 'ab12'";
        QTest::newRow("null and empty") << "NULL, '', 'x'";
        QTest::newRow("all null") << "NULL, NULL, NULL";
        QTest::newRow("byte-order marks") << "x'efbbbf41', x'41efbbbf', x'efbbbf'";
        QTest::newRow("invalid and cut bytes") << "x'ff41', x'41e282', x'c0af'";
        QTest::newRow("inner NUL and numbers") << "x'410042', 42, 0.5";
        QTest::newRow("long text") << "'a', printf('%.*c', 10000, 'x'), 'c'";
        // ASCII is widened sixteen bytes at a time: a byte beyond it in the first, a middle and the
        // last sixteen, past the whole ones, and every ASCII byte.
        QTest::newRow("ASCII around sixteen bytes")
            << "printf('%.*c', 15, 'a') || 'é', printf('%.*c', 20, 'b') || x'ff' || printf('%.*c', 20, 'b'), "
               "printf('%.*c', 33, 'c') || 'ü'";
        QTest::newRow("a byte-order mark after ASCII")
            << "printf('%.*c', 20, 'a') || x'efbbbf' || 'b', x'efbbbf' || printf('%.*c', 20, 'a'), 'a' || x'efbbbf'";
        QTest::newRow("ASCII of 15, 16 and 17 bytes")
            << "printf('%.*c', 15, 'a'), printf('%.*c', 16, 'b'), printf('%.*c', 17, 'c')";
        QTest::newRow("every ASCII byte")
            << "x'0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
               "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
               "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f', x'41', x'7f80'";
    }

    void textsSharingABlockReadAsEachAlone()
    {
        QFETCH(QString, values);

        test::TempHome home;
        SQLiteConnection connection(QStringLiteral("rows database"));
        QVERIFY(connection.open(home.filePath(QStringLiteral("rows.sqlite"))));
        const QByteArray sql
            = QStringLiteral("CREATE TABLE t (a, b, c); INSERT INTO t VALUES (%1);").arg(values).toUtf8();
        QVERIFY(connection.exec(sql.constData()));
        std::array<QString, 3> alone, shared;
        QVERIFY(connection.query("SELECT a, b, c FROM t;", {}, [&](const SQLiteRow &row) {
            row.texts({{0, &shared[0]}, {1, &shared[1]}, {2, &shared[2]}});
            for (int c = 0; c < 3; ++c) {
                // Qt's own decoding is what every reading of a text gives.
                alone[c] = row.bytes(c).isNull() ? QString() : QString::fromUtf8(row.bytes(c));
                QCOMPARE(row.text(c), alone[c]);
                QCOMPARE(row.text(c).isNull(), alone[c].isNull());
            }
            // More columns than one block takes read each alone.
            std::array<QString, 9> many;
            row.texts({{0, &many[0]}, {1, &many[1]}, {2, &many[2]}, {0, &many[3]}, {1, &many[4]}, {2, &many[5]},
                {0, &many[6]}, {1, &many[7]}, {2, &many[8]}});
            for (int i = 0; i < 9; ++i)
                QCOMPARE(many[i], alone[i % 3]);
        }));
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(shared[c], alone[c]);
            QCOMPARE(shared[c].isNull(), alone[c].isNull());
            if (!shared[c].isNull())
                QCOMPARE(shared[c].utf16()[shared[c].size()], u'\0');
        }
        const QString longer = QStringLiteral("longer than the block's next text");
        QString first = shared[0];
        shared[1].append(longer);
        QCOMPARE(shared[1], alone[1] + longer);
        QCOMPARE(shared[0], alone[0]);
        QCOMPARE(shared[2], alone[2]);
        const QString last = shared[2];
        shared = {};
        QCOMPARE(last, alone[2]);
        // Alone in the block, the first text may grow over the space the others held.
        first.append(longer);
        QCOMPARE(first, alone[0] + longer);
        QCOMPARE(last, alone[2]);
    }

    // The restore path of the resilience guard: close every store, swap the file, reopen.
    void connectionsCloseAndReopenAroundAFileSwap()
    {
        test::TempHome home;
        LocalDatabase db;
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("one"));
        const QString path = MurmelaSQLiteBackup::databasePath();
        const QString spare = home.filePath(QStringLiteral("spare.sqlite"));
        // Closed, the write-ahead log is folded into the file, which then copies whole.
        QVERIFY(MurmelaSQLiteGate::withConnectionsClosed([&] { return QFile::copy(path, spare); }));
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("two"));
        QCOMPARE(db.recentHistory(10).size(), 2);

        const bool swapped = MurmelaSQLiteGate::withConnectionsClosed([&] {
            for (const char *companion : {"-journal", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(companion));
            return QFile::remove(path) && QFile::copy(spare, path);
        });
        QVERIFY(swapped);
        QVERIFY(db.isAvailable());
        const auto rows = db.recentHistory(10);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().polishedText, QStringLiteral("one"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSQLiteGate)
#include "tst_sqlitegate.moc"
