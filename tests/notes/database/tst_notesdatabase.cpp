/*
 * Tests the notes database through its public calls, with a raw SQLite connection to the same file
 * for what those calls don't show. The typical path is to make a NotesFixture, create notes with
 * f.note(), alter rows behind the store's back where needed, act, then compare reads with raw
 * counts. Work done on opening, such as purging old trash or rebuilding an index, is reached with
 * f.reopen(). The sync journal, notes_sync_dirty, is checked along the way, and several tests
 * empty it first so that only the step under test can fill it. The last test damages the file
 * itself and rebuilds it.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaSQLiteSalvage.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// Gives the stored text form, so the result can go straight into a time column; a negative count
// would give a time to come.
QString daysAgo(int days)
{
    return NotesDatabase::timestampText(QDateTime::currentDateTimeUtc().addDays(-days));
}

// Rows of every table that holds a note's content or points at it, for one note.
QStringList noteTraces(test::RawDb &raw, const QString &id)
{
    QStringList traces;
    // Pairs of a label and a count query. The labels of tables that still hold rows are returned,
    // so a failed comparison names the tables. Eight pairs mean that a size of 8 stands for a note
    // with every trace in place.
    const char *queries[][2] = {
        {"notes", "SELECT count(*) FROM notes WHERE id = '%1'"},
        {"links", "SELECT count(*) FROM note_tag_links WHERE note_id = '%1'"},
        {"reminders", "SELECT count(*) FROM note_reminders WHERE note_id = '%1'"},
        {"revisions", "SELECT count(*) FROM note_revisions WHERE note_id = '%1'"},
        {"calendar", "SELECT count(*) FROM note_calendar_links WHERE note_id = '%1'"},
        {"wiki", "SELECT count(*) FROM note_wiki_refs WHERE source_note_id = '%1'"},
        {"daily", "SELECT count(*) FROM note_daily_identity WHERE note_id = '%1'"},
        {"fts", "SELECT count(*) FROM notes_fts WHERE note_id = '%1'"},
    };
    for (const auto &query : queries) {
        // A table counts once however many rows it has for the note.
        if (raw.scalar(QString::fromLatin1(query[1]).arg(id)) > 0)
            traces.append(QString::fromLatin1(query[0]));
    }
    return traces;
}

// Gives a note everything that hangs off it in the other tables.
void addTraces(test::RawDb &raw, const QString &id)
{
    // Fills six tables; the rows in notes and notes_fts come from creating the note, which makes
    // the eight that noteTraces looks for. Row ids contain the note's id, so two notes can both be
    // given traces without a clash.
    const QString now = NotesDatabase::nowText();
    QVERIFY(raw.exec(QStringLiteral(
        "INSERT INTO note_tag_links VALUES ('%1', 't1');"
        "INSERT INTO note_reminders (id, note_id, remind_text, remind_at) VALUES ('r-%1', '%1', 'x', '%2');"
        "INSERT INTO note_revisions (id, note_id, title, body, saved_at) VALUES ('v-%1', '%1', 'old', 'old body', "
        "'%2');"
        "INSERT INTO note_calendar_links (id, note_id, provider, provider_item_id, created_at, updated_at) "
        "VALUES ('c-%1', '%1', 'eds', 'e-%1', '%2', '%2');"
        "INSERT INTO note_wiki_refs VALUES ('%1', 'title:other');"
        "INSERT INTO note_daily_identity VALUES ('day-%1', '%1', '%2');")
                         .arg(id, now)));
}

} // namespace

class TestNotesDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timestampsReadEveryFormOfTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: not a time

        QTest::newRow("whole seconds, Z") << "2026-03-01T10:20:30Z"
                                          << "2026-03-01T10:20:30.000Z";
        QTest::newRow("fraction, Z") << "2026-03-01T10:20:30.250Z"
                                     << "2026-03-01T10:20:30.250Z";
        // 12:20:30 at two hours ahead of UTC is 10:20:30 in UTC.
        QTest::newRow("offset") << "2026-03-01T12:20:30+02:00"
                                << "2026-03-01T10:20:30.000Z";
        // A negative offset is added: 04:50:30.5 plus 5 h 30 min is 10:20:30.5. The single
        // fraction digit means 500 ms, not 5.
        QTest::newRow("fraction and negative offset") << "2026-03-01T04:50:30.5-05:30"
                                                      << "2026-03-01T10:20:30.500Z";
        QTest::newRow("not a time") << "yesterday"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void timestampsReadEveryFormOfTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = NotesDatabase::parseTimestamp(text);
        // Checked first, so that text which is no time must give none, and not merely some wrong
        // time.
        QCOMPARE(parsed.has_value(), !utc.isEmpty());
        if (parsed)
            QCOMPARE(parsed->toUTC().toString(Qt::ISODateWithMs), utc);
    }

    void storedTimesWithFractionOrOffsetReadAsThemselves()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Dated"));
        // Set directly in the row, since the point is to read forms that another writer may have
        // left. 05:00:00.750 at three hours ahead is 02:00:00.750 in UTC.
        f.setColumn(note.id, QStringLiteral("updated_at"), QStringLiteral("2026-01-02T05:00:00.750+03:00"));
        f.setColumn(note.id, QStringLiteral("created_at"), QStringLiteral("2025-12-31T23:00:00.125Z"));
        const auto read = f.db->note(note.id);
        QVERIFY(read);
        QCOMPARE(read->updatedAt.toUTC().toString(Qt::ISODateWithMs), QStringLiteral("2026-01-02T02:00:00.750Z"));
        QCOMPARE(read->createdAt.toUTC().toString(Qt::ISODateWithMs), QStringLiteral("2025-12-31T23:00:00.125Z"));
    }

    // Stored times of the stored form's length are taken apart in place: they read as the full
    // reader reads them, a day or an hour out of range or a byte that is no digit included.
    void storedTimesReadAsTheFullReaderReadsThem_data()
    {
        // Each text is 20 characters long, like 2026-01-02T05:00:00Z, so its length alone can't
        // send it to the full reader. No expected time is given: the test asks parseTimestamp for
        // it.
        QTest::addColumn<QString>("text");

        QTest::newRow("last second of a month") << "2026-02-28T23:59:59Z";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z";
        QTest::newRow("no leap day") << "2026-02-29T00:00:00Z";
        QTest::newRow("hour 24") << "2026-01-02T24:00:00Z";
        QTest::newRow("month 13") << "2026-13-02T05:00:00Z";
        QTest::newRow("a letter for a digit") << "2026-0x-02T05:00:00Z";
        // The colon follows 9 in ASCII. Digit arithmetic without an upper bound would take "0:" as
        // 0 * 10 + 10, a believable day 10.
        QTest::newRow("a colon for a digit") << "2026-01-0:T05:00:00Z";
        // The space lies below 0 in ASCII and so covers the lower bound of the digit check.
        QTest::newRow("a space for a digit") << " 026-01-02T05:00:00Z";
        QTest::newRow("year 0") << "0000-01-02T05:00:00Z";
    }

    void storedTimesReadAsTheFullReaderReadsThem()
    {
        QFETCH(QString, text);
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Dated"));
        f.setColumn(note.id, QStringLiteral("updated_at"), text);
        // Taken before the first read and again after the last, to bracket any time that a reader
        // makes up from the clock.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const auto read = f.db->note(note.id);
        // The list reads its notes by another call than note(), so the same text is checked
        // through both.
        NotesDatabase::NotesListQuery query;
        query.pageSize = 10;
        const QList<NoteItem> page = f.db->fetchNotesListSync(query).notes;
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY(read);
        QCOMPARE(page.size(), 1);
        const auto parsed = NotesDatabase::parseTimestamp(text);
        for (const NoteItem &seen : {*read, page.first()}) {
            // Compares instants, so the two may differ in how they represent UTC.
            if (parsed)
                QCOMPARE(seen.updatedAt.toMSecsSinceEpoch(), parsed->toMSecsSinceEpoch());
            else // the full reader's time for what is not a time: the time it was read
                QVERIFY(seen.updatedAt >= before && seen.updatedAt <= after);
        }
    }

    void titleHeuristics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title"); // "<untitled>": the localized untitled text

        // One more than the longest title that stays whole. From 61 characters on, 57 are kept and
        // an ellipsis is added, which gives 58.
        const QString sixtyOne = QString(61, QLatin1Char('a'));
        QTest::newRow("first line after empty lines") << "\n\n  word  \nsecond"
                                                      << "word";
        QTest::newRow("sixty-one characters") << sixtyOne << QString(57, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("sixty characters stay") << QString(60, QLatin1Char('b')) << QString(60, QLatin1Char('b'));
        QTest::newRow("empty") << ""
                               << "<untitled>";
        QTest::newRow("line feeds only") << "\n\n\n"
                                         << "<untitled>";
        // Empty lines are skipped, but a line of blanks counts as the first line. Trimmed, it
        // leaves nothing, and the later text is not used instead.
        QTest::newRow("blank first line") << "   \nlater text"
                                          << "<untitled>";
        // 61 user-perceived characters, each a letter and a combining accent.
        QString accented;
        // Makes 122 code units for 61 characters. A cut counted in code units would keep 57 units,
        // which is 28 accented letters and a bare e.
        for (int i = 0; i < 61; ++i)
            accented += QStringLiteral("e\u0301");
        QString kept;
        for (int i = 0; i < 57; ++i)
            kept += QStringLiteral("e\u0301");
        QTest::newRow("clusters, not code units") << accented << kept + QChar(0x2026);
    }

    void titleHeuristics()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        // Looked up when the test runs, because the text depends on the language in use.
        if (title == QLatin1String("<untitled>"))
            title = AppLanguageStore::shared().t(u"notes.untitled");
        QCOMPARE(NoteTitleHeuristics::title(text), title);
        // If the lookup gave back its own key, both sides of the comparison above could agree on
        // it; this catches that case.
        QVERIFY(title != QLatin1String("notes.untitled"));
    }

    void createdNoteReadsBackWithItsTags()
    {
        NotesFixture f;
        // The tags are given out of order and with tag-b twice; they read back sorted and without
        // the duplicate.
        const NoteItem note = f.note(QStringLiteral("Title"), QStringLiteral("Body"), kInbox,
            {QStringLiteral("tag-b"), QStringLiteral("tag-a"), QStringLiteral("tag-b")});
        // Position 14 follows 8 digits, a hyphen, 4 digits and another hyphen, so the id has to be
        // stored without braces.
        QCOMPARE(note.id.at(14), QLatin1Char('7')); // the version digit of a UUID version 7
        QCOMPARE(note.createdAt, note.updatedAt);
        QCOMPARE(note.blocksJSON, QStringLiteral("[]"));
        const auto read = f.db->note(note.id);
        QVERIFY(read);
        QCOMPARE(read->tagIDs, (QStringList {QStringLiteral("tag-a"), QStringLiteral("tag-b")}));
        QCOMPARE(read->title, note.title);
        // Holds only if the note handed back on creation has no finer time than the stored text
        // can keep.
        QCOMPARE(read->createdAt, note.createdAt);
        auto raw = f.raw();
        // Creating a note with tags makes one journal entry for the note's id, not one more for
        // each tag link.
        QCOMPARE(
            raw.scalar(QStringLiteral("SELECT count(*) FROM notes_sync_dirty WHERE entity_id = '%1'").arg(note.id)), 1);
    }

    // A save of a note with no text trashes it, unless its blocks hold what text does not.
    void emptySaveTrashesOnlyNotesWithNothingInThem_data()
    {
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<bool>("kept");

        QTest::newRow("no blocks") << "[]" << false;
        QTest::newRow("image") << R"([{"attachment_id":"a1","type":"image"}])" << true;
        QTest::newRow("canvas")
            << R"([{"items_canvas":[{"h":1,"id":"c","kind":"sticky","w":1,"x":0,"y":0}],"type":"canvas"}])" << true;
        // The canvas element lacks "h": it cannot be read here, so what it holds is unknown.
        QTest::newRow("canvas element that does not decode")
            << R"([{"items_canvas":[{"id":"c","kind":"sticky","w":1,"x":0,"y":0}],"type":"canvas"},)"
               R"({"attachment_id":"a1","type":"image"}])"
            << true;
        // What such a block holds can't be told, so the note is kept, as with the element that
        // doesn't decode.
        QTest::newRow("block without a type") << R"([{"text":"?"}])" << true;
    }

    void emptySaveTrashesOnlyNotesWithNothingInThem()
    {
        QFETCH(QString, blocks);
        QFETCH(bool, kept);
        NotesFixture f;
        // Title and body are set to whitespace, not to empty strings: both must count as no text,
        // leaving the blocks to decide.
        NoteItem note = f.note(QStringLiteral("Had text"));
        note.title = QStringLiteral("  ");
        note.body = QStringLiteral("\n\t");
        note.blocksJSON = blocks;
        QVERIFY(f.db->updateNote(note));
        QCOMPARE(f.db->note(note.id).has_value(), kept);
        // A note that is not kept must turn up in the trash; vanishing altogether would fail here.
        QCOMPARE(f.ids(f.db->recentlyDeletedNotes()).contains(note.id), !kept);
        // The save that reads the note back in its transaction hands back what a read finds after
        // it, and no note when it trashed the note.
        NoteItem other = f.note(QStringLiteral("Had text too"));
        other.title = note.title;
        other.body = note.body;
        other.blocksJSON = blocks;
        const NotesDatabase::SavedNote saved = f.db->updateNoteReadingBack(other);
        // Moving the note to the trash still counts as a successful save, so callers have to look
        // at the note member to learn whether it is live.
        QVERIFY(saved.saved);
        QCOMPARE(saved.note, f.db->note(other.id));
        QCOMPARE(saved.note.has_value(), kept);
    }

    void savedImagesSurviveAnElementThatDoesNotDecode()
    {
        NotesFixture f;
        NoteItem note = f.note(QStringLiteral("Pictures"));
        // The canvas element has an id and nothing else. With text in the body the note isn't
        // trashed, so this shows what a normal save does to the blocks beside an unreadable one.
        note.blocksJSON = QStringLiteral(
            R"([{"attachment_id":"a1","type":"image"},{"items_canvas":[{"id":"bad"}],"type":"canvas"}])");
        note.body = QStringLiteral("Caption text");
        QVERIFY(f.db->updateNote(note));
        const auto read = f.db->note(note.id);
        QVERIFY(read);
        QVERIFY2(read->blocksJSON.contains(QLatin1String("a1")), qPrintable(read->blocksJSON));
    }

    void trashAndRestoreKeepTheFullTextIndexToTheLiveNotes()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Zeppelin"), QStringLiteral("airship"));
        // Lower case and only the start of the word, so the search has to match prefixes and
        // ignore case.
        const NotesDatabase::ListFilter search = test::searchFor(QStringLiteral("zepp"));
        QCOMPARE(f.ids(f.db->notes(search)), QStringList {note.id});
        QVERIFY(f.db->deleteNote(note.id));
        QVERIFY(!f.db->note(note.id));
        QVERIFY(f.db->notes(search).isEmpty());
        QCOMPARE(f.ids(f.db->recentlyDeletedNotes()).value(0), note.id);
        QVERIFY(f.db->restoreNote(note.id));
        QCOMPARE(f.ids(f.db->notes(search)), QStringList {note.id});
        auto raw = f.raw();
        // One row after the restore: a row left behind by the trashing would make it two.
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_fts"), 1);
    }

    // A save that changes nothing writes only the new time and the journal entry (the next push
    // carries it): the full-text row stays as it is. A change of the text rewrites that row, any
    // other change only the note.
    void aSaveWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("textWritten");
        QTest::addColumn<bool>("noteWritten");
        QTest::newRow("nothing") << "" << false << false;
        QTest::newRow("the body") << "body" << true << true;
        QTest::newRow("the title") << "title" << true << true;
        QTest::newRow("the pin") << "pin" << false << true;
        QTest::newRow("a checklist line") << "checklist" << false << true;
        QTest::newRow("the creation time") << "created" << false << true;
    }
    void aSaveWritesOnlyWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, textWritten);
        QFETCH(bool, noteWritten);
        NotesFixture f;
        // A second note that the save must leave alone. The journal count below covers the whole
        // table, so touching this note too would give 2.
        f.note(QStringLiteral("Other"), QStringLiteral("stays"));
        NoteItem note = f.note(QStringLiteral("Zeppelin"), QStringLiteral("airship"));
        auto raw = f.raw();
        // An older time, so that any write of the note shows in it.
        QVERIFY(raw.exec("DELETE FROM notes_sync_dirty; UPDATE notes SET updated_at = '2026-01-01T00:00:00Z';"));
        // The data table behind an FTS5 index. Comparing its raw blocks shows a rewrite even when
        // searches would give the same results.
        const auto fullText
            = [&raw] { return raw.rows(QStringLiteral("SELECT id, hex(block) FROM notes_fts_data ORDER BY id")); };
        // Leaves out updated_at, which every save changes, so a difference here means a change of
        // content.
        const auto row = [&raw, &note] {
            return raw.rows(
                QStringLiteral("SELECT title, body, pinned, checklist_json, created_at FROM notes WHERE id = '%1'")
                    .arg(note.id));
        };
        const QStringList textBefore = fullText();
        const QStringList rowBefore = row();
        // Read after the raw UPDATE, so the copy carries the old time and differs from the stored
        // note only by the change made next. For "nothing" no branch applies and it is saved as it
        // was read.
        NoteItem saved = *f.db->note(note.id);
        if (change == QLatin1String("body"))
            saved.body += QStringLiteral(" over the bay");
        else if (change == QLatin1String("title"))
            saved.title = QStringLiteral("Blimp");
        else if (change == QLatin1String("pin"))
            saved.pinned = true;
        else if (change == QLatin1String("checklist"))
            saved.checklist = {{QStringLiteral("c1"), QStringLiteral("land"), false, {}}};
        else if (change == QLatin1String("created"))
            saved.createdAt = saved.createdAt.addDays(-3);
        QVERIFY(f.db->updateNote(saved));

        QCOMPARE(fullText() != textBefore, textWritten);
        QCOMPARE(row() != rowBefore, noteWritten);
        // Compares text, which works because UTC times written in one form sort in the order of
        // time.
        QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM notes WHERE id = '%1' AND updated_at > "
                                           "'2026-01-01T00:00:00Z'")
                                .arg(note.id)),
            1);
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_sync_dirty"), 1);
        // After a change of title this searches for the new one, after a change of body for the
        // old one: the rewritten row must hold both columns.
        if (textWritten)
            QCOMPARE(f.ids(f.db->notes(test::searchFor(saved.title))), QStringList {note.id});
    }

    void deleteForGoodRemovesEveryTraceAndNoJournalEntry()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Secret"), QStringLiteral("twenty versions"));
        // Gets the same traces as the deleted note, to show that each removal is limited to one
        // note id.
        const NoteItem other = f.note(QStringLiteral("Other"));
        {
            auto raw = f.raw();
            addTraces(raw, note.id);
            addTraces(raw, other.id);
            // Creating the two notes filled the journal. Emptied here, it must still be empty
            // after the delete.
            QVERIFY(raw.exec("DELETE FROM notes_sync_dirty"));
        }
        QVERIFY(f.db->permanentlyDeleteNote(note.id));
        auto raw = f.raw();
        QCOMPARE(noteTraces(raw, note.id), QStringList {});
        // All eight kinds of trace are still there for the other note.
        QCOMPARE(noteTraces(raw, other.id).size(), 8);
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_sync_dirty"), 0);
    }

    void deleteForGoodIsAllOrNothing()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Kept whole"), QStringLiteral("body"));
        {
            auto raw = f.raw();
            addTraces(raw, note.id);
        }
        // The hook gives true at counts 1 and 2 and false at 3, so some rows are already gone
        // within the transaction when the delete stops.
        int statements = 0;
        // Fails after the third of its statements has run.
        NotesDatabaseTestAccess::midDeleteForGood(*f.db) = [&] { return ++statements < 3; };
        QVERIFY(!f.db->permanentlyDeleteNote(note.id));
        auto raw = f.raw();
        // Eight again means the removals made before the stop were rolled back. A delete that kept
        // its partial work would leave fewer.
        QCOMPARE(noteTraces(raw, note.id).size(), 8);
    }

    void purgeRemovesTrashOlderThanThirtyDays_data()
    {
        QTest::addColumn<int>("trashedDaysAgo");
        QTest::addColumn<bool>("purged");

        // The rows lie a day on either side of the limit, so the time the test itself takes can't
        // change the outcome.
        QTest::newRow("31 days") << 31 << true;
        QTest::newRow("29 days") << 29 << false;
    }

    void purgeRemovesTrashOlderThanThirtyDays()
    {
        QFETCH(int, trashedDaysAgo);
        QFETCH(bool, purged);
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Old"));
        QVERIFY(f.db->deleteNote(note.id));
        {
            auto raw = f.raw();
            addTraces(raw, note.id);
        }
        // Has to follow deleteNote, which puts the note in the trash at the present time.
        f.setColumn(note.id, QStringLiteral("deleted_at"), daysAgo(trashedDaysAgo));
        // The purge is part of opening the store, so nothing is removed until this call.
        f.reopen();
        auto raw = f.raw();
        // A purge that took only the notes row would leave labels behind and fail for the older
        // note.
        QCOMPARE(noteTraces(raw, note.id).isEmpty(), purged);
        QCOMPARE(f.ids(f.db->recentlyDeletedNotes()).contains(note.id), !purged);
    }

    void cursorsReadOnlyPlainDecimals_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("value");

        // A leading sign of either kind is accepted when digits follow it; alone, as in the last
        // row, it is not a number.
        QTest::newRow("plus sign") << "+7" << qint64(7);
        QTest::newRow("negative") << "-2" << qint64(-2);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("letters") << "12a" << qint64(0);
        QTest::newRow("leading blank") << " 5" << qint64(0);
        // This is 2 to the power 63, one more than a qint64 can hold. It reads as 0 and is not
        // clamped to the largest value.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(0);
        QTest::newRow("lone sign") << "-" << qint64(0);
    }

    void cursorsReadOnlyPlainDecimals()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, value);
        NotesFixture f;
        // With no stored value the cursor is 0, the same as for a value that can't be read.
        QCOMPARE(f.db->notesCloudVersion(), 0);
        // Inserted directly, since the setter takes a number and could not store most of these
        // texts.
        QVERIFY(f.db->run("INSERT INTO sync_meta (key, value) VALUES ('notes_cloud_version', ?)", {stored}));
        QCOMPARE(f.db->notesCloudVersion(), value);
        // The setter replaces whatever was stored, an unreadable text included, and keeps the
        // sign.
        f.db->setNotesCloudVersion(-40);
        QCOMPARE(f.db->syncMeta(QStringLiteral("notes_cloud_version")), QStringLiteral("-40"));
    }

    void journalKeepsOneRowPerEntity()
    {
        NotesFixture f;
        // Opening a fresh store leaves nothing to push.
        QVERIFY(!f.db->hasSyncDirty());
        const NoteItem note = f.note(QStringLiteral("Journalled"));
        NoteItem edited = note;
        edited.body = QStringLiteral("changed");
        QVERIFY(f.db->updateNote(edited));
        // The fourth write to this note follows with the restore. Creation, edit, trashing and
        // restoring all fall on one journal row.
        QVERIFY(f.db->deleteNote(note.id));
        QVERIFY(f.db->restoreNote(note.id));
        const auto folder = f.db->createFolder(QStringLiteral("Moved"), std::nullopt);
        QVERIFY(folder);
        const auto parent = f.db->createFolder(QStringLiteral("Parent"), std::nullopt);
        // Marks the first folder again after its creation did so. With the parent that makes two
        // folder rows for three operations.
        QVERIFY(f.db->reparentFolder(folder->id, parent->id));
        QVERIFY(f.db->hasSyncDirty());
        auto raw = f.raw();
        QCOMPARE(raw.rows(QStringLiteral("SELECT entity_type, count(*) FROM notes_sync_dirty GROUP BY entity_type "
                                         "ORDER BY entity_type")),
            (QStringList {QStringLiteral("folder|2"), QStringLiteral("note|1")}));
    }

    void idempotencyKeyAndFullyLoadedFlag()
    {
        NotesFixture f;
        f.db->setPendingPutIdempotencyKey(QStringLiteral("k-1"));
        QCOMPARE(f.db->pendingPutIdempotencyKey(), QStringLiteral("k-1"));
        // An empty key clears the pending one, so the getter gives none and not an empty string.
        f.db->setPendingPutIdempotencyKey(QString());
        QCOMPARE(f.db->pendingPutIdempotencyKey(), std::nullopt);
        f.db->setNotesCloudFullyLoaded(false);
        // The flag is written out as 0, not removed, so "not fully loaded" can be told from "never
        // set".
        QCOMPARE(f.db->syncMeta(QStringLiteral("notes_cloud_fully_loaded")), QStringLiteral("0"));
        f.db->setNotesCloudFullyLoaded(true);
        QCOMPARE(f.db->syncMeta(QStringLiteral("notes_cloud_fully_loaded")), QStringLiteral("1"));
    }

    // An open with nothing changed leaves the full-text index as it is; one after a writer that
    // bypassed it rebuilds it.
    void fullTextIndexIsRebuiltOnlyWhenOutOfDate()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Original"));
        const auto search
            = [&](const char *text) { return f.ids(f.db->notes(test::searchFor(QString::fromUtf8(text)))); };
        // A title changed behind the index's back, with the count of notes unchanged.
        f.setColumn(note.id, QStringLiteral("title"), QStringLiteral("Renamed"));
        f.reopen();
        // The reopened store still answers with the old title. Staleness is judged by the number
        // of notes, so a text changed by another writer goes unnoticed while the count stays the
        // same.
        QCOMPARE(search("renamed"), QStringList {});
        QCOMPARE(search("original"), QStringList {note.id});
        // A note added behind its back changes the count.
        {
            auto raw = f.raw();
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO notes (id, folder_id, title, created_at, updated_at) "
                                            "VALUES ('raw-note', '%1', 'Bypass', '%2', '%2')")
                                 .arg(kInbox, NotesDatabase::nowText())));
        }
        f.reopen();
        // The raw insert wrote no index row, so finding this note proves the rebuild.
        QCOMPARE(search("bypass"), QStringList {QStringLiteral("raw-note")});
        // The rebuild reads every note afresh, so the rename missed by the earlier open is now
        // found too.
        QCOMPARE(search("renamed"), QStringList {note.id});
    }

    void wikiIndexIsRebuiltOnlyForANewVersion()
    {
        int rebuilds = 0;
        NotesDatabase::Hooks hooks;
        hooks.rebuildAllWikiLinks = [&](NotesDatabase &) { ++rebuilds; };
        hooks.wikiIndexVersion = 1;
        // Declared after the counter that the hook captures by reference, so the fixture is
        // destroyed first and can't call into a dead variable.
        NotesFixture f(hooks);
        // A new file has no recorded index version, so its first open rebuilds once.
        QCOMPARE(rebuilds, 1);
        f.reopen(hooks);
        QCOMPARE(rebuilds, 1);
        // Stands for a program whose way of indexing has changed. The hooks are passed to reopen()
        // again to bring the new number in.
        hooks.wikiIndexVersion = 2;
        f.reopen(hooks);
        QCOMPARE(rebuilds, 2);
    }

    void saveCallsTheRevisionAndWikiHooksWithTheStoredNote()
    {
        QStringList revisions;
        QStringList reindexed;
        NotesDatabase::Hooks hooks;
        // Both hooks only note the body they are given, which tells the old state of a note from
        // the new one.
        hooks.recordRevision = [&](NotesDatabase &, const NoteItem &stored) { revisions.append(stored.body); };
        hooks.reindexWikiLinks = [&](NotesDatabase &, const NoteItem &note) { reindexed.append(note.body); };
        NotesFixture f(hooks);
        NoteItem note = f.note(QStringLiteral("Versions"), QStringLiteral("first"));
        note.body = QStringLiteral("second");
        QVERIFY(f.db->updateNote(note));
        // A revision gets the body as it was before the save. Creating the note records none, as
        // there is nothing earlier to keep.
        QCOMPARE(revisions, QStringList {QStringLiteral("first")});
        // Indexing gets the new body, and runs on creation as well as on an update.
        QCOMPARE(reindexed, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    }

    // The notes schema's version has a table of its own: the dictation store reads the shared
    // schema_migrations table as its own and refuses a file with a version above its own.
    void dictationStoreStillOpensBesideTheNotes()
    {
        NotesFixture f;
        QVERIFY(f.db->isAvailable());
        LocalDatabase dictation;
        QVERIFY(dictation.isAvailable());
        // Opens the notes once more after the dictation store has made its own tables, so both
        // orders of opening are covered.
        f.reopen();
        QVERIFY(f.db->isAvailable());
        auto raw = f.raw();
        QCOMPARE(raw.scalar("SELECT max(version) FROM notes_schema_version"), 10);
        // Each table holds its own store's version, so either schema can move on without the
        // other.
        QCOMPARE(raw.scalar("SELECT max(version) FROM schema_migrations"), LocalDatabase::kSchemaVersion);
    }

    // A file whose notes table lost its root page is rebuilt with every note its leaf pages still
    // hold, those newer than the backup and an edit made after it too, and the full-text index is
    // made again from them.
    void aRebuildKeepsTheNotesTheDamagedPagesHold()
    {
        NotesFixture f;
        // 50 characters four times over, so 100 notes hold at least 20,000 bytes of body. That
        // takes several pages, which makes the root of the table an inner page that only points to
        // the leaves.
        const QString body = QStringLiteral("a body long enough to fill the pages of the table ").repeated(4);
        QList<NoteItem> older;
        for (int i = 0; i < 100; ++i)
            older.append(f.note(QStringLiteral("older %1").arg(i), body));
        // Closed before the copy, so the backup doesn't miss pages that an open store may still
        // keep in its write-ahead log.
        f.db.reset();
        const QString path = NotesFixture::path();
        QVERIFY(QFile::copy(path, path + QStringLiteral(".bak")));
        f.reopen();
        for (int i = 0; i < 30; ++i)
            f.note(QStringLiteral("newer %1").arg(i), body);
        // Present in the backup with its old body, so reading back the new one later shows that
        // the damaged file was preferred.
        NoteItem edited = older.at(7);
        edited.body = QStringLiteral("edited after the backup");
        QVERIFY(f.db->updateNote(edited));
        // The file is overwritten by hand below, so the store must not have it open.
        f.db.reset();
        qint64 root = 0;
        {
            test::RawDb raw(path);
            // Read while the schema is intact: it tells which page to overwrite.
            root = raw.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'notes'");
            // Leaving the write-ahead log moves its pages into the main file. Otherwise the bytes
            // overwritten below might not be the current page, or the log could cover the damage
            // again.
            QVERIFY(raw.exec("PRAGMA journal_mode=DELETE;"));
        }
        QFile file(path);
        // SQLite counts pages from 1, so page 5 starts at byte 4 * 4096 = 16384. The step relies
        // on a page size of 4096.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek((root - 1) * 4096));
        file.write(QByteArray(4096, '\x5a'));
        file.close();

        const QString target = path + QStringLiteral(".rebuilt");
        QString error;
        // Builds into a third file and leaves the damaged one in place; the target takes its place
        // only after the report has been checked.
        const auto report = MurmelaSQLiteSalvage::rebuild(path, path + QStringLiteral(".bak"), target, &error);
        QVERIFY2(report, qPrintable(error));
        QVERIFY(report->partly.contains(QStringLiteral("notes")));
        // 100 older and 30 newer notes. The edit changed one of them and added none.
        QCOMPARE(report->recoveredRows, 130);
        // The overwritten root led to the leaves and held no note itself: nothing was lost.
        QCOMPARE(report->unreadableRows, 0);
        QCOMPARE(report->unreadablePages, 0);
        // The backup was on hand but had to supply no row.
        QCOMPARE(report->backupRows, 0);
        QVERIFY(report->lost.isEmpty());
        // QFile::rename doesn't overwrite an existing file, so the damaged one has to go first.
        QVERIFY(QFile::remove(path) && QFile::rename(target, path));
        f.reopen();
        QVERIFY(f.db->isAvailable());
        QCOMPARE(f.db->note(edited.id)->body, edited.body);
        auto raw = f.raw();
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes"), 130);
        // As many index rows as notes, so none was left out or indexed twice.
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_fts"), 130);
        // The word occurs only in the titles of the 30 notes made after the backup.
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'newer'"), 30);
        // The word comes from the edited body, so the index was made from the recovered text and
        // not from the backup's.
        QCOMPARE(raw.scalar("SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'edited'"), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesDatabase)
#include "tst_notesdatabase.moc"
