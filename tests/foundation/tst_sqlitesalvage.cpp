#include <QtTest>

#include "foundation/MurmelaSQLiteSalvage.h"
#include "foundation/SQLitePageRecovery.h"
#include "support/SQLiteFiles.h"
#include "support/TestMain.h"

using murmela::MurmelaSQLiteSalvage;
using murmela::SQLitePageRecovery;
using murmela::test::SQLiteFiles::exec;
using murmela::test::SQLiteFiles::value;
using namespace Qt::StringLiterals;

namespace {

// The files of one rebuild, in a folder of their own.
struct Files
{
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("murmela.sqlite"));
    const QString backup = folder.filePath(QStringLiteral("murmela.sqlite.bak"));
    const QString target = folder.filePath(QStringLiteral("murmela.sqlite.restoring"));
};

// Writes `bytes` over the closed file at `offset`.
void patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Overwrites the root page of `table` in the closed file.
void damageTable(const QString &path, const QByteArray &table)
{
    const qint64 page = value(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "';").toLongLong();
    QVERIFY(page > 1);
    patch(path, (page - 1) * 4096, QByteArray(4096, '\x5a'));
}

// The first page of the closed file that holds `marker` and not `unlike`, and how many times it
// holds `marker`; page 0 where none does.
std::pair<qint64, int> pageHolding(const QString &path, const QByteArray &marker, const QByteArray &unlike)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray bytes = file.readAll();
    for (qint64 page = 1; page * 4096 <= bytes.size(); ++page) {
        const QByteArray content = bytes.mid((page - 1) * 4096, 4096);
        if (content.contains(marker) && !content.contains(unlike))
            return {page, int(content.count(marker))};
    }
    return {0, 0};
}

} // namespace

