/*
 * Tests the version history sheet through the services it is given: one that lists revisions, one
 * that restores a revision and one that tells the time. The sheet asks for the list, selects the
 * newest revision and previews it. A restore passes the selected id to its service: a note in
 * return goes to the restored callback and dismisses the sheet, while nullopt leaves the sheet as
 * it was. A rig with a fixed list and recorded calls serves most tests, and the last one runs
 * against a real notes database.
 */
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesVersionHistory.h"
#include "notes/ui/sheets/NotesVersionHistorySheet.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using NotesVersionHistory::Revision;

namespace {

// A fixed clock in UTC, so that ages such as "1 min ago" do not depend on when or where the test
// runs.
const QDateTime kHistoryNow(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

using murmela::test::t;

// `count` revisions, newest first, one minute apart.
QList<Revision> revisions(int count)
{
    // Revision i gets the id "r" plus i and is i + 1 minutes old: r0 was made 60 seconds before
    // kHistoryNow, r2 180 seconds before.
    QList<Revision> made;
    for (int i = 0; i < count; ++i)
        made.append({u"r%1"_qs.arg(i), u"n1"_qs, u"Title %1"_qs.arg(i), u"Body %1"_qs.arg(i), {}, u"[]"_qs,
            kHistoryNow.addSecs(-60 * (i + 1))});
    return made;
}

// A sheet over a fixed list; restores succeed with `restored` unless it is none.
struct HistorySheetRig
{
    // The services and callbacks capture this, so a rig must stay where it was built and must not
    // be moved.
    explicit HistorySheetRig(QList<Revision> stored, std::optional<NoteItem> answer = std::nullopt)
        : stored(std::move(stored))
        , answer(std::move(answer))
    {
        NotesVersionHistorySheet::Services services;
        services.list = [this](const QString &, int limit) {
            asked = limit;
            // The this-> is needed: inside the constructor the bare name means the parameter,
            // which the lambda does not capture. A list shorter than the limit comes back whole.
            return this->stored.mid(0, limit);
        };
        services.restore = [this](const QString &revisionID) {
            restoreCalls.append(revisionID);
            return this->answer;
        };
        services.now = [] { return kHistoryNow; };
        sheet = std::make_unique<NotesVersionHistorySheet>(
            u"n1"_qs, [this](const NoteItem &note) { restoredNotes.append(note); }, [this] { ++dismissals; }, services);
        sheet->show();
    }

    QPushButton *restoreButton() const { return sheet->findChild<QPushButton *>(u"notes.versionHistory.restore"_qs); }
    QStringList texts(const QString &name) const
    {
        // Gathers the text of every label with that name. The row labels share one name, so
        // first() on the result stands for the newest revision.
        QStringList found;
        for (const QLabel *label : sheet->findChildren<QLabel *>(name))
            found.append(label->text());
        return found;
    }
    bool shown(const QString &name) const
    {
        // Asks for visibility relative to the sheet, whatever the state of the window itself. A
        // widget that does not exist counts as not shown.
        const QWidget *widget = sheet->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(sheet.get());
    }

    QList<Revision> stored;
    std::optional<NoteItem> answer;
    // The limit from the latest list call. It stays 0 if the sheet did not ask.
    int asked = 0;
    QStringList restoreCalls;
    QList<NoteItem> restoredNotes;
    int dismissals = 0;
    // Declared last and so destroyed first, while the lists and counters its callbacks write to
    // still exist.
    std::unique_ptr<NotesVersionHistorySheet> sheet;
};

} // namespace

class TestNotesVersionHistorySheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void listsTheNewestAndSelectsTheFirst_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("listed");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        // Five more than the sheet asks for, so r20 to r24 must not appear.
        QTest::newRow("more than twenty") << 25 << 20;
    }

    void listsTheNewestAndSelectsTheFirst()
    {
        QFETCH(int, stored);
        QFETCH(int, listed);
        HistorySheetRig rig(revisions(stored));
        // The limit goes to the service, so a long history is cut there, and it is the same for an
        // empty one.
        QCOMPARE(rig.asked, 20);
        QCOMPARE(rig.sheet->revisions().size(), listed);
        QCOMPARE(rig.sheet->findChild<QListWidget *>()->count(), listed);
        QCOMPARE(rig.shown(u"notes.versionHistory.empty"_qs), listed == 0);
        QCOMPARE(rig.restoreButton()->isVisibleTo(rig.sheet.get()), listed > 0);
        // Closing has to be possible even with nothing to restore.
        QVERIFY(rig.sheet->findChild<QPushButton *>(u"notes.versionHistory.dismiss"_qs)->isEnabled());
        if (listed == 0) {
            QCOMPARE(rig.sheet->selectedID(), std::nullopt);
            return;
        }
        QCOMPARE(rig.sheet->selectedID(), u"r0"_qs);
        QCOMPARE(rig.texts(u"notes.versionHistory.previewTitle"_qs), QStringList {u"Title 0"_qs});
        // r0 is 60 seconds older than the clock of the rig, which reads as one minute.
        QCOMPARE(rig.texts(u"notes.versionHistory.rowAge"_qs).first(), u"1 min ago"_qs);
        // Clearing the selection shows the hint and takes the restore button away.
        rig.sheet->findChild<QListWidget *>()->clearSelection();
        QCOMPARE(rig.sheet->selectedID(), std::nullopt);
        QVERIFY(rig.shown(u"notes.versionHistory.selectHint"_qs));
        QVERIFY(!rig.restoreButton()->isVisibleTo(rig.sheet.get()));
    }

    void previewShowsWhatTheRevisionHolds()
    {
        // Each of the three revisions is altered to cover a different kind of content, and the
        // preview is then checked by selecting them in turn.
        QList<Revision> stored = revisions(3);
        // Untitled, blank body, a checklist of two.
        stored[0].title.clear();
        stored[0].body = u"  \n\t\n"_qs;
        stored[0].checklist = {{u"c1"_qs, u"Milk"_qs, true, std::nullopt}, {u"c2"_qs, u"Eggs"_qs, false, std::nullopt}};
        // Image blocks only: an empty canvas section.
        stored[1].blocksJSON = NotesBlocksCodec::appendImageBlock(u"[]"_qs, u"a1"_qs);
        // Canvas items.
        NotesBlocksCodec::CanvasItem sticky;
        sticky.id = u"s1"_qs;
        sticky.kind = u"sticky"_qs;
        sticky.text = u"Idea"_qs;
        sticky.w = 120;
        sticky.h = 80;
        stored[2].blocksJSON = NotesBlocksCodec::upsertCanvas(u"[]"_qs, {sticky});
        HistorySheetRig rig(stored);

        QCOMPARE(rig.texts(u"notes.versionHistory.rowTitle"_qs).first(), t(u"notes.untitled"));
        QCOMPARE(rig.texts(u"notes.versionHistory.previewTitle"_qs), QStringList {t(u"notes.untitled")});
        // The row keeps the raw body; the preview has no body section.
        QCOMPARE(rig.texts(u"notes.versionHistory.rowBody"_qs).first(), u"  \n\t"_qs);
        QVERIFY(!rig.shown(u"notes.versionHistory.previewBody"_qs));
        QVERIFY(rig.shown(u"notes.versionHistory.tasks"_qs));
        // Each task label carries the name of its icon in a dynamic property. The order follows
        // the checklist: Milk is done, Eggs is open.
        QStringList symbols;
        for (const QLabel *task : rig.sheet->findChildren<QLabel *>(u"notes.versionHistory.task"_qs))
            symbols.append(task->property("symbol").toString());
        QCOMPARE(symbols, (QStringList {u"checkmark.square.fill"_qs, u"square"_qs}));
        // Looked up anew on each call, as the section comes and goes with the selection: missing
        // for r0, present for r1 and r2. A kept pointer could go stale.
        const auto canvas = [&rig] { return rig.sheet->findChild<QWidget *>(u"notes.versionHistory.canvas"_qs); };
        QVERIFY(!canvas());

        // Image blocks only: the canvas section is there and takes no space.
        rig.sheet->setSelectedID(u"r1"_qs);
        QVERIFY(rig.shown(u"notes.versionHistory.previewBody"_qs));
        QVERIFY(!rig.shown(u"notes.versionHistory.tasks"_qs));
        QVERIFY(canvas());
        QCOMPARE(canvas()->sizeHint().height(), 0);

        // The sticky of 120 by 80 gives the canvas something to lay out, so this time it must ask
        // for some height.
        rig.sheet->setSelectedID(u"r2"_qs);
        QVERIFY(canvas());
        QVERIFY(canvas()->sizeHint().height() > 0);
    }

    void restoreCallsBackOnceOrKeepsTheSheet_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("saved") << true;
        QTest::newRow("refused") << false;
    }

    void restoreCallsBackOnceOrKeepsTheSheet()
    {
        QFETCH(bool, succeeds);
        NoteItem restored;
        restored.id = u"n1"_qs;
        restored.title = u"Title 1"_qs;
        // The answer of the restore service decides the case: a note means saved, nullopt means
        // refused.
        HistorySheetRig rig(revisions(3), succeeds ? std::optional<NoteItem>(restored) : std::nullopt);
        // Picks r1 rather than the r0 selected at the start, so the recorded id proves that the
        // restore follows the selection.
        rig.sheet->setSelectedID(u"r1"_qs);
        QTest::mouseClick(rig.restoreButton(), Qt::LeftButton);
        QCOMPARE(rig.restoreCalls, QStringList {u"r1"_qs});
        QCOMPARE(rig.restoredNotes.size(), succeeds ? 1 : 0);
        QCOMPARE(rig.dismissals, succeeds ? 1 : 0);
        QCOMPARE(rig.sheet->selectedID(), u"r1"_qs);
        // Holds in both cases: the busy state has ended and the button has its text back, so a
        // refused restore can be tried again.
        QVERIFY(!rig.sheet->isRestoring());
        QCOMPARE(rig.restoreButton()->text(), t(u"notes.versionHistory.restore"));
        QVERIFY(rig.restoreButton()->isEnabled());
        QCOMPARE(rig.sheet->revisions().size(), 3);
    }

    void restoringANoteMovedToTheTrashKeepsTheSheet()
    {
        test::NotesFixture notes;
        const NoteItem note = notes.note(u"Plan"_qs, u"v0"_qs);
        NoteItem edited = *notes.db->note(note.id);
        // Records the state with body "v0" before the update overwrites it. This is the one
        // revision the sheet lists.
        NotesVersionHistory::record(*notes.db, edited);
        edited.body = u"v1"_qs;
        QVERIFY(notes.db->updateNote(edited));
        NotesVersionHistorySheet::Services services;
        services.list
            = [&notes](const QString &id, int limit) { return NotesVersionHistory::list(*notes.db, id, limit); };
        services.restore
            = [&notes](const QString &revisionID) { return NotesVersionHistory::restore(*notes.db, revisionID); };
        int restores = 0;
        int dismissals = 0;
        NotesVersionHistorySheet sheet(
            note.id, [&restores](const NoteItem &) { ++restores; }, [&dismissals] { ++dismissals; }, services);
        sheet.show();
        QCOMPARE(sheet.revisions().size(), 1);
        // Deleted after the sheet has read its list, so the sheet still offers a revision whose
        // note can no longer be restored.
        QVERIFY(notes.db->deleteNote(note.id));
        // Called directly, with no click: it works on the selected revision, here the first and
        // only one.
        sheet.restore();
        QCOMPARE(restores, 0);
        QCOMPARE(dismissals, 0);
        // The refused restore leaves both the list and the selection in place.
        QCOMPARE(sheet.selectedID(), sheet.revisions().first().id);
    }
};

// The .moc include that follows supplies the meta-object code of the test class above, through
// which QtTest finds its slots.
MURMELA_TEST_MAIN(TestNotesVersionHistorySheet)
#include "tst_notesversionhistorysheet.moc"
