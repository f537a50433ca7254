/*
 * Drives the conflict sheet against a real test database and the stored conflict list, one user
 * decision at a time. A test usually creates local notes, stores cloud copies under their ids,
 * opens the sheet, clicks a button found by card and object name, and waits for the change
 * callback. It then compares three places that have to agree: the note in the database, the ids
 * still stored, and the cards on screen. Pushes and change reports are only counted, and a gate or
 * a held queue keeps an operation halfway so the state in between can be checked.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>

#include <QCoro/QCoroFuture>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/sheets/NotesConflictSheet.h"
#include "storage/SyncConflictStore.h"
#include "support/QueueHold.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"
#include "../NotesStoreRig.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;
using test::NotesStoreRig;

namespace {

// Only id, title and body vary between callers. The folder, the empty checklist and both
// timestamps are fixed, so a test sets up its conflict purely by choosing a title and body that
// match or differ from the local note's.
NotesSyncPayload::Note cloudCopy(const QString &id, const QString &title, const QString &body)
{
    NotesSyncPayload::Note note;
    note.id = id;
    note.folder_id = QString::fromLatin1(NotesDatabase::kInboxID);
    note.title = title;
    note.body = body;
    note.checklist_json = u"[]"_qs;
    note.created_at = u"2026-01-01T00:00:00Z"_qs;
    note.updated_at = u"2026-01-02T00:00:00Z"_qs;
    return note;
}

// Callers pass the complete list they want stored: the redraw test hands over the first entry
// again together with the second.
void store(const QList<NotesSyncPayload::Note> &entries)
{
    SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey), entries);
}

// Reads the list back from the store, not from the sheet, so a check on it shows what was
// persisted whatever the cards display. An empty result means every conflict is settled.
QStringList storedIDs()
{
    QStringList ids;
    for (const auto &note :
        SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey)))
        ids.append(note.id);
    return ids;
}

// The future is taken by value, so the coroutine keeps its own copy while it is suspended, even
// after the caller's temporary is gone. The answer is false in either case; what the tests steer
// is when it arrives.
QCoro::Task<bool> waitFor(QFuture<void> gate)
{
    co_await gate;
    co_return false;
}

// The widget `name` inside the card of `id`. A redraw's old cards are deleted once control returns
// to the event loop, and the new ones shown.
template <typename T> T *inCard(QWidget &sheet, const QString &id, const QString &name)
{
    // The first call delivers ordinary posted events. Deferred deletions are then asked for by
    // type, because a plain call leaves them queued at this loop level, and a card that is on its
    // way out could still be found by name.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Object names repeat from card to card, so the search is narrowed to the card of `id` first.
    // Null means that either the card or the widget in it is absent; several tests use that as the
    // answer to "is it still shown?".
    QWidget *card = sheet.findChild<QWidget *>(u"notes.conflicts.card."_qs + id);
    return card ? card->findChild<T *>(name) : nullptr;
}

} // namespace

// The counters, the gate and the database belong to the test object, not to a sheet, so they can
// still be read after a test has destroyed its sheet.
class TestNotesConflictSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesFixture> m_notes;
    // Raised when the sheet calls its push dependency, before the push completes, so a push
    // waiting at the gate is already counted.
    int m_pushes = 0;
    // Raised by the sheet's change callback. Tests wait on this one, because it comes after the
    // database write and the push; once it has risen the other results can be compared directly.
    int m_changes = 0;
    // Set: every push waits until the test opens it.
    std::shared_ptr<QPromise<void>> m_gate;

    // Opens a sheet whose push is under the test's control and returns it with its cards drawn. It
    // must not be called while the queue is held, since it settles the gate before returning.
    std::unique_ptr<NotesConflictSheet> sheet()
    {
        NotesConflictSheet::Dependencies dependencies;
        dependencies.database = m_notes->db.get();
        // Without a gate the push gets a future that is already finished. finish() has to come
        // before `done` leaves the scope, because a QPromise destroyed unfinished cancels its
        // future.
        dependencies.push = [this] {
            ++m_pushes;
            if (!m_gate) {
                QPromise<void> done;
                done.start();
                done.finish();
                return waitFor(done.future());
            }
            return waitFor(m_gate->future());
        };
        auto made = std::make_unique<NotesConflictSheet>([this] { ++m_changes; }, [] {}, std::move(dependencies));
        made->show();
        // The cards are drawn once their notes are read on the queue.
        test::settleNotesGate();
        return made;
    }

    // Makes SQLite abort writes to the notes table from here on. Updates and inserts each need a
    // trigger, so a decision fails whichever of the two it uses. Call it after the local notes
    // exist, or creating them would be refused as well.
    void refuseNoteWrites()
    {
        QVERIFY(m_notes->raw().exec(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QVERIFY(m_notes->raw().exec(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }

private Q_SLOTS:
    // QtTest runs this before each test function and each data row, so counts start from zero, and
    // without a gate pushes finish at once unless a test sets one.
    void init()
    {
        m_notes = std::make_unique<NotesFixture>();
        m_pushes = m_changes = 0;
        m_gate.reset();
    }

    void cleanup() { m_notes.reset(); }

    void anEmptyListSaysNoneAreLeft()
    {
        auto shown = sheet();
        QVERIFY(shown->findChild<QLabel *>(u"notes.conflicts.noneLeft"_qs));
        QVERIFY(!shown->findChild<QPushButton *>(u"notes.conflicts.keepMine"_qs));
    }

    // The id exists only in the stored list, so there is no local version to keep or merge: those
    // two buttons are disabled and no title field is offered. The empty title makes the heading
    // fall back to the translated "untitled" text. Taking the cloud copy creates the note under
    // the cloud's id.
    void aCloudOnlyNoteIsSettledByTakingTheCloudCopy()
    {
        const QString id = u"0190aaaa-0000-7000-8000-000000000001"_qs;
        store({cloudCopy(id, QString(), u"from the cloud"_qs)});
        auto shown = sheet();
        QVERIFY(inCard<QLabel>(*shown, id, u"notes.conflicts.cloudOnly"_qs));
        QCOMPARE(inCard<QLabel>(*shown, id, u"notes.conflicts.heading"_qs)->text(),
            AppLanguageStore::shared().t(u"notes.untitled"));
        QVERIFY(!inCard<QPushButton>(*shown, id, u"notes.conflicts.keepMine"_qs)->isEnabled());
        QVERIFY(!inCard<QPushButton>(*shown, id, u"notes.conflicts.merge"_qs)->isEnabled());
        QVERIFY(!inCard<QWidget>(*shown, id, u"notes.conflicts.field.title"_qs));

        inCard<QPushButton>(*shown, id, u"notes.conflicts.useCloud"_qs)->click();
        // The click only starts the resolution, so the test polls for the report; the push, the
        // list and the database are compared after it.
        QTRY_COMPARE(m_changes, 1);
        QCOMPARE(m_pushes, 1);
        QVERIFY(storedIDs().isEmpty());
        QCOMPARE(m_notes->db->note(id)->body, u"from the cloud"_qs);
    }

    // The cloud version's lines, a comment line of markup included, are shown as the text they
    // are while the user picks a version.
    void theCloudVersionIsShownAsPlainText()
    {
        const QString comment = u"<!-- keep this line -->"_qs;
        const NoteItem mine = m_notes->note(u"<b>Plan</b>"_qs, u"mine"_qs);
        store({cloudCopy(mine.id, u"<b>Plan</b>"_qs, comment + u"\nfrom the cloud"_qs)});
        auto shown = sheet();
        // Cards replaced by a redraw are removed first, so that the label search covers just those
        // now in use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<Qt::TextFormat> formats = test::labelFormatsShowing(shown.get(), comment);
        QVERIFY(!formats.isEmpty());
        // AutoText is ruled out along with RichText because it lets Qt guess from the content, and
        // a text such as "<b>Plan</b>" would be taken for markup.
        QVERIFY(!formats.contains(Qt::RichText) && !formats.contains(Qt::AutoText));
        QVERIFY(!test::labelFormatsShowing(shown.get(), u"<b>Plan</b>"_qs).contains(Qt::AutoText));
    }

    // The cloud copy stays listed when the local write that would settle it fails; the push and
    // the report follow all the same.
    void aFailedWriteKeepsTheCloudCopy_data()
    {
        // The titles are equal in this test, so the field button found in the card is the one for
        // the body.
        QTest::addColumn<QString>("button");
        QTest::newRow("keep mine") << u"notes.conflicts.keepMine"_qs;
        QTest::newRow("use cloud") << u"notes.conflicts.useCloud"_qs;
        QTest::newRow("merge") << u"notes.conflicts.merge"_qs;
        QTest::newRow("field: use cloud") << u"notes.conflicts.useFieldCloud"_qs;
    }

    void aFailedWriteKeepsTheCloudCopy()
    {
        QFETCH(QString, button);
        const NoteItem local = m_notes->note(u"Plan"_qs, u"mine"_qs);
        store({cloudCopy(local.id, u"Plan"_qs, u"theirs"_qs)});
        // The triggers are set once the local note is in the table, and before any button can be
        // pressed.
        refuseNoteWrites();
        auto shown = sheet();
        inCard<QPushButton>(*shown, local.id, button)->click();
        QTRY_COMPARE(m_changes, 1);
        QCOMPARE(m_pushes, 1);
        // The failed write leaves both sides as they were: the entry is still stored and the local
        // body is still "mine", so the user can decide again.
        QCOMPARE(storedIDs(), QStringList {local.id});
        QCOMPARE(m_notes->db->note(local.id)->body, u"mine"_qs);
    }

    void aResolutionWaitsOnTheQueueNotTheSheet_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("body");
        // For "keep mine" the body is "mine" in both rows, so it cannot tell success from refusal.
        // The difference shows in the stored list, which is emptied only when the write went
        // through.
        QTest::newRow("keep mine") << u"notes.conflicts.keepMine"_qs << false << u"mine"_qs;
        QTest::newRow("keep mine, refused") << u"notes.conflicts.keepMine"_qs << true << u"mine"_qs;
        QTest::newRow("use cloud") << u"notes.conflicts.useCloud"_qs << false << u"theirs"_qs;
        QTest::newRow("use cloud, refused") << u"notes.conflicts.useCloud"_qs << true << u"mine"_qs;
        // A merge puts the local body first and the cloud body after it, separated by one blank
        // line.
        QTest::newRow("merge") << u"notes.conflicts.merge"_qs << false << u"mine\n\ntheirs"_qs;
        QTest::newRow("field: use cloud") << u"notes.conflicts.useFieldCloud"_qs << false << u"theirs"_qs;
        QTest::newRow("field: use cloud, refused") << u"notes.conflicts.useFieldCloud"_qs << true << u"mine"_qs;
    }

    // A resolution returns while the database is busy; the entry stays and nothing is announced
    // until its answer, and then the database, the stored list and the sheet agree.
    void aResolutionWaitsOnTheQueueNotTheSheet()
    {
        QFETCH(QString, button);
        QFETCH(bool, refused);
        QFETCH(QString, body);
        const NoteItem local = m_notes->note(u"Plan"_qs, u"mine"_qs);
        store({cloudCopy(local.id, u"Plan"_qs, u"theirs"_qs)});
        if (refused)
            refuseNoteWrites();
        QStringList announced;
        QObject context;
        NotificationCenter::shared().observe(u"murmela.notesDidChange"_qs, &context,
            [&](const QVariantMap &info) { announced.append(info.value(u"object"_qs).toString()); });
        auto shown = sheet();
        // Looked up before the queue is held, so the timed step below consists of the click alone.
        QPushButton *pressed = inCard<QPushButton>(*shown, local.id, button);
        QVERIFY(pressed);

        murmela::test::QueueHold hold;
        QVERIFY(hold.returnsWithoutWaiting([&] { pressed->click(); }));
        // While the queue is held the sheet is busy and nothing else has moved: the entry is still
        // stored, no change is announced and no push has started. An early push or announcement
        // would speak of a write that may yet be refused.
        QVERIFY(shown->isBusy());
        QCOMPARE(storedIDs(), QStringList {local.id});
        QVERIFY(announced.isEmpty());
        QCOMPARE(m_pushes, 0);
        hold.release();

        // A refused write still ends with one push and one report. It differs in that the old body
        // and the entry stay, no id is announced, and the card is drawn again with its buttons.
        QTRY_COMPARE(m_changes, 1);
        QCOMPARE(m_pushes, 1);
        QCOMPARE(m_notes->db->note(local.id)->body, body);
        QCOMPARE(storedIDs(), refused ? QStringList {local.id} : QStringList {});
        QCOMPARE(announced, refused ? QStringList {} : QStringList {local.id});
        QCOMPARE(inCard<QPushButton>(*shown, local.id, u"notes.conflicts.keepMine"_qs) != nullptr, refused);
    }

    void aRedrawWaitsOnTheQueueNotTheSheet_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::newRow("the sheet opens") << true;
        QTest::newRow("the stored list changes") << false;
    }

    // The cards' notes are read on the database's queue: the sheet opens, or draws the stored list
    // again, while the database is busy, showing a blank or the cards it had until the answer.
    void aRedrawWaitsOnTheQueueNotTheSheet()
    {
        QFETCH(bool, opening);
        const NoteItem first = m_notes->note(u"One"_qs, u"mine"_qs);
        const NoteItem second = m_notes->note(u"Two"_qs, u"mine too"_qs);
        store({cloudCopy(first.id, u"One"_qs, u"theirs"_qs)});
        std::unique_ptr<NotesConflictSheet> shown;
        if (!opening)
            shown = sheet();

        // Held through a pointer so that the hold can be ended in the middle of the test, before
        // the gate is settled.
        auto hold = std::make_unique<murmela::test::QueueHold>();
        QVERIFY(hold->returnsWithoutWaiting([&] {
            if (opening) {
                // Built by hand because sheet() settles the gate, which cannot be done while the
                // queue is held. No push is supplied, since this test presses no button.
                NotesConflictSheet::Dependencies dependencies;
                dependencies.database = m_notes->db.get();
                shown = std::make_unique<NotesConflictSheet>([] {}, [] {}, std::move(dependencies));
                shown->show();
            } else {
                store({cloudCopy(first.id, u"One"_qs, u"theirs"_qs), cloudCopy(second.id, u"Two"_qs, u"theirs"_qs)});
            }
        }));
        // While the read is pending, an opening sheet has no card and an already open one keeps
        // the card of the first note. Neither shows the second note yet, nor claims that no
        // conflicts are left, which would be wrong with entries stored.
        QCOMPARE(inCard<QLabel>(*shown, first.id, u"notes.conflicts.heading"_qs) != nullptr, !opening);
        QVERIFY(!inCard<QWidget>(*shown, second.id, u"notes.conflicts.field.body"_qs));
        QVERIFY(!shown->findChild<QLabel *>(u"notes.conflicts.noneLeft"_qs));
        hold->release();
        hold.reset();
        test::settleNotesGate();

        QCOMPARE(inCard<QLabel>(*shown, first.id, u"notes.conflicts.heading"_qs)->text(), u"One"_qs);
        QVERIFY(!inCard<QLabel>(*shown, first.id, u"notes.conflicts.cloudOnly"_qs));
        if (!opening) {
            // The local text "mine too" appears in the second card only if the read fetched that
            // note from the database; the stored list holds just "theirs".
            QWidget *body = inCard<QWidget>(*shown, second.id, u"notes.conflicts.field.body"_qs);
            QVERIFY(body);
            QVERIFY(!test::labelFormatsShowing(body, u"mine too"_qs).isEmpty());
        }
    }

    // The sheet closed while its write is on its way: the stored decision still settles the entry.
    void aStoredDecisionSettlesAfterTheSheetWent()
    {
        const NoteItem local = m_notes->note(u"Plan"_qs, u"mine"_qs);
        store({cloudCopy(local.id, u"Plan"_qs, u"theirs"_qs)});
        auto shown = sheet();
        murmela::test::QueueHold hold;
        QVERIFY(hold.returnsWithoutWaiting(
            [&] { inCard<QPushButton>(*shown, local.id, u"notes.conflicts.useCloud"_qs)->click(); }));
        // The sheet is destroyed between the click and the database's answer. The write and the
        // removal of the entry must therefore not depend on it, while its change callback must
        // stay silent, hence the count of 0 below.
        shown.reset();
        hold.release();
        QTRY_VERIFY(storedIDs().isEmpty());
        QCOMPARE(m_notes->db->note(local.id)->body, u"theirs"_qs);
        QCOMPARE(m_changes, 0);
    }

    // Both fields differ at the start. Taking the cloud title leaves the bodies apart, so the
    // entry stays; only when the cloud body is taken too do all fields agree and the entry goes.
    // Each of the three presses causes one push and one report, whether or not it settles
    // anything.
    void fieldResolutionsSettleTheEntryOnceBothFieldsAgree()
    {
        const NoteItem local = m_notes->note(u"Plan"_qs, u"mine"_qs);
        store({cloudCopy(local.id, u"Plan B"_qs, u"theirs"_qs)});
        auto shown = sheet();
        QWidget *title = inCard<QWidget>(*shown, local.id, u"notes.conflicts.field.title"_qs);
        title->findChild<QPushButton *>(u"notes.conflicts.useFieldCloud"_qs)->click();
        QTRY_COMPARE(m_changes, 1);
        QCOMPARE(storedIDs(), QStringList {local.id});
        QCOMPARE(m_notes->db->note(local.id)->title, u"Plan B"_qs);
        // Polled, because the redraw reads the note on the queue and may land after the change was
        // reported.
        QTRY_VERIFY(inCard<QLabel>(*shown, local.id, u"notes.conflicts.same"_qs));

        // Keeping my differing body leaves the entry for the push to settle.
        QWidget *body = inCard<QWidget>(*shown, local.id, u"notes.conflicts.field.body"_qs);
        body->findChild<QPushButton *>(u"notes.conflicts.keepFieldMine"_qs)->click();
        QTRY_COMPARE(m_changes, 2);
        QCOMPARE(storedIDs(), QStringList {local.id});

        // Looked up afresh, as the redraw after the previous press may have replaced the card that
        // the old pointer belonged to.
        body = inCard<QWidget>(*shown, local.id, u"notes.conflicts.field.body"_qs);
        body->findChild<QPushButton *>(u"notes.conflicts.useFieldCloud"_qs)->click();
        QTRY_COMPARE(m_changes, 3);
        QVERIFY(storedIDs().isEmpty());
        QCOMPARE(m_notes->db->note(local.id)->body, u"theirs"_qs);
        QCOMPARE(m_pushes, 3);
    }

    void whileAPushRunsOnlyTheFieldButtonsStayEnabled()
    {
        const NoteItem first = m_notes->note(u"One"_qs, u"mine"_qs);
        const NoteItem second = m_notes->note(u"Two"_qs, u"mine"_qs);
        store({cloudCopy(first.id, u"One"_qs, u"theirs"_qs), cloudCopy(second.id, u"Two"_qs, u"theirs"_qs)});
        m_gate = std::make_shared<QPromise<void>>();
        // A started but unfinished promise is what keeps the push waiting; the test finishes it
        // further down.
        m_gate->start();
        auto shown = sheet();
        inCard<QPushButton>(*shown, first.id, u"notes.conflicts.keepFieldMine"_qs)->click();
        QVERIFY(shown->isBusy());
        // The push was started from the first card, yet the whole-note buttons are disabled in
        // both. Field buttons stay usable, so the user can go on deciding field by field
        // meanwhile.
        for (const QString &id : {first.id, second.id}) {
            QVERIFY(!inCard<QPushButton>(*shown, id, u"notes.conflicts.keepMine"_qs)->isEnabled());
            QVERIFY(!inCard<QPushButton>(*shown, id, u"notes.conflicts.useCloud"_qs)->isEnabled());
            QVERIFY(inCard<QPushButton>(*shown, id, u"notes.conflicts.useFieldCloud"_qs)->isEnabled());
        }
        // The report is held back until the push has ended, even though the press itself was
        // handled.
        QCOMPARE(m_changes, 0);

        m_gate->finish();
        QTRY_COMPARE(m_changes, 1);
        QVERIFY(!shown->isBusy());
        QVERIFY(inCard<QPushButton>(*shown, second.id, u"notes.conflicts.keepMine"_qs)->isEnabled());
    }
};

MURMELA_TEST_MAIN(TestNotesConflictSheet)
#include "tst_notesconflictsheet.moc"
