/*
 * Tests the voice library database on an SQLite file of its own, made anew for each test and data
 * row. Rows go in through the class and are read back through it, while a second path, sqlfile,
 * writes and reads the same file directly to plant odd rows, damage the search index or see what
 * is really stored. Audio tests pair rows with files in the voice folder and check that both
 * change together. One test uses two threads and a raw connection to hold the write lock.
 */
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>

#include "base/Dates.h"
#include "base/Paths.h"
#include "support/SQLiteFiles.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/store/VoiceLibraryDatabase.h"

using namespace murmela;
namespace sqlfile = murmela::test::SQLiteFiles;

namespace {

// Taken once per run, so all creation times keep their distance from each other. It has
// milliseconds, which the stored times lose.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

// Both texts start out the same and the cloud id equals the id; tests change just the fields they
// are about.
VoiceItem item(const QString &id, const QDateTime &created, const QString &raw = u"some words"_qs)
{
    VoiceItem v;
    v.id = id;
    v.createdAt = created;
    v.updatedAt = created;
    v.rawText = raw;
    v.polishedText = raw;
    v.cloudID = id;
    return v;
}

// An item whose audio file of `bytes` is in the voice folder.
VoiceItem withAudio(VoiceItem v, qint64 bytes)
{
    // The file is named after the id, so two items with audio need different ids.
    v.audioRelpath = v.id + u".wav"_qs;
    v.audioMissing = false;
    QFile file(VoiceAudioStore::filePath(v.audioRelpath));
    // Only the length is set, since these tests look at a file's presence and size and never at
    // its sound.
    if (file.open(QIODevice::WriteOnly))
        file.resize(bytes);
    return v;
}

// Whether the thread is asleep (the busy handler's wait); it sleeps nowhere else here.
bool sleeping(pid_t tid)
{
    // Linux keeps a thread's state in this file; it can't be opened once the thread has ended,
    // which then counts as not asleep.
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The thread's name stands in parentheses and may hold spaces or a ")" itself, so the last ")"
    // is the one that ends it. In "12 (tst) S 1" it is at 7, and the state letter at 9.
    const qsizetype close = line.lastIndexOf(')');
    // A line without ")" gives -1 and reads as not asleep. "S" is the interruptible sleep.
    return close > 0 && line.mid(close + 2, 1) == "S";
}

} // namespace

class TestVoiceLibraryDatabase : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;
    // Declared after the home, so it is also destroyed before it, and the file is closed before
    // its folder goes.
    std::unique_ptr<VoiceLibraryDatabase> m_db;

    // Needs an open database, so a test that closes it must copy the path beforehand.
    QString file() const { return m_db->databasePath(); }