class TestSQLiteSalvage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file with a damaged history, notes and their full-text index written after the backup,
    // and a table made since: each table that reads comes over whole, with its row ids.
    void everyTableThatReadsIsKept()
    {
        const Files files;
        const QString &damaged = files.damaged, &backup = files.backup, &target = files.target;
        QVERIFY(exec(damaged,
            "CREATE TABLE history (id INTEGER PRIMARY KEY, text TEXT);"
            "CREATE TABLE notes (id TEXT PRIMARY KEY, body TEXT) ;"
            "CREATE VIRTUAL TABLE notes_fts USING fts5(note_id UNINDEXED, body);"
            "INSERT INTO history (text) VALUES ('old dictation');"
            "INSERT INTO notes VALUES ('n1', 'first note');"
            "INSERT INTO notes_fts (rowid, note_id, body) SELECT rowid, id, body FROM notes;"));
        QVERIFY(exec(damaged, "VACUUM INTO '" + QFile::encodeName(backup) + "';"));
        QVERIFY(exec(damaged,
            "INSERT INTO history (text) VALUES ('new dictation');"
            "INSERT INTO notes VALUES ('n2', 'second note about walruses');"
            "INSERT INTO notes_fts (rowid, note_id, body) SELECT rowid, id, body FROM notes WHERE id = 'n2';"
            "CREATE TABLE later (x TEXT); INSERT INTO later VALUES ('made since the backup');"));
        damageTable(damaged, "history");
        const QByteArray before = [&] {
            QFile file(damaged);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QString error;
        const auto report = MurmelaSQLiteSalvage::rebuild(damaged, backup, target, &error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(report->fromBackup, QStringList {QStringLiteral("history")});
        QVERIFY(report->partly.isEmpty());
        for (const char *table : {"notes", "notes_fts", "later"})
            QVERIFY2(report->kept.contains(QLatin1String(table)), table);
        QVERIFY(report->backupTime.isValid());

        QCOMPARE(value(target, "SELECT group_concat(text) FROM history;"), QStringLiteral("old dictation"));
        QCOMPARE(value(target, "SELECT count(*) FROM notes;"), QStringLiteral("2"));
        // The index finds the newer note under the rowid of its row.
        QCOMPARE(value(target,
                     "SELECT n.id FROM notes_fts JOIN notes n ON n.rowid = notes_fts.rowid "
                     "WHERE notes_fts MATCH 'walruses';"),
            QStringLiteral("n2"));
        QCOMPARE(value(target, "SELECT x FROM later;"), QStringLiteral("made since the backup"));
        QCOMPARE(value(target, "PRAGMA quick_check;"), QStringLiteral("ok"));
        QCOMPARE(value(target, "PRAGMA journal_mode;"), QStringLiteral("delete"));
        // The damaged file was only read.
        QFile after(damaged);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    // Each row: where the damage is, whether the table has an index, whether the backup has the
    // table at all, and what the report must say of it: rows lost (as the index lists their ids),
    // rows as the backup has them ("page": as many as the damaged page held), and whether its
    // losses could not be counted.
    void aTablesLossesAreCountedByTheIdsItsIndexesList_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<bool>("madeSince");
        QTest::addColumn<bool>("lostArePage");
        QTest::addColumn<bool>("backupArePage");
        QTest::addColumn<bool>("uncounted");
        QTest::newRow("root overwritten, every leaf reads: nothing lost")
            << "root"_ba << true << false << false << false << false;
        QTest::newRow("a leaf of rows the backup holds: taken from it")
            << "older"_ba << true << false << false << true << false;
        QTest::newRow("a leaf of rows newer than the backup: counted as lost")
            << "newer"_ba << true << false << true << false << false;
        QTest::newRow("a table the backup never held: counted as lost")
            << "newer"_ba << true << true << true << false << false;
        QTest::newRow("no index to count by: said to be uncounted")
            << "newer"_ba << false << false << false << false << true;
    }

    void aTablesLossesAreCountedByTheIdsItsIndexesList()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, indexed);
        QFETCH(bool, madeSince);
        QFETCH(bool, lostArePage);
        QFETCH(bool, backupArePage);
        QFETCH(bool, uncounted);
        const Files files;
        const QString &damaged = files.damaged, &backup = files.backup;
        const QByteArray rows = "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                                "INSERT INTO t (id, body, updated_at) SELECT i, '%3 row ' || i || ' ' "
                                "|| printf('%.300c', 'x'), '2026-06-01 ' || i FROM n;";
        const QByteArray create = "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT, updated_at TEXT);"_ba
            + (indexed ? "CREATE INDEX t_updated ON t(updated_at);" : "");
        QVERIFY(exec(damaged, "PRAGMA journal_mode=DELETE; CREATE TABLE other (x); INSERT INTO other VALUES (1);"));
        if (!madeSince)
            QVERIFY(
                exec(damaged, create + QByteArray(rows).replace("%1", "1").replace("%2", "60").replace("%3", "older")));
        QVERIFY(exec(damaged, "VACUUM INTO '" + QFile::encodeName(backup) + "';"));
        if (madeSince)
            QVERIFY(exec(damaged, create));
        QVERIFY(exec(damaged, QByteArray(rows).replace("%1", "61").replace("%2", "120").replace("%3", "newer")));

        int onPage = 0;
        if (damage == "root") {
            QVERIFY(murmela::test::SQLiteFiles::overwriteRootPage(damaged, QStringLiteral("t")));
        } else {
            const auto [page, count]
                = pageHolding(damaged, damage + " row ", damage == "newer" ? "older row " : "newer row ");
            QVERIFY(page > 1 && count > 0);
            onPage = count;
            patch(damaged, (page - 1) * 4096, QByteArray(4096, '\x5a'));
        }

        QString error;
        const auto report = MurmelaSQLiteSalvage::rebuild(damaged, backup, files.target, &error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(report->partly, QStringList {QStringLiteral("t")});
        QVERIFY(!report->fromBackup.contains(QStringLiteral("t")));
        QCOMPARE(report->lostRows.value(QStringLiteral("t")), lostArePage ? onPage : 0);
        QCOMPARE(report->lostRows.contains(QStringLiteral("t")), lostArePage);
        QCOMPARE(report->backupRows, backupArePage ? onPage : 0);
        QCOMPARE(report->uncounted.contains(QStringLiteral("t")), uncounted);
        // What was not lost is in the rebuilt file, from one file or the other.
        QCOMPARE(value(files.target, "SELECT count(*) FROM t;").toInt(),
            (madeSince ? 60 : 120) - (damage == "newer" ? onPage : 0));
        QCOMPARE(value(files.target, "PRAGMA quick_check;"), QStringLiteral("ok"));
    }

    // A real whose stored bits are a NaN reads as null, as SQLite itself reads it; the repair must
    // not bring back a value no reader of the file saw.
    void aStoredNaNReadsAsNull()
    {
        const Files files;
        const QString &path = files.damaged;
        QVERIFY(exec(path, "CREATE TABLE t (a, b); INSERT INTO t VALUES (2.5, 'kept'), (-0.75, 'real');"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 2.5 big-endian, overwritten with a quiet NaN.
        const qsizetype at = file.readAll().indexOf(QByteArray("\x40\x04\x00\x00\x00\x00\x00\x00", 8));
        file.close();
        QVERIFY(at > 0);
        patch(path, at, QByteArray("\x7f\xf8\x00\x00\x00\x00\x00\x01", 8));
        QCOMPARE(value(path, "SELECT quote(a) FROM t WHERE b = 'kept';"), QStringLiteral("NULL"));

        const qint64 root = value(path, "SELECT rootpage FROM sqlite_master WHERE name = 't';").toLongLong();
        const SQLitePageRecovery::Result result = SQLitePageRecovery::read(path, {{QStringLiteral("t"), root, 2}}, {1});
        const QList<SQLitePageRecovery::Row> rows = result.rows.value(QStringLiteral("t"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(result.unreadable, 0);
        for (const SQLitePageRecovery::Row &row : rows) {
            const bool kept = row.values.at(1).bytes == "kept";
            QCOMPARE(row.values.at(0).type,
                kept ? SQLitePageRecovery::Value::Type::null : SQLitePageRecovery::Value::Type::real);
            if (!kept)
                QCOMPARE(row.values.at(0).real, -0.75);
        }
    }

    // A leaf whose first cell pointer points at the page's own header: SQLite, unless it checks the
    // page, reads a row of nulls there that no one wrote, and reads it again in a later pass once
    // the page is cached. The rebuild keeps the rows that were written and invents none.
    void aDamagedCellPointerInventsNoRow()
    {
        const Files files;
        const QString &damaged = files.damaged, &target = files.target;
        QVERIFY(exec(damaged,
            "CREATE TABLE t (a, b);"
            "INSERT INTO t VALUES (1, 'one'), (2.5, x'00ff'), (NULL, 'three'), (-7, ''), (4, 'four');"));
        QVERIFY(exec(damaged, "VACUUM INTO '" + QFile::encodeName(files.backup) + "';"));
        const qint64 page = value(damaged, "SELECT rootpage FROM sqlite_master WHERE name = 't';").toLongLong();
        patch(damaged, (page - 1) * 4096 + 8, QByteArray(2, '\0'));
        // And a text encoding the page reader does not take, so that the rows come from SQLite alone.
        patch(damaged, 56, QByteArray(1, '\x5a'));
        const auto report = MurmelaSQLiteSalvage::rebuild(damaged, files.backup, target);
        QVERIFY(report);
        QCOMPARE(value(target, "SELECT group_concat(rowid || '=' || quote(a) || '/' || quote(b), ' ') FROM t;"),
            QStringLiteral("1=1/'one' 2=2.5/X'00FF' 3=NULL/'three' 4=-7/'' 5=4/'four'"));
        QCOMPARE(value(target, "PRAGMA quick_check;"), QStringLiteral("ok"));
    }

    // Not a database at all: the backup as it is, every table named as taken from it.
    void nothingReadsAndTheBackupStands()
    {
        const Files files;
        const QString &damaged = files.damaged, &backup = files.backup;
        QVERIFY(exec(backup,
            "CREATE TABLE history (id INTEGER PRIMARY KEY, text TEXT);"
            "INSERT INTO history (text) VALUES ('backed up');"));
        QFile garbage(damaged);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
        garbage.close();
        const QString &target = files.target;
        const auto report = MurmelaSQLiteSalvage::rebuild(damaged, backup, target);
        QVERIFY(report);
        QCOMPARE(report->fromBackup, QStringList {QStringLiteral("history")});
        QVERIFY(report->kept.isEmpty());
        QCOMPARE(value(target, "SELECT text FROM history;"), QStringLiteral("backed up"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSQLiteSalvage)
#include "tst_sqlitesalvage.moc"
