/*
 * Drives the local store against a real SQLite file in a temporary home and checks the results
 * from two sides: through the store's own calls, and through a raw connection that reads or alters
 * the same file behind its back. Raw writes set up states the store's calls would not produce,
 * such as old layouts, gaps in the ids or refusing triggers; the store is then opened or called,
 * and the file, the posts and the log are compared. The temporary home must exist before the
 * database path is asked for or a store is opened. Table-driven tests take their rows from the
 * function of the same name ending in _data.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <semaphore>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include "base/Dates.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/SQLiteConnection.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "StorageTestSupport.h"

namespace murmela {
// The test seam of the store.
struct LocalDatabaseTestAccess
{
    // Hands out the hook by reference, so a test assigns its callable straight into the store. The
    // callable runs in the middle of a replace, on the thread that called it, so whatever it
    // captures must outlive that call.
    static std::function<void()> &afterFirstReplacedRule(LocalDatabase &db) { return db.m_afterFirstReplacedRule; }
};
} // namespace murmela

using namespace murmela;
using test::RawDb;
using test::readFile;
using test::readLog;
using namespace Qt::StringLiterals;

namespace {

// Counts the posts of one notification name.
struct PostCounter : QObject
{
    // Counting starts at construction: a test that builds the counter after its setup does not see
    // the posts of that setup. The count is atomic, so a post from another thread could be counted
    // as well.
    explicit PostCounter(const char *name)
    {
        NotificationCenter::shared().observe(QLatin1String(name), this, [this](const QVariantMap &) { ++count; });
    }
    std::atomic<int> count {0};
};

QString dbPath()
{
    return MurmelaSQLiteBackup::databasePath();
}

// `count` history rows with cloud ids "c<n>" (uploaded) written straight to the file.
void fillHistory(int count, bool uploaded = true)
{
    // The numbering comes from the recursive query, not from the table, so "c<n>" sits on row id n
    // only when the table has never held a row. These inserts bypass the store: they post nothing
    // and trim nothing, which lets a test exceed the cap of 500. A count of 0 would still insert
    // one row, as the query starts with 1 before it tests the limit.
    RawDb raw(dbPath());
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY(
        raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                                "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text, cloud_id) "
                                "SELECT '2025-01-01T00:00:00Z', 'local', 'App', 'raw', 'text ' || i, %2 FROM n;")
                     .arg(count)
                     .arg(uploaded ? QStringLiteral("'c' || i") : QStringLiteral("NULL"))));
}

QList<qint64> historyIds(LocalDatabase &db)
{
    // The limit of 1000 lies above the 500 rows the store keeps, so the list is complete. The
    // order is the store's own, newest first, and the callers rely on front() and back() being the
    // highest and lowest id.
    QList<qint64> ids;
    for (const HistoryEntry &entry : db.recentHistory(1000))
        ids.append(entry.id);
    return ids;
}

SyncService::RemoteHistoryItem remote(
    const QString &id, const QString &createdAt = QStringLiteral("2025-02-01T08:00:00Z"))
{
    // Filled by position, so the order must follow the fields of RemoteHistoryItem. An empty
    // createdAt is a case of its own: the merge is expected to store the current time for it.
    return {id, createdAt, QStringLiteral("cloud"), QStringLiteral("Mail"), QStringLiteral("raw"),
        QStringLiteral("merged")};
}

// Replaces the dictionary or the snippets with `count` rules "<prefix><n>".
bool replaceRules(LocalDatabase &db, bool snippets, const QString &prefix, int count)
{
    // Both lists are built and one is used, which keeps the two kinds of rules identical. With
    // prefix "new" and count 3 the keys are new1, new2, new3 and the values NEW1, NEW2, NEW3; the
    // refusing triggers further down name 'new2' and so depend on this pattern.
    QList<DictionaryEntry> words;
    QList<SnippetEntry> triggers;
    for (int i = 1; i <= count; ++i) {
        const QString key = prefix + QString::number(i);
        words.append({0, key, key.toUpper(), {}});
        triggers.append({0, key, key.toUpper(), {}});
    }
    return snippets ? db.replaceSnippets(triggers) : db.replaceDictionary(words);
}

// One of the writes of failedWritesLeaveTheFileAsItWas; its result where the call gives one.
std::optional<bool> runWrite(LocalDatabase &db, const QString &write)
{
    // The names are those of the "write" column in the data function. The last branch has no test
    // of its name, so "cursor" and any misspelt name both end in setSyncVersion. The two calls
    // without a result give nullopt, and the caller then judges by the file alone.
    if (write == QStringLiteral("dictionary") || write == QStringLiteral("snippets"))
        return replaceRules(db, write == QStringLiteral("snippets"), QStringLiteral("new"), 3);
    if (write == QStringLiteral("history"))
        return db.mergeCloudHistory(
            {remote(QStringLiteral("r1")), remote(QStringLiteral("r2")), remote(QStringLiteral("r3"))});
    if (write == QStringLiteral("owner"))
        db.claimInsightsOwner(QStringLiteral("c@example.com"));
    else
        db.setSyncVersion(7);
    return std::nullopt;
}

// Every row of the store's tables.
QStringList fileContents(RawDb &raw)
{
    // Sorting by the first column makes two snapshots comparable whatever order SQLite visits the
    // rows in, and the table name in front keeps equal rows of different tables apart. Triggers
    // are not part of the snapshot, so creating or dropping one does not count as a change.
    QStringList rows;
    for (const char *table : {"dictionary", "snippets", "history", "insights_events", "sync_meta"}) {
        for (const QString &row : raw.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))))
            rows.append(QLatin1String(table) + QLatin1Char(':') + row);
    }
    return rows;
}

// Blocks of ids, first and last.
using IdRanges = QList<QPair<int, int>>;

bool isRecent(const QDateTime &date)
{
    // The absolute value allows for a stored time slightly ahead of the clock as well as behind
    // it. A minute leaves room for a slow run and is still far from the fixed 2025 dates the tests
    // write.
    return qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60;
}

// Makes this thread, on which the store's statements run, work on files as `uid` for the
// lifetime of the object (0: unchanged), so that file permissions bind even for root.
struct FileUser
{
    // setfsuid acts on the calling thread alone, so other threads keep their rights. When the file
    // system uid leaves 0, Linux also takes away the capabilities with which root ignores
    // permission bits, and that is what makes a read-only file read-only here.
    explicit FileUser(uid_t uid)
        : active(uid != 0)
    {
        if (active)
            setfsuid(uid);
    }
    // Goes back to 0 and not to a remembered uid, so a non-zero uid may be passed only when the
    // process runs as root. The caller checks geteuid() for that.
    ~FileUser()
    {
        if (active)
            setfsuid(0);
    }
    bool active;
};

} // namespace

// Qt Test runs the private slots one after another, and each test makes its own home. The home is
// declared before the store so that it is destroyed after it: the database is closed while its
// folder still exists.
class TestLocalDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesTheSchemaAndASecondStartKeepsIt()
    {
        test::TempHome home;
        // The home starts without the folder, so the store has to create it as well as the file.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".murmela"))));
        {
            // The inner block closes the store, so the raw connection afterwards sees what a
            // finished first start left on disk.
            LocalDatabase db;
            QVERIFY(db.isAvailable());
        }
        QVERIFY(QFileInfo(dbPath()).isFile());
        RawDb raw(dbPath());
        // The name filter drops SQLite's internal objects, such as the sequence table that comes
        // with AUTOINCREMENT. The list is exact: a new table or index in the schema has to be
        // added here, in sorted order.
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','index') "
                                           "AND name NOT LIKE 'sqlite_%' ORDER BY name")),
            QStringList(
                {QStringLiteral("dictionary"), QStringLiteral("history"), QStringLiteral("idx_history_cloud_id"),
                    QStringLiteral("idx_insights_created"), QStringLiteral("insights_events"),
                    QStringLiteral("schema_migrations"), QStringLiteral("snippets"), QStringLiteral("sync_meta")}));
        // Index 6 is the seventh column, after id, created_at, engine, app_name, raw_text and
        // polished_text. The position matters because cloud_id is appended to older files, and new
        // and upgraded files should have the same column order. value() gives an empty string for
        // a missing column, so the comparison fails instead of reading out of range.
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('history')")).value(6),
            QStringLiteral("cloud_id"));
        QCOMPARE(
            raw.column(QStringLiteral("SELECT version FROM schema_migrations")), QStringList {QStringLiteral("1")});

        // The backdated time serves as a marker. If the second start ran the migration again and
        // recorded it anew, the date of 2020 would be gone.
        QVERIFY(raw.exec(QStringLiteral("UPDATE schema_migrations SET applied_at = '2020-01-01T00:00:00Z';")));
        LocalDatabase again;
        QVERIFY(again.isAvailable());
        QCOMPARE(raw.column(QStringLiteral("SELECT applied_at FROM schema_migrations")),
            QStringList {QStringLiteral("2020-01-01T00:00:00Z")});
    }

    void addsTheCloudIdColumnToAnOlderFile()
    {
        test::TempHome home;
        // SQLite creates a missing file but not a missing folder, so the folder has to be there
        // before the raw connection opens.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".murmela"))));
        {
            RawDb raw(dbPath());
            // The history table without cloud_id and without the other tables, holding one row.
            // Opening the store on it has to add what is missing and keep the row.
            QVERIFY(raw.exec(QStringLiteral(
                "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at TEXT NOT NULL, "
                "engine TEXT NOT NULL, app_name TEXT NOT NULL, raw_text TEXT NOT NULL, polished_text TEXT NOT NULL);"
                "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
                "VALUES ('2025-01-15T10:20:30Z', 'local', 'Notes', 'raw', 'old row');")));
        }
        LocalDatabase db;
        const auto rows = db.recentHistory(10);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().polishedText, QStringLiteral("old row"));
        QCOMPARE(rows.front().createdAt, QDateTime(QDate(2025, 1, 15), QTime(10, 20, 30), Qt::UTC));
        // The added column is null for a row that was there before, and such a row counts as not
        // uploaded, so the next check finds it among the unsynced ones.
        QVERIFY(!rows.front().cloudId);
        QCOMPARE(db.unsyncedHistory(10).size(), 1);
    }

    // Bad files: the store answers empty and false, logs one line and leaves the bytes alone.
    void unusableFilesAreLeftAlone_data()
    {
        // Each kind breaks the file in a different way and is built by the matching branch of the
        // test. "readonly" differs from the rest in that the rows can still be read.
        QTest::addColumn<QString>("kind");
        QTest::newRow("not sqlite") << QStringLiteral("text");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("read-only") << QStringLiteral("readonly");
        QTest::newRow("folder is a file") << QStringLiteral("folder");
    }

    void unusableFilesAreLeftAlone()
    {
        QFETCH(QString, kind);
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        // A plain file takes the place of the folder, so nothing can be created or opened below
        // that path.
        if (kind == QStringLiteral("folder")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QStringLiteral("text")) {
            QVERIFY(QDir().mkpath(folder));
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 28 bytes repeated 300 times make 8400, far more than SQLite's header of 100 bytes,
            // so the file is rejected for its content and not for being short.
            file.write(QByteArray("plain notes, not a database\n").repeated(300));
        } else {
            {
                // Opening and closing a store creates the schema that fillHistory needs.
                LocalDatabase db;
            }
            fillHistory(400);
            // Turns each raw text into 400 random hex digits, about 160 kB over the 400 rows. The
            // file then spans many pages, and cutting it in half takes away pages that the rest
            // still refers to.
            RawDb(dbPath()).exec(QStringLiteral("UPDATE history SET raw_text = hex(randomblob(200));"));
            if (kind == QStringLiteral("truncated"))
                QVERIFY(QFile::resize(dbPath(), QFileInfo(dbPath()).size() / 2));
        }
        // Root may write to a file whatever its permission bits say, so as root the test has to
        // change the file user too. Any other user is bound by the bits already.
        const bool dropPrivileges = kind == QStringLiteral("readonly") && geteuid() == 0;
        if (kind == QStringLiteral("readonly")) {
            QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            // The folders stay open for reading and passing through, because the changed user must
            // still reach the file. They are writable for their owner only, so that user cannot
            // create files beside the database.
            for (const QString &dir : {home.path(), folder})
                QFile::setPermissions(dir,
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                        | QFile::ReadOther | QFile::ExeOther);
        }
        // Constructed in place: a temporary FileUser copied into the optional would set the uid
        // back to 0 in its destructor. The optional also allows the switch to end before the test
        // does.
        std::optional<FileUser> unprivileged(std::in_place, dropPrivileges ? 65534 : 0);
        // Taken before the store opens the file, so a change made by the opening itself would show
        // in the later comparison.
        const QByteArray before = readFile(dbPath());
        PostCounter posts(LocalDatabase::kHistoryDidChange);
        {
            LocalDatabase db;
            QVERIFY(!db.isAvailable());
            db.insertHistory(
                QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("new"));
            // A write that stored nothing must not announce a change, or listeners would reload
            // for no reason.
            QCOMPARE(posts.count.load(), 0);
            QVERIFY(!db.addDictionary(QStringLiteral("word"), QStringLiteral("Word")));
            QVERIFY(!db.addSnippet(QStringLiteral("sig"), QStringLiteral("Regards")));
            QVERIFY(!db.deleteHistory(1));
            QVERIFY(!db.markHistorySynced(1, QStringLiteral("hist_mac_1")));
            QVERIFY(!db.replaceDictionary({}));
            QVERIFY(!db.mergeCloudHistory({remote(QStringLiteral("r1"))}));
            // The calls without a result have nothing to compare; they only have to return
            // normally. Their effect is covered by the comparison of the bytes after the store has
            // closed.
            db.insertInsightsEvent(1000, 3, 3, {}, QStringLiteral("b"), QStringLiteral("App"),
                QStringLiteral("other_tasks"), QStringLiteral("local"));
            db.setSyncVersion(4);
            db.clearInsights();
            db.applyRetentionPolicy(7);
            // For the truncated file no read is compared, since half of a database may still yield
            // some rows. For the other two kinds the answers are empty lists and version 0.
            if (kind == QStringLiteral("readonly")) {
                QCOMPARE(db.recentHistory(1000).size(), 400); // still readable
            } else if (kind != QStringLiteral("truncated")) {
                QVERIFY(db.recentHistory(10).isEmpty());
                QVERIFY(db.dictionaryEntries().isEmpty());
                QVERIFY(db.insightsEvents(10).isEmpty());
                QCOMPARE(db.syncVersion(), 0);
            }
        }
        // The log is private to the user who runs the tests.
        unprivileged.reset();
        QCOMPARE(readFile(dbPath()), before);
        // Exactly one line, although about a dozen calls failed above: the store reports the state
        // of the file, not each call that meets it.
        QCOMPARE(readLog().count(QStringLiteral("SQLite: dictation database")), 1);
    }

    void historyKeepsTheNewest500AndAnnouncesEachWrite()
    {
        test::TempHome home;
        LocalDatabase db;
        PostCounter posts(LocalDatabase::kHistoryDidChange);
        // An empty polished text is not stored and uses up no id, which is why the rows added next
        // begin at id 1.
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QString());
        QCOMPARE(posts.count.load(), 0);
        QVERIFY(db.recentHistory(10).isEmpty());

        fillHistory(499);
        // A single space is stored, unlike the empty text. With 499 rows in place this one gets id
        // 500 and the next 501; the second insert makes 501 rows, so the oldest is trimmed and ids
        // 2 to 501 remain. For the voice samples further down, a request for 2 looks at rows 501
        // and 500 and drops the blank one; it does not go on to row 499 to fill the number.
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral(" "));
        db.insertHistory(
            QStringLiteral("cloud"), QStringLiteral("Mail"), QStringLiteral("hello raw"), QStringLiteral("Hello."));
        // Two posts for two stored rows: neither the empty text nor the raw inserts of fillHistory
        // announced anything.
        QCOMPARE(posts.count.load(), 2);
        const auto ids = historyIds(db);
        QCOMPARE(ids.size(), 500);
        QCOMPARE(ids.front(), 501);
        QCOMPARE(ids.back(), 2);

        const HistoryEntry newest = db.recentHistory(1).front();
        QCOMPARE(newest.engine, QStringLiteral("cloud"));
        QCOMPARE(newest.appName, QStringLiteral("Mail"));
        QCOMPARE(newest.rawText, QStringLiteral("hello raw"));
        QCOMPARE(newest.polishedText, QStringLiteral("Hello."));
        QVERIFY(!newest.cloudId);
        QVERIFY(isRecent(newest.createdAt));
        // The blank row counts as written but gives no voice sample.
        QCOMPARE(db.polishedSamplesForVoice(2), QStringList {QStringLiteral("Hello.")});

        // After the newest row is deleted the one before it moves to the front, so the list
        // follows the delete at once.
        QVERIFY(db.deleteHistory(501));
        QCOMPARE(db.recentHistory(1).front().id, 500);
    }

    // The trims keep the newest rows by count: ids have gaps (the user's deletes, merges, older
    // trims), and none of them counts as a kept row.
    void trimsKeepTheNewestRowsByCount_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<IdRanges>("idRanges"); // rows put in first, by id
        QTest::addColumn<int>("deletedAbove"); // then the user deletes the rows above this id; 0: none
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lowestId");

        // Rows 1 to 400 remain and the dictation gets id 501, since AUTOINCREMENT does not reuse
        // ids. That makes 401 rows, below the cap, so row 1 stays. A trim that reckoned 501 minus
        // 500 would delete it.
        QTest::newRow("dictation after the 100 newest were deleted")
            << u"history"_s << IdRanges {{1, 500}} << 400 << u"insert"_s << 401 << 1;
        // 600 and 400 rows plus the new one with id 2401 make 1001. The newest 500 are that row,
        // the 400 from 2001 on and 99 of the first block, 502 to 600.
        QTest::newRow("dictation over a gap of ids")
            << u"history"_s << IdRanges {{1, 600}, {2001, 2400}} << 0 << u"insert"_s << 500 << 502;
        // The same blocks without a new row: 400 from the second block and 100 from the first, 501
        // to 600, so the lowest id is one less than above.
        QTest::newRow("retention pass over a gap of ids")
            << u"history"_s << IdRanges {{1, 600}, {2001, 2400}} << 0 << u"retention"_s << 500 << 501;
        // Only 20 rows, although the ids span more than 9000. Nothing may go.
        QTest::newRow("retention pass below the cap, ids far apart")
            << u"history"_s << IdRanges {{1, 10}, {9001, 9010}} << 0 << u"retention"_s << 20 << 1;
        // 4000 and 999 rows plus the new one reach the cap of 5000 for events exactly, so row 1
        // stays although the newest id is 11000.
        QTest::newRow("insight event over a gap of ids")
            << u"insights_events"_s << IdRanges {{1, 4000}, {10001, 10999}} << 0 << u"insert"_s << 5000 << 1;
    }

    void trimsKeepTheNewestRowsByCount()
    {
        QFETCH(QString, table);
        QFETCH(IdRanges, idRanges);
        QFETCH(int, deletedAbove);
        QFETCH(QString, write);
        QFETCH(int, rows);
        QFETCH(int, lowestId);
        test::TempHome home;
        LocalDatabase db;
        RawDb raw(dbPath());
        // These pieces fit into the middle of the statement below: they finish the column list
        // opened there, close the bracket and go on with the SELECT. i fills the id column, which
        // is how the gaps are made.
        const QString columns = table == QLatin1String("history")
            ? u"created_at, engine, app_name, raw_text, polished_text) SELECT i, '2025-01-01T00:00:00Z', 'local', "
              u"'App', 'raw', 'text'"_s
            : u"created_at) SELECT i, '2025-01-01T00:00:00Z'"_s;
        for (const auto &[first, last] : idRanges) {
            // The last arg() takes the table and the columns together and replaces both in one
            // pass, so no text put in by the one can be taken for a placeholder of the other.
            QVERIFY(raw.exec(u"WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                             u"INSERT INTO %3 (id, %4 FROM n;"_s.arg(first)
                                 .arg(last)
                                 .arg(table, columns)));
        }
        if (deletedAbove > 0)
            QVERIFY(raw.exec(u"DELETE FROM %1 WHERE id > %2;"_s.arg(table).arg(deletedAbove)));
        // Zero days switches the deletion by age off and leaves the trim by count. With a number
        // of days the rows of January 2025 would go for their age and hide what is tested here.
        if (write == QLatin1String("retention"))
            db.applyRetentionPolicy(0);
        else if (table == QLatin1String("history"))
            db.insertHistory(u"local"_s, u"App"_s, u"raw"_s, u"new"_s);
        else
            db.insertInsightsEvent(1, 1, 1, {}, QString(), QString(), u"other_tasks"_s, u"local"_s);
        QCOMPARE(raw.scalar(u"SELECT count(*) FROM %1"_s.arg(table)), rows);
        QCOMPARE(raw.scalar(u"SELECT min(id) FROM %1"_s.arg(table)), lowestId);
    }

    // Writes go to the write-ahead log; the backup taken while the store is open still has them.
    void writesGoThroughTheLogAndReachTheBackup()
    {
        test::TempHome home;
        LocalDatabase db;
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("kept"));
        // The size is read while the store is open, because SQLite normally writes the log back
        // into the main file and removes it when the last connection closes.
        QVERIFY(QFileInfo(dbPath() + QStringLiteral("-wal")).size() > 0);
        QCOMPARE(RawDb(dbPath()).column(QStringLiteral("PRAGMA journal_mode;")), QStringList {QStringLiteral("wal")});
        MurmelaSQLiteBackup::backupIfNeeded(QFileInfo(dbPath()).path(), QStringLiteral("9.9"));
        // Reads the copy alone. A backup that copied just the main file could miss the row, which
        // may still sit in the log at this moment.
        RawDb copy(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY);
        QCOMPARE(
            copy.column(QStringLiteral("SELECT polished_text FROM history")), QStringList {QStringLiteral("kept")});
    }

    // The start of a new version copies the whole file only when a store is about to change its
    // layout, and then before the change; otherwise it records the version and copies nothing.
    void aNewVersionCopiesTheFileOnlyBeforeItsLayoutChanges_data()
    {
        // Empty means that no layout change is due. The other two rows make one due from each
        // possible side: this store's own migration, and a check registered by someone else who
        // uses the file.
        QTest::addColumn<QString>("pending");
        QTest::newRow("no migration") << QString();
        QTest::newRow("a column of this store") << u"column"_s;
        QTest::newRow("another store of the file") << u"other store"_s;
    }

    void aNewVersionCopiesTheFileOnlyBeforeItsLayoutChanges()
    {
        QFETCH(QString, pending);
        test::TempHome home;
        const QString folder = QFileInfo(dbPath()).path();
        // Gives 1 or 0 for the file at the path. It is used on the live file and on the copy,
        // whose answers differ when the copy was taken before the column was added.
        const auto cloudIdColumns = [](const QString &path) {
            return RawDb(path, SQLITE_OPEN_READONLY)
                .scalar("SELECT count(*) FROM pragma_table_info('history') WHERE name = 'cloud_id'");
        };
        {
            // A first run as version 1.0 leaves a complete layout, a row to look for in the copy,
            // and an earlier version against which 2.0 is new.
            LocalDatabase earlier(folder, u"1.0"_s);
            earlier.insertHistory(u"local"_s, u"App"_s, u"raw"_s, u"kept"_s);
        }
        if (pending == u"column"_s) {
            // The layout of a version before the history took cloud ids.
            QVERIFY(RawDb(dbPath()).exec("DROP INDEX idx_history_cloud_id; ALTER TABLE history DROP COLUMN cloud_id;"));
        }
        const bool otherStoreChanges = pending == u"other store"_s;
        // Registers a second party under a name of its own, whose answer says whether it is about
        // to change the layout. The empty function set later takes it out again, so that it does
        // not affect the tests that follow.
        MurmelaSQLiteBackup::setLayoutCheck(
            u"test store"_s, [otherStoreChanges](SQLiteConnection &) { return otherStoreChanges; });
        // SQLite raises this number with each change of the schema. It is read after the column
        // was dropped and before the new version opens the file, so in the case without a
        // migration an equal number later proves that the start altered nothing.
        const QString schemaBefore = RawDb(dbPath()).column(u"PRAGMA schema_version;"_s).value(0);
        {
            LocalDatabase db(folder, u"2.0"_s);
            QVERIFY(db.isAvailable());
        }
        MurmelaSQLiteBackup::setLayoutCheck(u"test store"_s, {});
        // The version is recorded in all three cases, with or without a copy, and the live file
        // has the column each time.
        QCOMPARE(UserDefaults::shared().stringValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey)), u"2.0"_s);
        QCOMPARE(cloudIdColumns(dbPath()), 1);
        // The copy waits under a name of its own until its check, off the start's path.
        QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath()));
        QCOMPARE(QFile::exists(MurmelaSQLiteBackup::uncheckedPath()), !pending.isEmpty());
        // This call moves the copy on: before it the copy exists under the unchecked name, and
        // after it under the backup's name. Without a pending change there is nothing to check,
        // and no backup appears.
        QCOMPARE(MurmelaSQLiteBackup::checkUncheckedCopy(),
            pending.isEmpty() ? MurmelaSQLiteBackup::Check::nothingPending : MurmelaSQLiteBackup::Check::madeBackup);
        QCOMPARE(QFile::exists(MurmelaSQLiteBackup::backupPath()), !pending.isEmpty());
        if (pending.isEmpty()) {
            // The check left nothing behind in the file.
            QCOMPARE(RawDb(dbPath()).column(u"PRAGMA schema_version;"_s).value(0), schemaBefore);
            QVERIFY(readLog().contains(u"SQLite backup kept: app v2.0 leaves the layout as it is"_s));
            return;
        }
        QCOMPARE(RawDb(MurmelaSQLiteBackup::backupPath(), SQLITE_OPEN_READONLY)
                     .column(u"SELECT polished_text FROM history"_s),
            QStringList {u"kept"_s});
        // Taken before the migration: the copy has the layout the file had.
        QCOMPARE(cloudIdColumns(MurmelaSQLiteBackup::backupPath()), pending == u"column"_s ? 0 : 1);
    }

    void datesAreReadWithOrWithoutFractions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected"); // invalid: read as now
        QTest::newRow("plain") << QStringLiteral("2025-01-15T10:20:30Z")
                               << QDateTime(QDate(2025, 1, 15), QTime(10, 20, 30), Qt::UTC);
        QTest::newRow("milliseconds") << QStringLiteral("2025-01-15T10:20:30.250Z")
                                      << QDateTime(QDate(2025, 1, 15), QTime(10, 20, 30, 250), Qt::UTC);
        // An invalid expected date tells the test to look for the current time instead of a fixed
        // one.
        QTest::newRow("empty") << QString() << QDateTime();
        QTest::newRow("garbage") << QStringLiteral("yesterday") << QDateTime();
    }

    void datesAreReadWithOrWithoutFractions()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        test::TempHome home;
        LocalDatabase db;
        // Both rows are written by the store first, so that the file has a valid layout; their
        // dates are then overwritten with the text under test.
        db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("text"));
        QVERIFY(db.addDictionary(QStringLiteral("a"), QStringLiteral("A")));
        RawDb raw(dbPath());
        QVERIFY(
            raw.exec(QStringLiteral("UPDATE history SET created_at = '%1'; UPDATE dictionary SET updated_at = '%1';")
                         .arg(stored)));
        // The lists are read at the open: the rows written behind the store's back are read by the next.
        LocalDatabase reread;
        // A history row and a dictionary entry are both checked, because a date that cannot be
        // read must not cost the row in either table.
        const QDateTime historyDate = reread.recentHistory(1).front().createdAt;
        const QDateTime dictionaryDate = reread.dictionaryEntries().front().updatedAt;
        if (expected.isValid()) {
            QCOMPARE(historyDate, expected);
            QCOMPARE(dictionaryDate, expected);
        } else {
            QVERIFY(isRecent(historyDate));
            QVERIFY(isRecent(dictionaryDate));
        }
    }

    void retentionDeletesByCalendarDaysThenTrims()
    {
        test::TempHome home;
        LocalDatabase db;
        // 502 rows dated January 2025, two above the cap, so that the trim and the deletion by age
        // can be told apart.
        fillHistory(502);
        // One day to either side of the 7 days used below, so the result does not depend on the
        // time of day at which the test runs.
        const QString eightDaysAgo = Dates::toIso8601(QDateTime::currentDateTime().addDays(-8));
        const QString sixDaysAgo = Dates::toIso8601(QDateTime::currentDateTime().addDays(-6));
        RawDb raw(dbPath());
        // The order matters: row 502 first gets the date of six days ago with the others and is
        // then set to eight days.
        QVERIFY(raw.exec(QStringLiteral("UPDATE history SET created_at = '%1' WHERE id > 400;").arg(sixDaysAgo)));
        QVERIFY(raw.exec(QStringLiteral("UPDATE history SET created_at = '%1' WHERE id = 502;").arg(eightDaysAgo)));

        // Without an age limit the trim takes rows 1 and 2 and leaves 3 to 502.
        db.applyRetentionPolicy(0);
        QCOMPARE(db.recentHistory(1000).size(), 500);
        // Rows 3 to 400 are too old, and so is 502 with its eight days. That leaves 401 to 501,
        // which are 101 rows; the newest id goes while older ids stay, so it is the date that
        // decides here.
        db.applyRetentionPolicy(7);
        const auto ids = historyIds(db);
        QCOMPARE(ids.size(), 101);
        QCOMPARE(ids.front(), 501);
        QCOMPARE(ids.back(), 401);
    }

    void uploadMarksAndMergeFromTheCloud()
    {
        test::TempHome home;
        LocalDatabase db;
        fillHistory(500);
        RawDb raw(dbPath());
        // Rows 1, 2 and 498 were never uploaded; the merge trim must keep them.
        QVERIFY(raw.exec(QStringLiteral("UPDATE history SET cloud_id = NULL WHERE id IN (1, 498);"
                                        "UPDATE history SET cloud_id = '' WHERE id = 2;")));
        // Null and the empty string both count as not uploaded, which gives rows 498, 2 and 1,
        // newest first. Once 498 is marked, two are left.
        auto unsynced = db.unsyncedHistory(50);
        QCOMPARE(unsynced.size(), 3);
        QCOMPARE(unsynced.front().id, 498);
        QVERIFY(db.markHistorySynced(498, QStringLiteral("hist_mac_498")));
        QCOMPARE(db.unsyncedHistory(50).size(), 2);

        // c500 is already in the file and is skipped. The other three become new rows in the order
        // given, and the empty date of r2 is replaced by the current time.
        QVERIFY(db.mergeCloudHistory({remote(QStringLiteral("r1")), remote(QStringLiteral("c500")),
            remote(QStringLiteral("r2"), QString()), remote(QStringLiteral("r3"))}));
        const auto rows = db.recentHistory(1000);
        // The newest 100 rows stay: r3, r2, r1 and then 500 down to 404, which are 97. Of the
        // older ones only rows 2 and 1 survive, as they exist nowhere else yet. Row 498 is among
        // the 97 and needs no such protection after being marked.
        QCOMPARE(rows.size(), 102);
        QCOMPARE(rows[0].cloudId, QStringLiteral("r3"));
        QCOMPARE(rows[0].polishedText, QStringLiteral("merged"));
        QCOMPARE(rows[0].createdAt, QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC));
        QVERIFY(isRecent(rows[1].createdAt));
        QCOMPARE(rows[2].cloudId, QStringLiteral("r1"));
        QCOMPARE(rows[3].id, 500);
        QCOMPARE(rows[99].id, 404);
        QCOMPARE(rows[100].id, 2);
        QCOMPARE(rows[101].id, 1);

        // Merging an empty list leaves the rows as they are.
        db.mergeCloudHistory({});
        QCOMPARE(db.recentHistory(1000).size(), 102);
    }

    void dictionaryTrimsUpsertsAndOrders()
    {
        test::TempHome home;
        LocalDatabase db;
        // Word and replacement are both trimmed, line breaks included. If either is empty after
        // that, the entry is refused and nothing is stored.
        QVERIFY(db.addDictionary(QStringLiteral("  kubernetes "), QStringLiteral("Kubernetes\n")));
        QVERIFY(!db.addDictionary(QStringLiteral("   "), QStringLiteral("x")));
        QVERIFY(!db.addDictionary(QStringLiteral("x"), QStringLiteral("\n")));
        auto entries = db.dictionaryEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].word, QStringLiteral("kubernetes"));
        QCOMPARE(entries[0].replacement, QStringLiteral("Kubernetes"));
        // Kept to show later that a second add of the same word changes the row in place instead
        // of replacing it with a new one.
        const qint64 id = entries[0].id;

        // The first of these hits the existing word exactly and updates it. The second differs in
        // case and becomes an entry of its own, so with "b" and "A" there are four.
        QVERIFY(db.addDictionary(QStringLiteral("kubernetes"), QStringLiteral("K8s")));
        QVERIFY(db.addDictionary(QStringLiteral("Kubernetes"), QStringLiteral("KUBE")));
        QVERIFY(db.addDictionary(QStringLiteral("b"), QStringLiteral("X")));
        QVERIFY(db.addDictionary(QStringLiteral("A"), QStringLiteral("Y")));
        entries = db.dictionaryEntries();
        QCOMPARE(entries.size(), 4);
        // The order ignores case: A, b, then the two spellings. By plain character codes
        // "Kubernetes" would come before "b".
        QCOMPARE(entries[0].word, QStringLiteral("A"));
        QCOMPARE(entries[1].word, QStringLiteral("b"));
        // The two spellings are equal to that order and may come either way round, so the test
        // compares them in lower case and then picks the one it needs by its exact word.
        QCOMPARE(entries[2].word.toLower(), QStringLiteral("kubernetes"));
        QCOMPARE(entries[3].word.toLower(), QStringLiteral("kubernetes"));
        const auto upserted = entries[2].word == QStringLiteral("kubernetes") ? entries[2] : entries[3];
        QCOMPARE(upserted.id, id);
        QCOMPARE(upserted.replacement, QStringLiteral("K8s"));
        // dictionaryWords() gives the replacements, not the words that are replaced: Y belongs to
        // A and X to b.
        QCOMPARE(db.dictionaryWords().mid(0, 2), QStringList({QStringLiteral("Y"), QStringLiteral("X")}));

        QVERIFY(db.deleteDictionaryEntry(id));
        QCOMPARE(db.dictionaryEntries().size(), 3);

        // Of the four rules the blank one is skipped without failing the call, and the second
        // "one" overwrites the first, so two remain. The id 0 and the empty date passed in are not
        // stored; the entries get an id and the current time.
        QVERIFY(db.replaceDictionary({DictionaryEntry {0, QStringLiteral("one"), QStringLiteral("1"), {}},
            DictionaryEntry {0, QStringLiteral(" "), QStringLiteral("skipped"), {}},
            DictionaryEntry {0, QStringLiteral("one"), QStringLiteral("uno"), {}},
            DictionaryEntry {0, QStringLiteral("two"), QStringLiteral("2"), {}}}));
        entries = db.dictionaryEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].replacement, QStringLiteral("uno"));
        QVERIFY(entries[0].id > 0);
        QVERIFY(isRecent(entries[0].updatedAt));
        // An empty list is a valid replacement that clears the dictionary, and it counts as a
        // success.
        QVERIFY(db.replaceDictionary({}));
        QVERIFY(db.dictionaryEntries().isEmpty());
    }

    void snippetsWorkLikeTheDictionary()
    {
        test::TempHome home;
        LocalDatabase db;
        QVERIFY(db.snippetPairs().isEmpty());
        QVERIFY(db.addSnippet(QStringLiteral(" my address "), QStringLiteral("1 Main St\n")));
        QVERIFY(db.addSnippet(QStringLiteral("Best"), QStringLiteral("Best regards")));
        // "Best" and "best" are separate triggers, while the second "my address" below updates the
        // first, whose trigger was trimmed. Of four accepted adds three pairs remain.
        QVERIFY(db.addSnippet(QStringLiteral("best"), QStringLiteral("best wishes")));
        QVERIFY(!db.addSnippet(QStringLiteral("empty"), QStringLiteral(" ")));
        QVERIFY(db.addSnippet(QStringLiteral("my address"), QStringLiteral("2 Side St")));
        const auto pairs = db.snippetPairs();
        QCOMPARE(pairs.size(), 3);
        QCOMPARE(pairs.back(), std::pair(QStringLiteral("my address"), QStringLiteral("2 Side St")));
        QVERIFY(db.deleteSnippet(db.snippetEntries().back().id));
        // The 7 is an id from elsewhere. The store assigns its own, so the caller cannot pick or
        // overwrite a row by its number.
        QVERIFY(db.replaceSnippets({SnippetEntry {7, QStringLiteral("sig"), QStringLiteral("— A."), {}}}));
        const auto entries = db.snippetEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].trigger, QStringLiteral("sig"));
        QCOMPARE(entries[0].expansion, QStringLiteral("— A."));
        QVERIFY(entries[0].id != 7);
    }

    void readersNeverSeeAHalfReplacedList_data()
    {
        QTest::addColumn<bool>("snippets");
        QTest::newRow("dictionary") << false;
        QTest::newRow("snippets") << true;
    }

    // A connection outside the gate (the voice library's) reading while sync replaces a list sees
    // the old list whole; so does the store's own read, at once, with the gate held by the writer
    // (a dictation reads the lists on the main thread), and the new list after it.
    void readersNeverSeeAHalfReplacedList()
    {
        QFETCH(bool, snippets);
        test::TempHome home;
        LocalDatabase db;
        QVERIFY(replaceRules(db, snippets, QStringLiteral("old"), 20));
        const QString keys = snippets ? QStringLiteral("SELECT trigger_phrase FROM snippets ORDER BY 1")
                                      : QStringLiteral("SELECT word FROM dictionary ORDER BY 1");
        // Opened before the writer starts, so during the replace this connection does nothing but
        // read.
        RawDb outside(dbPath());
        const QStringList oldKeys = outside.column(keys);
        QCOMPARE(oldKeys.size(), 20);

        // The writer stops inside its transaction, right after its first rule, until released.
        std::counting_semaphore<2> inside(0);
        // Holds the writer inside its transaction until the reads of this thread are done.
        std::latch release(1);
        // The semaphore is released at the writer's end as well, so getting past it does not prove
        // that the hook ran. This flag does.
        std::atomic<bool> held {false};
        LocalDatabaseTestAccess::afterFirstReplacedRule(db) = [&] {
            held = true;
            inside.release();
            release.wait();
        };
        // A plain bool is enough: the writer sets it and this thread reads it after join(), which
        // orders the two.
        bool replaced = false;
        std::thread writer([&] {
            replaced = replaceRules(db, snippets, QStringLiteral("new"), 20);
            inside.release(); // never leave the reader waiting on a writer that did not stop
        });
        // Sorted here because the raw query sorts by key as well, while the store lists entries in
        // an order of its own. The keys of one list differ only in their number, so both sorts
        // agree.
        const auto storeKeys = [&db, snippets] {
            QStringList list;
            if (snippets) {
                for (const auto &[trigger, expansion] : db.snippetPairs())
                    list.append(trigger);
            } else {
                for (const DictionaryEntry &entry : db.dictionaryEntries())
                    list.append(entry.word);
            }
            list.sort();
            return list;
        };
        // From here until the latch opens, the writer stands after its first new rule with the
        // rest still to come. Both reads below fall into that span.
        inside.acquire();
        const QStringList seenMeanwhile = outside.column(keys);
        // Runs on a thread of its own, so that a read which did wait for the writer would show as
        // a timeout and not hang the test.
        auto storeRead = std::async(std::launch::async, storeKeys);
        const bool storeAnswered = storeRead.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // The writer is released and joined before the first check. A failing check returns from
        // the test, and a std::thread that is destroyed while still joinable ends the whole
        // program.
        release.count_down();
        writer.join();
        QVERIFY(held);
        QVERIFY(replaced);
        QCOMPARE(seenMeanwhile, oldKeys);
        QVERIFY2(storeAnswered, "the store's read waited for the writer's gate");
        QCOMPARE(storeRead.get(), oldKeys);
        // After the commit the outside connection and the store both give the new list, with 20
        // keys and none of the old ones left over in either.
        const QStringList newKeys = outside.column(keys);
        QCOMPARE(newKeys.size(), 20);
        QVERIFY(newKeys.front().startsWith(QStringLiteral("new")));
        QCOMPARE(storeKeys(), newKeys);
    }

    void failedWritesLeaveTheFileAsItWas_data()
    {
        // The trigger text is what follows CREATE TRIGGER and a name in the test. Those with a
        // WHEN clause refuse the second of three rows, so a delete or an insert has already gone
        // through when the failure comes.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("trigger"); // makes one statement of the write fail; empty: a full disk
        QTest::addColumn<QString>("logLine"); // empty: no line of the store's own
        const QString dictionaryLog = QStringLiteral("replacing the dictionary failed; the old list stays");
        QTest::newRow("dictionary: an insert fails")
            << QStringLiteral("dictionary")
            << QStringLiteral("BEFORE INSERT ON dictionary WHEN NEW.word = 'new2' BEGIN SELECT RAISE(ABORT, 'no'); END")
            << dictionaryLog;
        // RAISE(ROLLBACK) ends the transaction within SQLite itself, whereas ABORT undoes one
        // statement and leaves it open. The store's own clean-up then finds no transaction to roll
        // back and must cope with that.
        QTest::newRow("dictionary: an insert ends the transaction")
            << QStringLiteral("dictionary")
            << QStringLiteral(
                   "BEFORE INSERT ON dictionary WHEN NEW.word = 'new2' BEGIN SELECT RAISE(ROLLBACK, 'no'); END")
            << dictionaryLog;
        // Here the first step of the replace is refused, before any new rule has been written.
        QTest::newRow("dictionary: the clear fails")
            << QStringLiteral("dictionary")
            << QStringLiteral("BEFORE DELETE ON dictionary BEGIN SELECT RAISE(ABORT, 'no'); END") << dictionaryLog;
        QTest::newRow("snippets: an insert fails")
            << QStringLiteral("snippets")
            << QStringLiteral(
                   "BEFORE INSERT ON snippets WHEN NEW.trigger_phrase = 'new2' BEGIN SELECT RAISE(ABORT, 'no'); END")
            << QStringLiteral("replacing the snippets failed; the old list stays");
        QTest::newRow("cloud history: an insert fails")
            << QStringLiteral("history")
            << QStringLiteral("BEFORE INSERT ON history WHEN NEW.cloud_id = 'r2' BEGIN SELECT RAISE(ABORT, 'no'); END")
            << QString();
        QTest::newRow("insights owner: the clear fails")
            << QStringLiteral("owner")
            << QStringLiteral("BEFORE DELETE ON insights_events BEGIN SELECT RAISE(ABORT, 'no'); END") << QString();
        // The old cursors exist because the test writes one under another account first. Without a
        // row to delete, this trigger would not fire.
        QTest::newRow("cursor account: the old cursors fail to delete")
            << QStringLiteral("cursor")
            << QStringLiteral("BEFORE DELETE ON sync_meta BEGIN SELECT RAISE(ABORT, 'no'); END") << QString();
        // Every statement that would write fails, as on a full disk.
        QTest::newRow("dictionary: the disk is full") << QStringLiteral("dictionary") << QString() << dictionaryLog;
        QTest::newRow("cloud history: the disk is full") << QStringLiteral("history") << QString() << QString();
    }

    // A write that fails halfway commits nothing, says so where it can, and works once the cause
    // is gone (no transaction is left open).
    void failedWritesLeaveTheFileAsItWas()
    {
        QFETCH(QString, write);
        QFETCH(QString, trigger);
        QFETCH(QString, logLine);
        test::TempHome home;
        LocalDatabase db;
        QString account = QStringLiteral("a@example.com");
        // The provider reads the variable anew at each call, so assigning to account acts as a
        // change of the signed-in user.
        db.setSyncAccountProvider([&account] { return account; });
        // Each table gets something to lose, so that a half-done write cannot pass unnoticed:
        // rules to clear, uploaded history, an event owned by b and a cursor written by account a.
        QVERIFY(replaceRules(db, false, QStringLiteral("old"), 2));
        QVERIFY(replaceRules(db, true, QStringLiteral("old"), 2));
        fillHistory(3);
        db.insertInsightsEvent(1, 1, 1, {}, QString(), QString(), QString(), QString());
        db.claimInsightsOwner(QStringLiteral("b@example.com"));
        db.setSnippetSyncVersion(11);
        // Now neither the owner of the events nor the account of the cursors matches, so the
        // "owner" and "cursor" writes must both delete before they can store their own value.
        account = QStringLiteral("c@example.com");

        RawDb raw(dbPath());
        const QStringList before = fileContents(raw);
        // The simulated full disk is switched on through the environment, with the name of the
        // database file as the value. It is set after the setup, which still had to write.
        if (trigger.isEmpty())
            qputenv("MURMELA_WRITE_FAILS", QFileInfo(dbPath()).fileName().toUtf8());
        else
            QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER refuse ") + trigger + QLatin1Char(';')));
        // Takes effect on an early return too. Without it a failed check would leave the variable
        // set for the tests after this one.
        const auto unset = qScopeGuard([] { qunsetenv("MURMELA_WRITE_FAILS"); });
        const std::optional<bool> failed = runWrite(db, write);
        // Compared through the raw connection, so it is the committed state that counts and not
        // what the store believes.
        QCOMPARE(fileContents(raw), before);
        if (failed)
            QVERIFY(!*failed);
        if (!logLine.isEmpty())
            QCOMPARE(readLog().count(logLine), 1);

        if (trigger.isEmpty())
            qunsetenv("MURMELA_WRITE_FAILS");
        else
            QVERIFY(raw.exec("DROP TRIGGER refuse;"));
        // The same write again, with nothing else done to the store in between. A transaction left
        // open by the failure would make this one fail or keep its rows from the raw connection.
        const std::optional<bool> written = runWrite(db, write);
        if (written)
            QVERIFY(*written);
        QVERIFY(fileContents(raw) != before);
    }

    void insightEventsAreStoredTrimmedAndAnnounced()
    {
        test::TempHome home;
        LocalDatabase db;
        PostCounter posts(LocalDatabase::kInsightsDidChange);
        // The four kinds of fixes add up to 2 + 1 + 3 + 0 = 6, the total the file is expected to
        // hold in a column of its own.
        db.insertInsightsEvent(4200, 12, 14, InsightsFixCounts {2, 1, 3, 0}, QStringLiteral("org.kde.kate"),
            QStringLiteral("Kate"), QStringLiteral("writing"), QStringLiteral("local"));
        QCOMPARE(posts.count.load(), 1);
        auto events = db.insightsEvents(10);
        QCOMPARE(events.size(), 1);
        const InsightsSessionEvent &event = events.front();
        QCOMPARE(event.durationMS, 4200);
        QCOMPARE(event.wordCount, 12);
        QCOMPARE(event.rawWordCount, 14);
        QCOMPARE(event.fixes, (InsightsFixCounts {2, 1, 3, 0}));
        QCOMPARE(event.appBundleId, QStringLiteral("org.kde.kate"));
        QCOMPARE(event.appName, QStringLiteral("Kate"));
        QCOMPARE(event.insightsCategory, QStringLiteral("writing"));
        QCOMPARE(event.engine, QStringLiteral("local"));
        QVERIFY(isRecent(event.createdAt));
        RawDb raw(dbPath());
        QCOMPARE(raw.scalar(QStringLiteral("SELECT fixes_total FROM insights_events")), 6);

        // Adds ids 2 to 5000 behind the store's back. The event inserted next gets 5001, which is
        // one row too many, so row 1 is trimmed and the lowest id becomes 2. These raw rows post
        // nothing, hence two posts in all.
        QVERIFY(
            raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<4999) "
                                    "INSERT INTO insights_events (created_at) SELECT '2025-01-01T00:00:00Z' FROM n;")));
        db.insertInsightsEvent(
            1, 1, 1, {}, QString(), QString(), QStringLiteral("other_tasks"), QStringLiteral("cloud"));
        QCOMPARE(posts.count.load(), 2);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM insights_events")), 5000);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT min(id) FROM insights_events")), 2);

        // The three newest events, but in ascending order: 4999, 5000, 5001. The assignment also
        // ends the life of the element that event refers to, so event must not be used from here
        // on.
        events = db.insightsEvents(3);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].id, 4999);
        QCOMPARE(events[2].id, 5001);
        // Marking 2 and 3 moves the start of the unsynced list to 4. Unlike the history, events
        // are handed out for upload oldest first.
        QVERIFY(db.markInsightSynced(2, QStringLiteral("ins_mac_2")));
        QVERIFY(db.markInsightSynced(3, QStringLiteral("ins_mac_3")));
        const auto unsynced = db.unsyncedInsights(3);
        QCOMPARE(unsynced.size(), 3);
        QCOMPARE(unsynced[0].id, 4);
        QCOMPARE(unsynced[2].id, 6);
        // Row 4 was inserted with nothing but a date, so the category and the engine seen here are
        // the defaults.
        QCOMPARE(unsynced[0].insightsCategory, QStringLiteral("other_tasks"));
        QCOMPARE(unsynced[0].engine, QStringLiteral("cloud"));
    }

    void insightEventsBelongToOneAccount_data()
    {
        // The owner goes into the file as given, without passing through the store, so the
        // comparison has to cope with stored capitals as well as with an untidy sign-in name.
        QTest::addColumn<QString>("storedOwner"); // empty: none stored
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no owner yet") << QString() << QStringLiteral("a@example.com") << true;
        QTest::newRow("same owner") << QStringLiteral("a@example.com") << QStringLiteral("a@example.com") << true;
        QTest::newRow("owner in capitals")
            << QStringLiteral("A@Example.com") << QStringLiteral("a@example.com") << true;
        QTest::newRow("signed in with spaces and capitals")
            << QStringLiteral("a@example.com") << QStringLiteral(" A@Example.COM \n") << true;
        // The one case in which the event recorded before the sign-in is dropped: another
        // account's events must not be taken over.
        QTest::newRow("other owner") << QStringLiteral("b@example.com") << QStringLiteral("a@example.com") << false;
    }

    void insightEventsBelongToOneAccount()
    {
        QFETCH(QString, storedOwner);
        QFETCH(QString, signedIn);
        QFETCH(bool, kept);
        test::TempHome home;
        LocalDatabase db;
        if (!storedOwner.isEmpty()) {
            RawDb(dbPath()).exec(
                QStringLiteral("INSERT INTO sync_meta (key, value) VALUES ('insights_owner_email', '%1');")
                    .arg(storedOwner));
        }
        // Recorded before anyone claims the events, so the claim has to decide about a row that is
        // already there.
        db.insertInsightsEvent(1, 1, 1, {}, QString(), QString(), QString(), QString());
        db.claimInsightsOwner(signedIn);
        QCOMPARE(db.insightsEvents(10).size(), kept ? 1 : 0);
        // The owner key outlives a sign-out: the same account keeps what was recorded meanwhile.
        db.clearInsights();
        QVERIFY(db.insightsEvents(10).isEmpty());
        db.insertInsightsEvent(1, 1, 1, {}, QString(), QString(), QString(), QString());
        db.claimInsightsOwner(signedIn);
        QCOMPARE(db.insightsEvents(10).size(), 1);
        // A name that matches none of the accounts above, so the events go whatever the data row
        // was.
        db.claimInsightsOwner(QStringLiteral("someone@else.org"));
        QVERIFY(db.insightsEvents(10).isEmpty());
    }

    void cursorsReadBackAsWritten()
    {
        test::TempHome home;
        LocalDatabase db;
        // A cursor that was never written reads as 0.
        QCOMPARE(db.syncVersion(), 0);
        db.setSyncVersion(42);
        // Negative values and values beyond 32 bits must come back whole: 9000000000 is more than
        // twice what fits into an unsigned 32-bit number.
        db.setSnippetSyncVersion(-3);
        db.setHistoryCloudVersion(Q_INT64_C(9000000000));
        db.setVoiceCloudVersion(7);
        QCOMPARE(db.syncVersion(), 42);
        QCOMPARE(db.snippetSyncVersion(), -3);
        QCOMPARE(db.historyCloudVersion(), Q_INT64_C(9000000000));
        QCOMPARE(db.voiceCloudVersion(), 7);
        RawDb raw(dbPath());
        QCOMPARE(raw.column(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'dictionary_version'")),
            QStringList {QStringLiteral("42")});
        // The value is stored as text and has to be a number as a whole. Letters, a space on
        // either side and 20 digits, too many for 64 bits, all give 0, while a leading plus sign
        // is accepted and gives 5.
        for (const char *text : {"abc", " 5", "5 ", "+5", "99999999999999999999"}) {
            QVERIFY(raw.exec(QStringLiteral("UPDATE sync_meta SET value = '%1' WHERE key = 'voice_cloud_version';")
                                 .arg(QLatin1String(text))));
            QCOMPARE(db.voiceCloudVersion(), qstrcmp(text, "+5") == 0 ? 5 : 0);
        }
    }

    // One account's cursors must not steer another account's sync.
    void cursorsBelongToTheAccountThatWroteThem()
    {
        test::TempHome home;
        LocalDatabase db;
        // A file from before accounts were recorded: its cursors go to the first reader.
        RawDb(dbPath()).exec(QStringLiteral("INSERT INTO sync_meta (key, value) VALUES ('snippets_version', '11');"));
        QString account = QStringLiteral("A@example.com");
        db.setSyncAccountProvider([&account] { return account; });
        // The cursor without an account is taken over as it is, instead of starting the first
        // account from 0 again.
        QCOMPARE(db.snippetSyncVersion(), 11);
        // This write ties the cursors to the account, which is what the reads under other accounts
        // are measured against.
        db.setSyncVersion(5);
        QCOMPARE(db.syncVersion(), 5);

        account = QString(); // signed out
        QCOMPARE(db.syncVersion(), 0);
        // Reading as another account gives 0 for both of a's cursors. The write that follows then
        // replaces them with b's.
        account = QStringLiteral("b@example.com");
        QCOMPARE(db.syncVersion(), 0);
        QCOMPARE(db.snippetSyncVersion(), 0);
        db.setHistoryCloudVersion(3);
        QCOMPARE(db.historyCloudVersion(), 3);

        account = QStringLiteral("a@example.com");
        // Back with the first account, b's value of 3 stays hidden. The 5 from before is gone as
        // well, since the file keeps the cursors of one account at a time.
        QCOMPARE(db.historyCloudVersion(), 0);
        QCOMPARE(db.syncVersion(), 0);
        db.setSyncVersion(6);
        QCOMPARE(db.syncVersion(), 6);
        QCOMPARE(db.snippetSyncVersion(), 0); // the old cursors of this account were dropped with b's
    }

    // Two threads of the store and a connection outside the gate write at once; nothing is lost.
    void concurrentWritersLoseNothing()
    {
        test::TempHome home;
        LocalDatabase db;
        // Small enough to stay under the caps: 3 times 60 makes 180 history rows of at most 500,
        // and 2 times 60 makes 120 events of at most 5000. A missing row can therefore not be the
        // work of a trim.
        constexpr int perWriter = 60;
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w) {
            writers.emplace_back([&db, w] {
                for (int i = 0; i < perWriter; ++i) {
                    db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"),
                        QStringLiteral("store %1 %2").arg(w).arg(i));
                    db.insertInsightsEvent(i, 1, 1, {}, QString(), QString(), QString(), QString());
                }
            });
        }
        // Failures are counted and checked after the join. A QVERIFY inside the thread would
        // merely return from the lambda.
        std::atomic<int> outsideFailures {0};
        writers.emplace_back([&] {
            // The connection is opened on the thread that uses it and goes around the store, so
            // SQLite's own file locks are all that orders its writes against the other two.
            RawDb outside(dbPath());
            // A busy wait polls, so against two writers that never pause it may starve for a
            // while; this connection only has to outlast them.
            sqlite3_busy_timeout(outside.db, 60000);
            for (int i = 0; i < perWriter; ++i) {
                if (!outside.exec(QStringLiteral("INSERT INTO history (created_at, engine, app_name, raw_text, "
                                                 "polished_text) VALUES ('2025-01-01T00:00:00Z', 'voice', 'V', 'r', "
                                                 "'outside %1');")
                                      .arg(i)))
                    ++outsideFailures;
            }
        });
        // All threads must have ended before the counts are compared and before db and the
        // counter, which they hold by reference, go out of scope.
        for (auto &writer : writers)
            writer.join();
        QCOMPARE(outsideFailures.load(), 0);
        QCOMPARE(db.recentHistory(1000).size(), 3 * perWriter);
        QCOMPARE(db.insightsEvents(1000).size(), 2 * perWriter);
    }

    void sharedInstanceCanBeReplaced()
    {
        test::TempHome home;
        // The previous instance is kept and put back at the end, so the tests share no store that
        // points into this temporary home.
        auto previous = LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("r"), QStringLiteral("via shared"));
        QCOMPARE(LocalDatabase::shared().recentHistory(1).front().polishedText, QStringLiteral("via shared"));
        LocalDatabase::replaceShared(std::move(previous));
    }
};

// Provides a main without a GUI. The moc file has to be included here because the Q_OBJECT class
// is defined in a source file and not in a header.
MURMELA_TEST_GUILESS_MAIN(TestLocalDatabase)
#include "tst_localdatabase.moc"