private Q_SLOTS:
    // Qt Test calls this and cleanup around each data row as well, so no row sees what another has
    // stored.
    void init()
    {
        // The database is constructed without a path, so the temporary home must be in place
        // first.
        m_home.emplace();
        m_db = std::make_unique<VoiceLibraryDatabase>();
        QVERIFY(m_db->isAvailable());
    }
    void cleanup()
    {
        // The reverse order of init: close the file, then remove the home.
        m_db.reset();
        m_home.reset();
    }

    // All 25 fields come back as written, timestamps to the second; absent texts are stored as
    // empty texts and empty texts read as absent.
    void rowsRoundTrip()
    {
        // The half second guarantees a fraction in at least one time: if kNow ends in .500, this
        // one ends in .000 but deletedAt keeps .500. The inequality checked below therefore holds
        // in every run.
        VoiceItem full = item(u"v1"_qs, kNow.addMSecs(-1500));
        full.durationMS = 1500;
        full.audioRelpath = u"v1.wav"_qs;
        full.audioSHA256 = QString(64, u'a');
        full.mime = u"audio/mp4"_qs;
        full.polishedText = u"Some words."_qs;
        full.language = u"en"_qs;
        full.engine = u"local"_qs;
        full.appName = u"Editor"_qs;
        full.source = VoiceItemSource::ImportFile;
        full.status = VoiceItemStatus::Merged;
        full.pinned = true;
        full.tagIDs = {u"t2"_qs, u"t1"_qs};
        full.noteID = u"n1"_qs;
        full.historyID = u"42"_qs;
        full.parentMergeID = u"m1"_qs;
        full.waveformJSON = u"[0.5,1]"_qs;
        full.translatedText = u"Quelques mots."_qs;
        full.translatedLang = u"fr"_qs;
        full.audioMissing = false;
        full.deletedAt = kNow;
        QVERIFY(m_db->insert(full));
        const std::optional<VoiceItem> back = m_db->item(u"v1"_qs);
        QVERIFY(back);
        QVERIFY(!(*back == full)); // the stored times lost their milliseconds
        VoiceItem whole = full;
        // Going through whole seconds drops the milliseconds just as storing does, which makes the
        // expected item equal to the one read.
        whole.createdAt = QDateTime::fromSecsSinceEpoch(full.createdAt.toSecsSinceEpoch(), Qt::UTC);
        whole.updatedAt = whole.createdAt;
        whole.deletedAt = QDateTime::fromSecsSinceEpoch(full.deletedAt->toSecsSinceEpoch(), Qt::UTC);
        QCOMPARE(*back, whole);

        VoiceItem bare = item(u"v2"_qs, kNow);
        bare.cloudID.reset();
        bare.waveformJSON.clear();
        QVERIFY(m_db->insert(bare));
        // In SQL, joining NULL to a text gives NULL, so this result also proves that none of the
        // four columns is NULL. Three empty texts leave just the bars, followed by the "[]" that
        // stands for a cleared waveform.
        QCOMPARE(sqlfile::value(file(),
                     "SELECT note_id || '|' || cloud_id || '|' || deleted_at || '|' || "
                     "waveform_json FROM voice_items WHERE id = 'v2'"),
            u"|||[]"_qs);
        const VoiceItem bareBack = *m_db->item(u"v2"_qs);
        QCOMPARE(bareBack.noteID, std::nullopt);
        QCOMPARE(bareBack.cloudID, std::nullopt);
        QCOMPARE(bareBack.deletedAt, std::nullopt);
        QCOMPARE(bareBack.waveformJSON, u"[]"_qs);
        // A second insert replaces the row.
        bare.rawText = u"second"_qs;
        QVERIFY(m_db->insert(bare));
        // One value checks two things: "1second" is a count of one row and its new text, where an
        // added row would start with 2.
        QCOMPARE(sqlfile::value(file(), "SELECT count(*) || raw_text FROM voice_items WHERE id = 'v2'"), u"1second"_qs);
        QCOMPARE(m_db->item(u"none"_qs), std::nullopt);
    }

    // What another writer left in a row is read leniently.
    void strangeRowsRead_data()
    {
        // The first four columns are texts written straight into the row; the others say what the
        // class makes of them.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<VoiceItemSource>("readSource");
        QTest::addColumn<VoiceItemStatus>("readStatus");
        QTest::addColumn<bool>("createdNow");
        QTest::addColumn<QStringList>("readTags");
        QTest::newRow("import") << u"import"_qs << u"failed"_qs << u"2025-03-01T09:15:00Z"_qs << u"[\"a\"]"_qs
                                << VoiceItemSource::ImportFile << VoiceItemStatus::Failed << false
                                << QStringList {u"a"_qs};
        // Unknown words fall back to Hotkey and Ready, broken JSON to no tags, and a time with a
        // space for the "T" and no "Z" to the present moment.
        QTest::newRow("unknown values") << u"dictation"_qs << u"archived"_qs << u"2025-03-01 09:15:00"_qs
                                        << u"not json"_qs << VoiceItemSource::Hotkey << VoiceItemStatus::Ready << true
                                        << QStringList();
        // Fractions of a second make a time unreadable too, and a tag that is not a text is left
        // out.
        QTest::newRow("fractions") << u"merge"_qs << u"merged"_qs << u"2025-03-01T09:15:00.250Z"_qs << u"[1]"_qs
                                   << VoiceItemSource::Merge << VoiceItemStatus::Merged << true << QStringList();
    }
    void strangeRowsRead()
    {
        QFETCH(QString, source);
        QFETCH(QString, status);
        QFETCH(QString, created);
        QFETCH(QString, tags);
        // The arguments are filled in as one call, so a percent sign in one value is never taken
        // for another's place. The values go in unescaped and must hold no single quote.
        QVERIFY(sqlfile::exec(file(),
            QStringLiteral("INSERT INTO voice_items (id, created_at, updated_at, source, status, tag_ids_json) "
                           "VALUES ('odd', '%1', '%1', '%2', '%3', '%4')")
                .arg(created, source, status, tags)
                .toUtf8()));
        // The second of slack admits a present time that was cut to whole seconds, while the times
        // from 2025 remain far below it.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const VoiceItem read = *m_db->item(u"odd"_qs);
        QTEST(read.source, "readSource");
        QTEST(read.status, "readStatus");
        QTEST(read.createdAt >= before, "createdNow");
        QTEST(read.tagIDs, "readTags");
    }

    void searchMatchesASubstring_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // Newest first: "a" is 10 minutes old and "e" 6.
        const QStringList all {u"e"_qs, u"d"_qs, u"c"_qs, u"b"_qs, u"a"_qs};
        // One character is too short to search for and filters nothing; as a real search it would
        // not have found "ok then".
        QTest::newRow("one character after trimming") << u" a "_qs << all;
        // Length is counted in visible characters: "e" with a combining accent is two code units
        // but still just one, so the list is unfiltered.
        QTest::newRow("one grapheme of two code units") << u"e\u0301"_qs << all;
        QTest::newRow("two characters") << u"ok"_qs << QStringList {u"b"_qs, u"a"_qs};
        QTest::newRow("a quote") << u"it's"_qs << QStringList {u"c"_qs};
        QTest::newRow("letter case") << u"AB"_qs << QStringList {u"d"_qs};
        // The percent sign is not escaped and works as the LIKE wildcard, so "1%3" finds "1 2 3".
        QTest::newRow("percent matches any run") << u"1%3"_qs << QStringList {u"e"_qs};
        // "a_c" finds the "abc" inside "xabcx".
        QTest::newRow("underscore matches one") << u"a_c"_qs << QStringList {u"d"_qs};
        QTest::newRow("no match") << u"zebra"_qs << QStringList();
    }
    void searchMatchesASubstring()
    {
        const std::pair<const char16_t *, const char16_t *> texts[]
            = {{u"a", u"ok then"}, {u"b", u"OK"}, {u"c", u"it's late"}, {u"d", u"xabcx"}, {u"e", u"1 2 3"}};
        int minute = 10;
        for (const auto &[id, text] : texts) {
            // The raw text is left empty, so a hit can come from the polished text alone.
            VoiceItem v = item(QString::fromUtf16(id), kNow.addSecs(-60 * minute--), QString());
            v.polishedText = QString::fromUtf16(text);
            QVERIFY(m_db->insert(v));
        }
        QFETCH(QString, search);
        QStringList ids;
        for (const VoiceItem &v : m_db->list(false, false, search, false, false, 500))
            ids << v.id;
        QTEST(ids, "found");
    }

    // The search finds what a scan of every row with the LIKE finds, in the same order: through
    // the search index for a rare term, walking the newest items for one held by thousands, and
    // after edits, removals and another writer's rows.
    void searchReadsAsTheScanDoes()
    {
        QList<VoiceItem> filler;
        // The newest of these is 95,901 seconds old, while the texts below are at most 6,000, so
        // "h" is the newest item with "common" and the fillers come after it.
        for (int i = 0; i < 4100; ++i)
            filler.append(item(u"f%1"_qs.arg(i), kNow.addSecs(-100000 + i), u"filler common words %1"_qs.arg(i)));
        QVERIFY(m_db->insertAll(filler));
        // Chosen for where an index and LIKE could differ: letter case, double quotes, and the
        // umlaut pair, as SQLite's built-in LIKE ignores case for ASCII letters only.
        const std::pair<const char16_t *, const char16_t *> texts[]
            = {{u"a", u"a zebrafinch sang"}, {u"b", u"ZebraFinch at noon"}, {u"c", u"it\"s \"quoted\" here"},
                {u"d", u"\u00c4rger im Haus"}, {u"e", u"\u00e4rger im Haus"}, {u"f", u"oldword once"},
                {u"g", u"gonebyhand"}, {u"h", u"common but newest"}};
        int minute = 100;
        for (const auto &[id, text] : texts)
            QVERIFY(m_db->insert(item(QString::fromUtf16(id), kNow.addSecs(-60 * minute--), QString::fromUtf16(text))));
        // After the edit "oldword" must find nothing and "newword" this item, so the index has to
        // drop the earlier words.
        VoiceItem edited = *m_db->item(u"f"_qs);
        edited.rawText = u"newword now"_qs;
        QVERIFY(m_db->insert(edited));
        // This removal and the insert after it bypass the class, yet a search has to take both
        // into account.
        QVERIFY(sqlfile::exec(file(), "DELETE FROM voice_items WHERE id = 'g'"));
        QVERIFY(sqlfile::exec(file(),
            "INSERT OR REPLACE INTO voice_items (id, created_at, updated_at, raw_text, polished_text) "
            "VALUES ('w', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', 'another zebrafinch', '')"));
        // Drops "b" from the results although its text still matches.
        QVERIFY(m_db->softDelete(u"b"_qs, false));

        // Covers rare and common terms, both wildcards, a two-letter term, words that are gone and
        // one that never was. "words 40" finds 111 fillers: 40, 400 to 409 and 4000 to 4099.
        const QStringList terms {u"zebrafinch"_qs, u"ZEBRA"_qs, u"fin"_qs, u"common"_qs, u"\"quoted\""_qs,
            u"\u00c4rger"_qs, u"zeb%nch"_qs, u"a_ze"_qs, u"ze"_qs, u"oldword"_qs, u"newword"_qs, u"gonebyhand"_qs,
            u"quokka"_qs, u"words 40"_qs};
        for (const QString &term : terms) {
            QStringList found;
            for (const VoiceItem &v : m_db->list(false, false, term, false, false, 500))
                found << v.id;
            // Single quotes are doubled for the SQL literal. Wildcards are left as they are,
            // because the search doesn't escape them either.
            QByteArray quoted = term.toUtf8();
            quoted.replace("'", "''");
            // The reference answer, without the index. The rowid settles the order of equal times,
            // and the limit sits in the inner query so that it cuts rows before their ids are
            // joined. For no match the joined value is NULL, which has to arrive as an empty text.
            const QString scanned = sqlfile::value(file(),
                "SELECT group_concat(id, ',') FROM (SELECT id FROM voice_items WHERE (deleted_at IS NULL OR "
                "deleted_at = '') AND status NOT IN ('deleted', 'merged') AND (raw_text LIKE '%"
                    + quoted + "%' OR polished_text LIKE '%" + quoted
                    + "%') ORDER BY created_at DESC, rowid LIMIT 500)");
            QCOMPARE(found.join(u','), scanned);
        }
        // 4,101 items hold the word, so the limit is what ends the list.
        QCOMPARE(m_db->list(false, false, u"common"_qs, false, false, 500).size(), 500);
        // "a" and the other writer's "w"; "b" was deleted above.
        QCOMPARE(m_db->list(false, false, u"zebrafinch"_qs, false, false, 500).size(), 2);
    }

    // An index another writer left short, or with rows of no item, is made again by the first
    // search after the open.
    void searchIndexMadeAgainAfterTheOpen_data()
    {
        QTest::addColumn<QByteArray>("damage");
        // Leaves an index that is present but incomplete, so finding the table is no proof that it
        // can be used.
        QTest::newRow("rows lost") << QByteArray("DELETE FROM voice_items_fts WHERE rowid % 2 = 0");
        QTest::newRow("no index yet") << QByteArray("DROP TABLE voice_items_fts");
        // The opposite case: an indexed row whose item doesn't exist, and whose words match the
        // search below.
        QTest::newRow("rows of no item") << QByteArray(
            "INSERT INTO voice_items_fts(rowid, words) VALUES (9999, 'zebrafinch ghost')");
    }
    void searchIndexMadeAgainAfterTheOpen()
    {
        QFETCH(QByteArray, damage);
        QList<VoiceItem> items;
        for (int i = 0; i < 6; ++i)
            items.append(item(u"v%1"_qs.arg(i), kNow.addSecs(-60 * i), u"zebrafinch number %1"_qs.arg(i)));
        QVERIFY(m_db->insertAll(items));
        // Copied now, because file() reads it from the database object that the next line
        // destroys.
        const QString path = file();
        m_db.reset();
        QVERIFY(sqlfile::exec(path, damage));
        m_db = std::make_unique<VoiceLibraryDatabase>();
        // This search must come before the count below, since it is what makes the index again.
        QCOMPARE(m_db->list(false, false, u"zebrafinch"_qs, false, false, 500).size(), 6);
        // FTS5 keeps one docsize row for each indexed row, so this counts the index itself: six
        // means that the lost rows are back and the row of no item is gone.
        QCOMPARE(sqlfile::value(path, "SELECT count(*) FROM voice_items_fts_docsize"), u"6"_qs);
    }

    // The list's filters and the not-deleted rule of an empty deletion time.
    void listFilters()
    {
        VoiceItem merged = item(u"merged"_qs, kNow.addSecs(-50));
        merged.status = VoiceItemStatus::Merged;
        VoiceItem deleted = item(u"deleted"_qs, kNow.addSecs(-40));
        // The status is left alone, so the deletion time by itself has to hide this item.
        deleted.deletedAt = kNow;
        VoiceItem pinned = withAudio(item(u"pinned"_qs, kNow.addSecs(-30)), 4);
        pinned.pinned = true;
        QVERIFY(m_db->insertAll({merged, deleted, pinned, item(u"plain"_qs, kNow.addSecs(-20))}));
        QVERIFY(sqlfile::exec(file(), "UPDATE voice_items SET deleted_at = '' WHERE id = 'plain'"));
        const auto ids = [](const QList<VoiceItem> &items) {
            QStringList list;
            for (const VoiceItem &v : items)
                list << v.id;
            return list;
        };
        // The creation times rise in the order of insertion, so the last item inserted is listed
        // first.
        QCOMPARE(ids(m_db->list(false, false, {}, false, false, 500)), (QStringList {u"plain"_qs, u"pinned"_qs}));
        // The second flag brings back merged items, while the deleted one stays hidden.
        QCOMPARE(ids(m_db->list(false, true, {}, false, false, 500)),
            (QStringList {u"plain"_qs, u"pinned"_qs, u"merged"_qs}));
        // The limit counts from the newest, so the two older items fall away.
        QCOMPARE(ids(m_db->list(true, true, {}, false, false, 2)), (QStringList {u"plain"_qs, u"pinned"_qs}));
        // The last two flags narrow the list to the single item that is pinned and has audio.
        QCOMPARE(ids(m_db->list(false, false, {}, true, true, 500)), QStringList {u"pinned"_qs});
        // A deletion stays on this list until it is confirmed, after which the list is empty
        // although the item is still deleted.
        QCOMPARE(ids(m_db->unconfirmedDeletions(10)), QStringList {u"deleted"_qs});
        m_db->confirmDeletions({u"deleted"_qs});
        QVERIFY(m_db->unconfirmedDeletions(10).isEmpty());

        // Deleting an id that doesn't exist reports failure.
        QVERIFY(!m_db->softDelete(u"unknown"_qs, true));
        // With true the audio goes as well: the file is removed and the row's path cleared, but
        // the words remain readable.
        QVERIFY(m_db->softDelete(u"pinned"_qs, true));
        const VoiceItem gone = *m_db->item(u"pinned"_qs);
        QCOMPARE(gone.status, VoiceItemStatus::Deleted);
        QVERIFY(gone.deletedAt);
        QVERIFY(gone.audioMissing);
        QCOMPARE(gone.audioRelpath, QString());
        QCOMPARE(gone.rawText, u"some words"_qs);
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(u"pinned.wav"_qs)));
    }

    // Cloud keys are rows of their own; keys taken in from elsewhere never replace one here.
    void cloudAudioKeys()
    {
        // No item "v" is inserted in this test, so a key can be stored without one.
        QCOMPARE(m_db->cloudAudioKey(u"v"_qs), std::nullopt);
        QVERIFY(m_db->setCloudAudioKey(u"v"_qs, u"k1"_qs));
        // An empty key can be stored, but reads back as no key.
        QVERIFY(m_db->setCloudAudioKey(u"empty"_qs, QString()));
        // Succeeds although "v" already has a key: that pair is passed over and the new one for
        // "w" still goes in.
        QVERIFY(m_db->adoptCloudAudioKeys({{u"v"_qs, u"old"_qs}, {u"w"_qs, u"k2"_qs}}));
        QCOMPARE(m_db->cloudAudioKey(u"v"_qs), std::optional(u"k1"_qs));
        QCOMPARE(m_db->cloudAudioKey(u"w"_qs), std::optional(u"k2"_qs));
        QCOMPARE(m_db->cloudAudioKey(u"empty"_qs), std::nullopt);
    }

    // Each version is one transaction: the later one is the only active one and its texts are
    // the item's; a version that cannot be written leaves the earlier one active.
    void versionsLeaveOneActive()
    {
        QVERIFY(m_db->insert(item(u"v"_qs, kNow)));
        QVERIFY(m_db->addTranscriptVersion(u"v"_qs, VoiceTranscriptKind::Stt, u"first"_qs, u"First."_qs));
        const std::optional<VoiceTranscriptVersion> second
            = m_db->addTranscriptVersion(u"v"_qs, VoiceTranscriptKind::Retranscribe, u"second"_qs, u"Second."_qs);
        QVERIFY(second && second->isActive);
        // All active kinds are joined into one text, so a single comparison shows both which
        // version is active and that it is alone; two would read as a list with a comma.
        const auto active = [this] {
            return sqlfile::value(file(),
                "SELECT group_concat(kind) FROM voice_transcript_versions WHERE voice_id = 'v' AND is_active = 1");
        };
        QCOMPARE(active(), u"retranscribe"_qs);
        QCOMPARE(m_db->item(u"v"_qs)->polishedText, u"Second."_qs);

        // The trigger makes the next version's insert fail inside the database. Whatever was done
        // in the same transaction, such as making the earlier version inactive, must then be
        // undone.
        QVERIFY(sqlfile::exec(file(),
            "CREATE TRIGGER refuse BEFORE INSERT ON voice_transcript_versions "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QCOMPARE(
            m_db->addTranscriptVersion(u"v"_qs, VoiceTranscriptKind::Polish, u"third"_qs, u"Third."_qs), std::nullopt);
        QCOMPARE(active(), u"retranscribe"_qs);
        QCOMPARE(m_db->item(u"v"_qs)->polishedText, u"Second."_qs);
    }

    // An insert while another connection writes waits for it and then succeeds.
    void anInsertWaitsForAnotherWriter()
    {
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file()).constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT below, so the
        // insert on the other thread can't go through before then.
        QCOMPARE(sqlite3_exec(other,
                     "BEGIN IMMEDIATE; INSERT INTO voice_items (id, created_at, updated_at) "
                     "VALUES ('theirs', 'x', 'x');",
                     nullptr, nullptr, nullptr),
            SQLITE_OK);
        // 0 means that the writer hasn't started. The result below is -1 while the insert is
        // running, then 0 for failure or 1 for success. Both are shared by two threads and hence
        // atomic.
        std::atomic<pid_t> tid {0};
        std::atomic<int> result {-1};
        std::thread writer([&] {
            tid = gettid();
            // From here to the join the database object belongs to the writer thread; this thread
            // works on its own connection.
            result = m_db->insert(item(u"mine"_qs, kNow)) ? 1 : 0;
        });
        // The writer is in the busy wait (or it failed at once, which the result shows).
        QTRY_VERIFY(result.load() != -1 || (tid.load() != 0 && sleeping(tid.load())));
        // Read before the lock is released, so -1 proves that the insert was still waiting. It is
        // compared after the join, as a failed comparison returns at once and destroying a thread
        // not yet joined ends the process.
        const int early = result.load();
        QCOMPARE(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        writer.join();
        sqlite3_close(other);
        QCOMPARE(early, -1);
        QCOMPARE(result.load(), 1);
        QVERIFY(m_db->item(u"mine"_qs));
    }

    // Audio is stripped by age from every row and by size from the oldest not-deleted rows,
    // whatever their pin or status, until the folder is under the cap.
    void purgeStripsTheOldestAudio_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("aged"); // the oldest rows, 31 days old
        QTest::addColumn<int>("bytes"); // of each row's file
        QTest::addColumn<int>("retention");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("stripped"); // the oldest rows that lose their audio
        // The aged row is the one that is pinned and merged, and neither spares it. A cap of 0
        // sets no limit, or the other two files would go too.
        QTest::newRow("30 days, pinned and merged too") << 3 << 1 << 10 << 30 << qint64(0) << 1;
        // 3,072 bytes are over 2,048; stripping one row leaves exactly the cap, which is enough.
        QTest::newRow("over the cap, oldest first") << 3 << 0 << 1024 << 0 << qint64(2048) << 1;
        // A total equal to the cap is not over it.
        QTest::newRow("at the cap") << 3 << 0 << 1024 << 0 << qint64(3072) << 0;
        // Age takes 10 of the 6,000 bytes, and the remaining 5,990 are one over the cap, so the
        // size phase takes one more: 11.
        QTest::newRow("6,000 rows: age and cap reach the oldest") << 6000 << 10 << 1 << 30 << qint64(5989) << 11;
        // 0 switches off both phases, and even files 31 days old stay.
        QTest::newRow("retention 0, cap 0") << 3 << 3 << 1024 << 0 << qint64(0) << 0;
    }
    void purgeStripsTheOldestAudio()
    {
        QFETCH(int, rows);
        QFETCH(int, aged);
        QFETCH(int, bytes);
        QFETCH(int, retention);
        QFETCH(qint64, cap);
        QFETCH(int, stripped);
        QList<VoiceItem> items;
        for (int i = 0; i < rows; ++i) {
            // A higher i is always newer: aged rows lie a second apart, the others a minute apart.
            // The oldest of those in the 6,000-row case is 5,990 minutes or about four days old,
            // far from the 30-day limit.
            const QDateTime created = i < aged ? kNow.addDays(-31).addSecs(i) : kNow.addSecs(-(rows - i) * 60);
            VoiceItem v = withAudio(item(QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0')), created), bytes);
            // The oldest row is the first to be stripped, so it carries the pin and the merged
            // status.
            v.pinned = i == 0;
            v.status = i == 0 ? VoiceItemStatus::Merged : VoiceItemStatus::Ready;
            items.append(v);
        }
        QVERIFY(m_db->insertAll(items));
        // The return value counts the items that lost their audio in both phases together.
        QCOMPARE(m_db->purgeAudio(retention, cap), stripped);
        // For each row the missing flag, the path and the file on disk must agree, and only the
        // oldest may have changed.
        for (int i = 0; i < rows; ++i) {
            const VoiceItem v = *m_db->item(items[i].id);
            const bool gone = i < stripped;
            QCOMPARE(v.audioMissing, gone);
            QCOMPARE(v.audioRelpath.isEmpty(), gone);
            QCOMPARE(QFile::exists(VoiceAudioStore::filePath(items[i].audioRelpath)), !gone);
        }
    }

    // A deleted item's audio, which the size phase may not take, counts toward the total; a file
    // no row names (a join a kill cut short) does not, so it never costs an item its audio.
    void purgeNeverTakesADeletedItemsAudio()
    {
        VoiceItem deleted = withAudio(item(u"old"_qs, kNow.addSecs(-300)), 1000);
        deleted.status = VoiceItemStatus::Deleted;
        QVERIFY(m_db->insertAll({deleted, withAudio(item(u"new"_qs, kNow), 10)}));
        QFile stray(VoiceAudioStore::filePath(u"stray.wav"_qs));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.resize(1000);
        stray.close();
        // The rows name 1,010 bytes, under the cap of 1,500. With the stray file it would be
        // 2,010, and "new" would lose its audio.
        QCOMPARE(m_db->purgeAudio(0, 1500), 0);
        QVERIFY(!m_db->item(u"new"_qs)->audioMissing);
        // Now 1,010 is over 500 and "new" is the only item that may be stripped. The purge ends
        // there, though the deleted item's 1,000 bytes are still over the cap.
        QCOMPARE(m_db->purgeAudio(0, 500), 1);
        QVERIFY(m_db->item(u"new"_qs)->audioMissing);
        QVERIFY(!m_db->item(u"old"_qs)->audioMissing);
        // 1,000 bytes each from the deleted item and the stray file: this total covers the whole
        // folder, unlike the sum the purge goes by.
        QCOMPARE(VoiceAudioStore::totalBytes(), qint64(2000));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceLibraryDatabase)
#include "tst_voicelibrarydatabase.moc"
