/*
 * Exercises the revision history of a notes store: what a save keeps, how many revisions stay, and
 * how one is put back. The fixture installs the history into the store's hooks with a clock that
 * the tests move by hand, so a save through updateNote() may first keep the content it is about to
 * overwrite. A revision is taken when the note has none yet, or when the newest is at least 120 s
 * old and holds other content. The restore cases check the stored row, the change notifications
 * and the sync marks together.
 */
#include <QtTest>

#include "base/NotificationCenter.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesVersionHistory.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using NotesVersionHistory::Revision;
using test::NotesDidChangeSpy;

namespace {

// A notes store whose revisions are stamped by a clock the test moves.
struct HistoryFixture
{
    HistoryFixture()
        : f(hooks(this))
    {
    }
    static NotesDatabase::Hooks hooks(HistoryFixture *self)
    {
        NotesDatabase::Hooks hooks;
        NotesVersionHistory::install(hooks, self->clock());
        return hooks;
    }
    NotesVersionHistory::Clock clock()
    {
        // Reads now at every call rather than copying it, so advance() also moves the clock
        // already installed in the store. The lambda points at this fixture, which must therefore
        // stay where it was built.
        return [this] { return now; };
    }
    void advance(qint64 seconds) { now = now.addSecs(seconds); }
    // Saves the stored note with another body.
    bool edit(const QString &id, const QString &body)
    {
        // Dereferenced unchecked, so id must name a stored note. Starting from the stored row
        // leaves title, checklist and blocks as they are.
        NoteItem note = *f.db->note(id);
        note.body = body;
        return f.db->updateNote(note);
    }
    QStringList bodies(const QString &id, int limit = NotesVersionHistory::kKeptRevisions)
    {
        // Keeps the order list() answers in, newest first, so the expected lists read from the
        // latest revision back.
        QStringList result;
        for (const Revision &revision : NotesVersionHistory::list(*f.db, id, limit))
            result.append(revision.body);
        return result;
    }

    // Must stay declared before f: members are initialised in this order, and the store in f is
    // built with a clock that reads now.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    test::NotesFixture f;
};

// "seconds later:new body" for each save.
using Edits = QStringList;

} // namespace

class TestNotesVersionHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spacing_data()
    {
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QStringList>("revisions");

        // The revision holds what was stored before the save, so writing v1 leaves v0 in the
        // history and v1 only in the note.
        QTest::newRow("the first save keeps the stored content at once")
            << Edits {QStringLiteral("0:v1")} << QStringList {QStringLiteral("v0")};
        QTest::newRow("saves within 120 s take no further revision") << Edits {QStringLiteral("0:v1"),
            QStringLiteral("60:v2"), QStringLiteral("59:v3")} << QStringList {QStringLiteral("v0")};
        // The saves fall at 0, 119 and 120 s. The last one overwrites v2, so v2 is kept, while v1
        // was replaced inside the interval and is in no revision.
        QTest::newRow("120 s after the newest the next is taken")
            << Edits {QStringLiteral("0:v1"), QStringLiteral("119:v2"), QStringLiteral("1:v3")}
            << QStringList {QStringLiteral("v2"), QStringLiteral("v0")};
        QTest::newRow("spaced saves each keep what they overwrite")
            << Edits {QStringLiteral("0:v1"), QStringLiteral("300:v2"), QStringLiteral("300:v3")}
            << QStringList {QStringLiteral("v2"), QStringLiteral("v1"), QStringLiteral("v0")};
        // At 300 s the stored v1 differs from the kept v0 and is taken, though the save writes v1
        // again. At 600 and 900 s the newest revision already holds v1, so even the change to v2
        // adds nothing.
        QTest::newRow("a stored content the newest revision holds takes none") << Edits {QStringLiteral("0:v1"),
            QStringLiteral("300:v1"), QStringLiteral("300:v1"),
            QStringLiteral("300:v2")} << QStringList {QStringLiteral("v1"), QStringLiteral("v0")};
    }

    void spacing()
    {
        QFETCH(Edits, edits);
        QFETCH(QStringList, revisions);
        HistoryFixture h;
        const NoteItem note = h.f.note(QStringLiteral("Plan"), QStringLiteral("v0"));
        // Creating a note takes no revision; there is no earlier content to keep.
        QVERIFY(NotesVersionHistory::list(*h.f.db, note.id).isEmpty());

        for (const QString &edit : edits) {
            h.advance(edit.section(QLatin1Char(':'), 0, 0).toLongLong());
            QVERIFY(h.edit(note.id, edit.section(QLatin1Char(':'), 1)));
        }

        QCOMPARE(h.bodies(note.id), revisions);
        const QList<Revision> listed = NotesVersionHistory::list(*h.f.db, note.id);
        QCOMPARE(listed.first().noteID, note.id);
        QCOMPARE(listed.first().title, QStringLiteral("Plan"));
    }

    void onlyReminderTimesChangedTakesNoRevision()
    {
        HistoryFixture h;
        NoteItem note = h.f.note(QStringLiteral("List"), QStringLiteral("body"));
        note.checklist = {{QStringLiteral("c1"), QStringLiteral("call"), false, std::nullopt}};
        // Calls record() directly: the note passed in is the content to keep, and the changed
        // checklist never has to be saved to the store.
        NotesVersionHistory::record(*h.f.db, note, h.clock());
        QCOMPARE(NotesVersionHistory::list(*h.f.db, note.id).size(), 1);

        // A whole day rules out the 120 s spacing as the reason for the missing revision; only the
        // comparison of contents can hold it back.
        h.advance(86400);
        note.checklist[0].remindAt = QStringLiteral("2026-03-02T09:00:00Z");
        NotesVersionHistory::record(*h.f.db, note, h.clock());
        QCOMPARE(NotesVersionHistory::list(*h.f.db, note.id).size(), 1);

        // A ticked item does count as a change. The clock has not moved since the refused attempt,
        // which shows that the refusal did not restart the interval.
        note.checklist[0].checked = true;
        NotesVersionHistory::record(*h.f.db, note, h.clock());
        const QList<Revision> revisions = NotesVersionHistory::list(*h.f.db, note.id);
        QCOMPARE(revisions.size(), 2);
        QCOMPARE(revisions.first().checklist, note.checklist);
        QCOMPARE(revisions.first().savedAt, h.now);
    }

    void theNewest20AreKept()
    {
        HistoryFixture h;
        const NoteItem note = h.f.note(QStringLiteral("Busy"), QStringLiteral("v0"));
        const NoteItem other = h.f.note(QStringLiteral("Other"), QStringLiteral("w0"));
        // Gives the other note the oldest revision of all. It would be the first to go if the
        // limit were counted over the whole store instead of per note.
        QVERIFY(h.edit(other.id, QStringLiteral("w1")));
        for (int i = 1; i <= 25; ++i) {
            // Exactly the spacing, so each of the 25 saves takes a revision: v0 to v24.
            h.advance(120);
            QVERIFY(h.edit(note.id, QStringLiteral("v%1").arg(i)));
        }

        QStringList newest;
        // Save i keeps v(i-1), so the newest is v24, and 20 revisions back from there end at v5.
        for (int i = 24; i >= 5; --i)
            newest.append(QStringLiteral("v%1").arg(i));
        // Asking for 100 shows that the older rows are gone and not merely cut off by the limit of
        // the listing.
        QCOMPARE(h.bodies(note.id, 100), newest);
        QCOMPARE(h.bodies(note.id, 3), newest.mid(0, 3));
        QCOMPARE(h.bodies(other.id), QStringList {QStringLiteral("w0")});
    }

    void aRevisionDatedAheadHoldsTheNextBack()
    {
        HistoryFixture h;
        const NoteItem note = h.f.note(QStringLiteral("Ahead"), QStringLiteral("v0"));
        QVERIFY(h.edit(note.id, QStringLiteral("v1")));
        // Moves the only revision one hour ahead of the clock, which still stands at 08:00, as if
        // it had been saved under a later time.
        QVERIFY(h.f.raw().exec(QStringLiteral("UPDATE note_revisions SET saved_at = '2026-03-01T09:00:00Z'")));

        // Reaches 09:01:59, 119 s after the moved date. The interval counts from the date in the
        // row, so one more second makes the next revision due.
        h.advance(3600 + 119);
        QVERIFY(h.edit(note.id, QStringLiteral("v2")));
        QCOMPARE(h.bodies(note.id), QStringList {QStringLiteral("v0")});
        h.advance(1);
        QVERIFY(h.edit(note.id, QStringLiteral("v3")));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(h.bodies(note.id), (QStringList {QStringLiteral("v2"), QStringLiteral("v0")}));
    }

    void restorePutsTheContentBack_data()
    {
        QTest::addColumn<qint64>("secondsLater");
        QTest::addColumn<QStringList>("revisionsAfter");

        QTest::newRow("the replaced content is taken first")
            << qint64(120) << QStringList {QStringLiteral("v2"), QStringLiteral("v1"), QStringLiteral("v0")};
        QTest::newRow("within 120 s nothing further is taken")
            << qint64(60) << QStringList {QStringLiteral("v1"), QStringLiteral("v0")};
    }

    void restorePutsTheContentBack()
    {
        QFETCH(qint64, secondsLater);
        QFETCH(QStringList, revisionsAfter);
        HistoryFixture h;
        NoteItem note = h.f.note(QStringLiteral("Plan"), QStringLiteral("v0"));
        // Gives v1 a checklist and an image block, so the restore has to bring back more than the
        // body.
        note.body = QStringLiteral("v1");
        note.checklist = {{QStringLiteral("c1"), QStringLiteral("call"), true, std::nullopt}};
        note.blocksJSON = NotesBlocksCodec::appendImageBlock(QStringLiteral("[]"), QStringLiteral("img-1"));
        QVERIFY(h.f.db->updateNote(note));
        h.advance(120);
        QVERIFY(h.edit(note.id, QStringLiteral("v2")));
        // Saved at the same moment as v2, so it takes no revision of its own. Title, checklist and
        // blocks now all differ from v1, and a restore that missed one of them would show.
        NoteItem changed = *h.f.db->note(note.id);
        changed.checklist.clear();
        changed.blocksJSON = QStringLiteral("[]");
        changed.title = QStringLiteral("Renamed");
        QVERIFY(h.f.db->updateNote(changed));
        const Revision v1 = NotesVersionHistory::list(*h.f.db, note.id).first();
        QCOMPARE(v1.body, QStringLiteral("v1"));
        // Clears the marks left by the saves above, and the spy starts only now, so what is
        // counted below comes from the restore alone.
        QVERIFY(h.f.raw().exec("DELETE FROM notes_sync_dirty;"));
        NotesDidChangeSpy changes;
        h.advance(secondsLater);

        const auto restored = NotesVersionHistory::restore(*h.f.db, v1.id, h.clock());

        QVERIFY(restored);
        const NoteItem stored = *h.f.db->note(note.id);
        // The answer must equal the row read back, not just the content that was asked for.
        QCOMPARE(*restored, stored);
        QCOMPARE(stored.title, QStringLiteral("Plan"));
        QCOMPARE(stored.body, QStringLiteral("v1"));
        QCOMPARE(stored.checklist, v1.checklist);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(stored.blocksJSON), QStringList {QStringLiteral("img-1")});
        QCOMPARE(h.bodies(note.id), revisionsAfter);
        QCOMPARE(changes.objects, QStringList {note.id});
        QCOMPARE(h.f.raw().scalar(
                     QStringLiteral("SELECT COUNT(*) FROM notes_sync_dirty WHERE entity_id = '%1'").arg(note.id)),
            qint64(1));
    }

    void aFailedRestoreLeavesTheNote_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("unknown revision") << QStringLiteral("unknown");
        QTest::newRow("note in the trash") << QStringLiteral("trashed");
        QTest::newRow("note removed for good") << QStringLiteral("removed");
        QTest::newRow("save refused") << QStringLiteral("refused");
    }

    void aFailedRestoreLeavesTheNote()
    {
        QFETCH(QString, failure);
        HistoryFixture h;
        const NoteItem note = h.f.note(QStringLiteral("Plan"), QStringLiteral("v0"));
        QVERIFY(h.edit(note.id, QStringLiteral("v1")));
        // Taken before the failure is set up, so except in the unknown case the id is one the
        // store really gave out.
        QString revisionID = NotesVersionHistory::list(*h.f.db, note.id).first().id;
        if (failure == QLatin1String("unknown"))
            revisionID = QStringLiteral("0190ffff-0000-7000-8000-000000000000");
        if (failure == QLatin1String("trashed"))
            QVERIFY(h.f.db->deleteNote(note.id));
        // Deletes the row itself, unlike deleteNote(), which leaves it in the trash. The snapshots
        // below are then both empty.
        if (failure == QLatin1String("removed"))
            QVERIFY(h.f.raw().exec(QStringLiteral("DELETE FROM notes WHERE id = '%1'").arg(note.id)));
        // Lets the restore find its revision and its note and fail only at the write, as
        // RAISE(ABORT) makes the UPDATE fail and undoes it.
        if (failure == QLatin1String("refused"))
            QVERIFY(h.f.raw().exec(
                "CREATE TRIGGER refuse_note_save BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        const auto row = [&] {
            return h.f.raw().rows(
                QStringLiteral("SELECT title, body, checklist_json, blocks_json, updated_at, deleted_at "
                               "FROM notes WHERE id = '%1'")
                    .arg(note.id));
        };
        // Taken after the failure is set up, so that trashing or removing the note does not count
        // as a change made by the restore.
        const QStringList before = row();
        QVERIFY(h.f.raw().exec("DELETE FROM notes_sync_dirty;"));
        NotesDidChangeSpy changes;
        h.advance(600);

        QCOMPARE(NotesVersionHistory::restore(*h.f.db, revisionID, h.clock()), std::nullopt);

        QCOMPARE(row(), before);
        QVERIFY(changes.objects.isEmpty());
        QCOMPARE(h.f.raw().scalar("SELECT COUNT(*) FROM notes_sync_dirty;"), qint64(0));
    }
};

// The generated moc code is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
MURMELA_TEST_GUILESS_MAIN(TestNotesVersionHistory)
#include "tst_notesversionhistory.moc"
