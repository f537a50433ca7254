/*
 * Tests the clipboard store against real SQLite files: migration of an old layout, reading of odd
 * column values, deletion together with the search index, and the export file. Most tests work
 * with two connections to one file, the database under test and a raw one that plants values or
 * looks at the tables directly, so the store's answers are not checked by the store alone. The
 * migration test and the unopenable file build their own folder instead of using the fixture,
 * because the file has to be in place before the store first opens it.
 */
#include <QtTest>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "ClipboardTestSupport.h"
#include "clipboard/ClipboardContentDetector.h"
#include "clipboard/ClipboardExportFile.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;
using test::RawClipboardDb;

namespace {

// The table as the first version made it, before summaries, tags and collections, with an index
// keyed by entry id alone and the full text of a password-manager copy.
void writeOldSchema(const QString &path)
{
    RawClipboardDb raw(path);
    QVERIFY(raw.exec(QStringLiteral(
        "CREATE TABLE clipboard_entries (id TEXT PRIMARY KEY, text TEXT NOT NULL, text_hash TEXT NOT NULL, "
        "copied_at TEXT NOT NULL, source_app_bundle TEXT, source_app_name TEXT, char_count INTEGER NOT NULL, "
        "line_count INTEGER NOT NULL, content_kind TEXT NOT NULL DEFAULT 'text', detected_lang TEXT, "
        "use_count INTEGER NOT NULL DEFAULT 0, is_pinned INTEGER NOT NULL DEFAULT 0, "
        "is_sensitive INTEGER NOT NULL DEFAULT 0)")));
    // UNINDEXED keeps entry_id in the index table as a plain value that a text search does not
    // match.
    QVERIFY(raw.exec(QStringLiteral("CREATE VIRTUAL TABLE clipboard_fts USING fts5(entry_id UNINDEXED, text, "
                                    "source_app_name, tokenize='unicode61 remove_diacritics 2')")));
    // Only the id, the text and the sensitive flag vary. The remaining columns are fixed,
    // including the time that the migration test expects to read back.
    const QString insert = QStringLiteral(
        "INSERT INTO clipboard_entries VALUES (?, ?, 'h', '2024-05-01T09:30:05Z', NULL, 'Kate', 5, 1, 'text', "
        "'en', 0, 0, ?)");
    QVERIFY(raw.exec(insert, {u"a"_qs, u"alpha words"_qs, 0}));
    QVERIFY(raw.exec(insert, {u"b"_qs, u"bravo words"_qs, 0}));
    QVERIFY(raw.exec(insert, {u"s"_qs, u"hunter2 secret"_qs, 1}));
    // The index rows get the rowids 10 to 12, and b comes before a, while the entries themselves
    // have 1 to 3. A join by rowid therefore finds nothing until the index has been rebuilt.
    QVERIFY(raw.exec(QStringLiteral("INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name) VALUES "
                                    "(10, 'b', 'bravo words', 'Kate'), (11, 'a', 'alpha words', 'Kate'), "
                                    "(12, 's', 'hunter2 secret', '')")));
}

} // namespace

class TestClipboardDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void migratesAnOldFile()
    {
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/murmela.sqlite");
        writeOldSchema(path);
        // What the start's backup asks before any store opens the file (and leaves no trace of).
        const auto layoutWouldChange
            = [&path] { return MurmelaSQLiteBackup::layoutWouldChange(path, {&ClipboardDatabase::layoutWouldChange}); };
        QVERIFY(layoutWouldChange());
        // The first pass migrates the file. The second opens the migrated file, from which one
        // index row was removed at the end of the first, and has to pass the same checks.
        for (int open = 0; open < 2; ++open) {
            ClipboardDatabase db(folder);
            QVERIFY(db.isAvailable());
            RawClipboardDb raw(db.databasePath());
            // The old table has 13 columns, so whatever follows them was added by the migration,
            // in this order.
            QCOMPARE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('clipboard_entries')")).mid(13),
                (QStringList {u"summary"_qs, u"ai_tags"_qs, u"collection_id"_qs, u"classify_attempts"_qs}));
            // The secret is gone from the table and the index.
            QCOMPARE(raw.column(QStringLiteral("SELECT id FROM clipboard_entries ORDER BY id")),
                (QStringList {u"a"_qs, u"b"_qs}));
            // The search goes through the index itself, so text left there without its entry would
            // still be found.
            QCOMPARE(
                raw.value(QStringLiteral("SELECT COUNT(*) FROM clipboard_fts WHERE clipboard_fts MATCH 'hunter2'")),
                u"0"_qs);
            const std::optional<ClipboardEntry> a = db.fetch(u"a"_qs);
            QVERIFY(a);
            // Old rows hold nothing in the added columns, which has to read as absent or empty
            // rather than as an error.
            QVERIFY(!a->summary && a->aiTags.isEmpty() && !a->collectionID);
            QCOMPARE(a->copiedAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5), Qt::UTC));
            // The index follows the entries again, so that a search finds each one by its own row.
            QCOMPARE(test::idsOf(db.fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"alpha"_qs, 10)),
                QStringList {u"a"_qs});
            // Matching on both rowid and id shows that each index row sits under the rowid of its
            // own entry, which the planted numbers did not.
            QCOMPARE(raw.column(QStringLiteral(
                         "SELECT f.entry_id FROM clipboard_fts f JOIN clipboard_entries e ON e.rowid = f.rowid "
                         "AND e.id = f.entry_id ORDER BY 1")),
                (QStringList {u"a"_qs, u"b"_qs}));
            // Checked whole once, the index is stamped; a later open counts its rows, and a row
            // lost since brings the rebuild back.
            QCOMPARE(raw.value(QStringLiteral("SELECT version FROM clipboard_index_state")), u"1"_qs);
            QVERIFY(raw.exec(QStringLiteral("DELETE FROM clipboard_fts WHERE entry_id = 'a'")));
        }
        // The second pass also ended with an index row removed. That calls for a rebuild but is
        // not a change of layout.
        QVERIFY(!layoutWouldChange());
    }

    void readsRows_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("copied_at not a time") << "copied_at" << QVariant(u"yesterday"_qs);
        QTest::newRow("kind in other case") << "content_kind" << QVariant(u"Link"_qs);
        QTest::newRow("tags not an array of texts") << "ai_tags" << QVariant(u"[1, 2]"_qs);
        QTest::newRow("tags not JSON") << "ai_tags" << QVariant(u"nope"_qs);
        QTest::newRow("empty summary") << "summary" << QVariant(u""_qs);
        QTest::newRow("empty source name") << "source_app_name" << QVariant(u""_qs);
    }
    // Each row of data overwrites one column of a valid entry through the raw connection and reads
    // the entry back. A bad value must cost only that field: the entry itself is still found.
    void readsRows()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        ClipboardFixture f;
        const std::optional<ClipboardEntry> entry = f.capture(u"https://example.org"_qs, u"Kate"_qs);
        QVERIFY(entry);
        // A column name cannot be bound as a parameter, so it is put into the statement, while the
        // value is bound.
        QVERIFY(f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET %1 = ?").arg(column), {value}));
        // A time that cannot be read becomes the current one. The second of slack lets this pass
        // even if that time is cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const std::optional<ClipboardEntry> read = f.db->fetch(entry->id);
        QVERIFY(read);
        if (column == u"copied_at")
            QVERIFY(read->copiedAt >= before);
        // Kinds are matched by exact case, so Link is unknown and falls back to Text, although the
        // entry is a link.
        if (column == u"content_kind")
            QCOMPARE(read->contentKind, ClipboardContentKind::Text);
        if (column == u"ai_tags")
            QVERIFY(read->aiTags.isEmpty());
        if (column == u"summary") {
            QVERIFY(!read->summary);
            // An empty summary counts as none, so the preview shows the entry's text instead of an
            // empty line.
            QCOMPARE(read->preview(), u"https://example.org"_qs);
        }
        if (column == u"source_app_name")
            QVERIFY(!read->sourceAppName);
    }

    // A listing shares the texts that repeat from row to row: each entry still reads its own.
    void listingKeepsEachRowsOwnTexts()
    {
        ClipboardFixture f;
        // The names are chosen to catch a mix-up between rows: Kate and Kat share a beginning and
        // both return after other names, one row has no name, and one has a letter outside ASCII.
        const QStringList apps {u"Kate"_qs, u"Kat"_qs, u"Kate"_qs, QString(), u"Kätchen"_qs, u"Kat"_qs};
        // No two of these texts share a word, so none is merged into another as a near-duplicate.
        const QStringList texts {u"alpha river"_qs, u"bravo stone"_qs, u"charlie cloud"_qs, u"delta forest"_qs,
            u"echo market"_qs, u"foxtrot lantern"_qs};
        for (int i = 0; i < apps.size(); ++i) {
            const std::optional<ClipboardEntry> entry
                = f.capture(texts.at(i), apps.at(i).isEmpty() ? std::nullopt : std::optional<QString>(apps.at(i)));
            QVERIFY(entry);
            // The ages fall from 100 to 95, so a later index is a newer entry and the listing runs
            // backwards: index 0 is found at position 5, index 5 at position 0.
            f.age(entry->id, 100 - i);
            QVERIFY(f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET detected_lang = ?, ai_tags = ?, "
                                              "collection_id = ? WHERE id = ?"),
                {i % 2 ? QVariant(u"de"_qs) : QVariant(), i == 2 ? u"[\"x\",\"y\"]"_qs : u"[]"_qs,
                    i == 4 ? QVariant(u"c1"_qs) : QVariant(), entry->id}));
        }
        const QList<ClipboardEntry> listed
            = f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, {}, 100);
        QCOMPARE(listed.size(), apps.size());
        for (int i = 0; i < apps.size(); ++i) {
            const ClipboardEntry &entry = listed.at(apps.size() - 1 - i);
            QCOMPARE(entry.text, texts.at(i));
            QCOMPARE(entry.sourceAppName, apps.at(i).isEmpty() ? std::nullopt : std::optional<QString>(apps.at(i)));
            QCOMPARE(entry.sourceAppBundle,
                apps.at(i).isEmpty() ? std::nullopt : std::optional<QString>(u"org.example."_qs + apps.at(i)));
            QCOMPARE(entry.detectedLang, i % 2 ? std::optional<QString>(u"de"_qs) : std::nullopt);
            QCOMPARE(entry.aiTags, i == 2 ? (QStringList {u"x"_qs, u"y"_qs}) : QStringList {});
            QCOMPARE(entry.collectionID, i == 4 ? std::optional<QString>(u"c1"_qs) : std::nullopt);
            // The listing and the single fetch have to agree on the whole entry, not only on the
            // fields checked above.
            QCOMPARE(entry, *f.db->fetch(entry.id));
        }
    }

    // The stored form is read from the row's bytes; every other text takes the general reading.
    void readsStoredTimes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected"); // invalid: read as now
        const QDateTime at(QDate(2024, 5, 1), QTime(9, 30, 5), Qt::UTC);
        QTest::newRow("stored form") << u"2024-05-01T09:30:05Z"_qs << at;
        QTest::newRow("lower-case zone") << u"2024-05-01T09:30:05z"_qs << at;
        // 11:30:05 at two hours ahead of UTC is 09:30:05 in UTC, the same moment as in the rows
        // above.
        QTest::newRow("with an offset") << u"2024-05-01T11:30:05+02:00"_qs << at;
        // A space in place of the T is not accepted, so the entry reads as copied now.
        QTest::newRow("a space for the T") << u"2024-05-01 09:30:05Z"_qs << QDateTime();
        QTest::newRow("no such day") << u"2024-02-30T09:30:05Z"_qs << QDateTime();
        QTest::newRow("a leap day") << u"2024-02-29T23:59:59Z"_qs
                                    << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
        // 2000 divides by 400 and has a 29 February; 1900, two rows on, divides by 100 but not by
        // 400 and has none.
        QTest::newRow("a leap day of a 400th year")
            << u"2000-02-29T00:00:00Z"_qs << QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC);
        QTest::newRow("no leap day in a 100th year") << u"1900-02-29T00:00:00Z"_qs << QDateTime();
        // One second before the epoch, so the count of seconds is negative and must not be taken
        // for an error.
        QTest::newRow("before 1970") << u"1969-12-31T23:59:59Z"_qs
                                     << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("no such hour") << u"2024-05-01T24:00:00Z"_qs << QDateTime();
        // Equal length is meant in bytes: 18 ASCII characters and two UTF-8 bytes for the last
        // letter make 20, as many as the stored form has. A check of the length alone would let it
        // through.
        QTest::newRow("not ASCII, same length") << u"2024-05-01T09:30:0\u00e9"_qs << QDateTime();
    }
    void readsStoredTimes()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        ClipboardFixture f;
        const std::optional<ClipboardEntry> entry = f.capture(u"stored times"_qs);
        QVERIFY(entry);
        // There is no WHERE clause because the fixture holds only this one entry.
        QVERIFY(f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET copied_at = ?"), {stored}));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QList<ClipboardEntry> listed
            = f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, {}, 10);
        QCOMPARE(listed.size(), 1);
        if (expected.isValid())
            QCOMPARE(listed.first().copiedAt, expected);
        else
            QVERIFY(listed.first().copiedAt >= before);
    }

    void keepsTextWithNul()
    {
        ClipboardFixture f;
        // Code that treats the text as NUL-terminated would stop after the first word. The hash
        // covers the whole text, and the search for the second word shows that the index has the
        // rest too.
        const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        const std::optional<ClipboardEntry> entry = f.capture(text);
        QVERIFY(entry);
        QCOMPARE(entry->text, text);
        QCOMPARE(entry->textHash, ClipboardContentDetector::hash(text));
        QCOMPARE(test::idsOf(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"after"_qs, 10)),
            QStringList {entry->id});
    }

    void unopenableFileStaysEmpty()
    {
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral(".murmela"));
        // A directory is created under the database's own file name, so SQLite cannot open it as a
        // file.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/murmela.sqlite")));
        ClipboardDatabase db(folder);
        QVERIFY(!db.isAvailable());
        // Without a database, writes report failure and reads give empty results, so callers need
        // no separate check before each call.
        QVERIFY(!db.save(u"text"_qs, {}, {}, false, 60));
        QVERIFY(db.fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, {}, 10).isEmpty());
        QCOMPARE(db.stats(), ClipboardStats {});
        QVERIFY(!db.applyRetention(10, 1));
    }

    void deletesWithIndexRows()
    {
        ClipboardFixture f;
        const QString a = f.capture(u"alpha one"_qs)->id;
        const QString b = f.capture(u"bravo two"_qs)->id;
        const QString c = f.capture(u"charlie three"_qs)->id;
        QVERIFY(f.db->deleteEntry(a));
        QCOMPARE(f.storedIDs(), (QStringList {b, c}));
        QCOMPARE(f.indexedIDs(), f.storedIDs());
        // An id that does not exist does not make the call fail, and the other two entries are
        // still deleted.
        QVERIFY(f.db->deleteEntries({b, c, u"missing"_qs}));
        QVERIFY(f.storedIDs().isEmpty());
        QVERIFY(f.indexedIDs().isEmpty());
    }

    void deletingSeveralIsOneTransaction()
    {
        ClipboardFixture f;
        const QString a = f.capture(u"alpha one"_qs)->id;
        const QString b = f.capture(u"bravo two"_qs)->id;
        // Triggers that let the first deletion through and refuse the second, whichever comes first.
        QVERIFY(f.raw.exec(QStringLiteral("CREATE TABLE seen (n INTEGER)")));
        // The first deletion finds the table seen empty and passes. The trigger after it then adds
        // a row, so the next deletion is aborted.
        QVERIFY(
            f.raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON clipboard_entries "
                                      "WHEN (SELECT COUNT(*) FROM seen) > 0 BEGIN SELECT RAISE(ABORT, 'no'); END")));
        QVERIFY(f.raw.exec(QStringLiteral(
            "CREATE TRIGGER note AFTER DELETE ON clipboard_entries BEGIN INSERT INTO seen VALUES (1); END")));
        // ABORT takes back only the statement that raised it. The first entry can be there again
        // only if both deletions ran in one transaction that was rolled back as a whole.
        QVERIFY(!f.db->deleteEntries({a, b}));
        QStringList both {a, b};
        both.sort();
        QCOMPARE(f.storedIDs(), both);
        // The index rows have to return with the entries, so their removal belongs to the same
        // transaction.
        QCOMPARE(f.indexedIDs(), f.storedIDs());
    }

    void exportFileIsPrivateAndRemoved()
    {
        test::TempHome home;
        // A link planted where a predictable name would be; the export must not write through it.
        const QString target = home.filePath(QStringLiteral("victim"));
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        // The proposed name is made of the current time in seconds, so it can be worked out in
        // advance. The test uses this to put a link to the victim file under it.
        const QString planted = QDir::temp().filePath(ClipboardExportFile::proposedName());
        QFile::remove(planted);
        QVERIFY(QFile::link(target, planted));
        // An empty list of entries still gives a document, which is enough for comparing bytes.
        const QByteArray document = *ClipboardDatabase::exportJSON({});
        QString temporary;
        const QString destination = home.filePath(QStringLiteral("chosen.json"));
        {
            // The inner scope matters: the temporary file lasts as long as this object, and its
            // removal is checked after the closing brace.
            ClipboardExportFile file;
            QVERIFY(file.write(document));
            temporary = file.path();
            QVERIFY(temporary.startsWith(QDir::tempPath()));
            struct stat info
            {
            };
            QCOMPARE(::stat(QFile::encodeName(temporary).constData(), &info), 0);
            // st_mode also holds the file type, so the mask keeps the permission bits alone. 0600
            // is read and write for the owner and nothing for others.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QVERIFY(file.copyTo(destination));
            QCOMPARE(::stat(QFile::encodeName(destination).constData(), &info), 0);
            // The copy at the chosen place has to be as private as the temporary file, whatever
            // the process's umask would give a new file.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        QVERIFY(!QFile::exists(temporary));
        QFile copy(destination);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), document);
        // The victim is opened again to read it from disk: its content must be what was written
        // before the link was planted.
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("keep"));
        QFile::remove(planted);
        // The folder is missing, so saving reports failure.
        QVERIFY(!ClipboardExportFile::saveTo(home.filePath(QStringLiteral("missing/folder/x.json")), document));
        QCOMPARE(ClipboardExportFile::proposedName(QDateTime::fromSecsSinceEpoch(1714555805, Qt::UTC)),
            u"murmela-clipboard-1714555805.json"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardDatabase)
#include "tst_clipboarddatabase.moc"
