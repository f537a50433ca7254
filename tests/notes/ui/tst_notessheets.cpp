/*
 * Drives the notes sheets with simulated keys and clicks, then checks what reached the database,
 * which error text shows and whether the sheet is gone. Each test builds its own SheetRig, opens a
 * sheet through present() and confirms or dismisses it. A QPointer tracks the sheet's life: it
 * turns null once a finished sheet is deleted and stays set after a refusal. Deletion comes
 * through the event loop, so the tests wait for it with QTRY_VERIFY instead of checking at once.
 * The names in teamFoldersMade() are the one state here that outlives a test.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/store/NotesDailyNote.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "notes/ui/sheets/NotesSheets.h"
#include "notes/NotesStoreRig.h"
#include "support/TestMain.h"

using namespace murmela;
using test::NotesStoreRig;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// The team folders the fake service was asked to make, by name.
QStringList &teamFoldersMade()
{
    // Built on the first call and kept until the process ends, so names from an earlier test stay
    // in it; a test that compares the whole list has to clear it first.
    static QStringList names;
    return names;
}

// A signed-in session whose team service is empty and makes every folder asked for.
NotesStore::Services teamServices()
{
    // None of these coroutines awaits anything, so each has its result ready as soon as it is
    // called and no network reply is involved in fetching or creating.
    NotesStore::Services services;
    services.baseURL = [] { return std::optional<QString>(QStringLiteral("http://127.0.0.1:9")); };
    services.accessToken = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("token"); };
    services.teamFetch = [](QString, QString) -> QCoro::Task<TeamNotesService::Snapshot> { co_return {}; };
    services.teamCreateFolder
        = [](QString name, std::optional<QString> parentID, QString, QString) -> QCoro::Task<TeamNoteFolderItem> {
        // Records the name as it arrived, before the answer is built. The id is the same for each
        // folder made, so a test can tell by id one created folder, not two.
        teamFoldersMade().append(name);
        co_return TeamNoteFolderItem {QStringLiteral("team-1"), parentID, name, 0, false};
    };
    return services;
}

// A store with a loaded list and a window for the sheets to sit on.
struct SheetRig
{
    // The store is loaded and settled before a sheet can be built on it. Tests that stay with
    // local notes take the default, which sets none of the services.
    explicit SheetRig(NotesStore::Services services = {})
        : rig(std::move(services))
    {
        rig.store->reload();
        rig.settle();
        window.resize(900, 600);
        window.show();
    }

    // Opens the sheet as the window does and lets it appear.
    template <typename Sheet> Sheet *present(Sheet *sheet)
    {
        // open() shows the dialog window-modal and returns at once, where exec() would block here
        // until the sheet closed and leave the test no chance to type.
        sheet->open();
        QCoreApplication::processEvents();
        return sheet;
    }

    // Types into the sheet's field and confirms with Return.
    static void typeAndReturn(QLineEdit *field, const QString &text)
    {
        // A refusal leaves the old text in the field, so it is cleared first: typing "#Big Plans"
        // after a refused "#" would otherwise give "##Big Plans".
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // A note of Monday 14 December 2026 with these lines, listed by the store.
    void noteOfMonday(const QList<NoteChecklistItem> &lines)
    {
        NoteItem older = rig.f.note(QStringLiteral("Monday"));
        older.checklist = lines;
        QVERIFY(rig.f.db->updateNote(older));
        // Written straight to the column after the update, so the reload below reads this fixed
        // stamp, three days before the 17 December the carry-forward tests use as today.
        rig.f.setColumn(older.id, QStringLiteral("updated_at"), QStringLiteral("2026-12-14T09:00:00Z"));
        rig.store->reload();
        rig.settle();
    }

    // Reads the database, not the store, so a check sees what was written and not what the store
    // holds in memory.
    QStringList folderNames()
    {
        QStringList names;
        for (const NoteFolder &folder : rig.f.db->folders())
            names.append(folder.name);
        return names;
    }

    // Declared before the window, so it is destroyed after it: a sheet still open is a child of
    // the window and goes while the store it refers to is alive.
    NotesStoreRig rig;
    QWidget window;
};

} // namespace

class TestNotesSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // parentDepth is the number of nested folders built before the sheet opens, the deepest being
    // the selected parent. With 2 the new folder lands on the third level, which is still allowed;
    // with 3 it would be the fourth and is refused. Rows that create a folder leave errorKey
    // empty.
    void newFolderSheet_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("parentDepth");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("inside the selected folder") << QStringLiteral("Plans") << 1 << true << QString();
        QTest::newRow("inside a subfolder") << QStringLiteral("Plans") << 2 << true << QString();
        // Two spaces are not an empty string but count as no name. The parent depth of 1 is known
        // to work from the first row, so the name alone causes the refusal.
        QTest::newRow("blank name") << QStringLiteral("  ") << 1 << false
                                    << QStringLiteral("notes.sheet.folderNameEmpty");
        QTest::newRow("parent at the deepest level")
            << QStringLiteral("Plans") << 3 << false << QStringLiteral("notes.sheet.folderTooDeep");
    }

    // Refusals keep the sheet open with the reason and the typed name.
    void newFolderSheet()
    {
        QFETCH(QString, typed);
        QFETCH(int, parentDepth);
        QFETCH(bool, created);
        QFETCH(QString, errorKey);
        SheetRig s;
        NotesDatabase &db = *s.rig.f.db;
        std::optional<QString> parent;
        // Each folder becomes the parent of the next: depth 2 builds Level 1 > Level 2 and leaves
        // parent at Level 2. A row needs a depth of at least 1, as parent is dereferenced right
        // after the loop.
        for (int level = 0; level < parentDepth; ++level)
            parent = db.createFolder(QStringLiteral("Level %1").arg(level + 1), parent)->id;
        s.rig.store->selectFolder(*parent);
        s.rig.settle();
        QPointer<NotesNewFolderSheet> sheet = s.present(new NotesNewFolderSheet(*s.rig.store, &s.window));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        SheetRig::typeAndReturn(sheet->nameField(), typed);
        s.rig.settle();
        // One comparison serves both outcomes: a row that creates must have the name in the
        // database, a refused row must not. The parents are called "Level n", so "Plans" can come
        // from the sheet alone.
        QCOMPARE(s.folderNames().contains(QStringLiteral("Plans")), created);
        if (created) {
            QTRY_VERIFY(!sheet);
            // Finding the folder among the parent's children shows that it was nested, which the
            // check by name cannot tell.
            const QList<NoteFolder> children = s.rig.store->childFolders(*parent);
            QCOMPARE(children.size(), 1);
            QCOMPARE(children.first().name, QStringLiteral("Plans"));
            return;
        }
        // Both parts are needed: a sheet that had closed but was not yet deleted would still have
        // a non-null pointer.
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(errorKey));
        QCOMPARE(sheet->nameField()->text(), typed);
        // A refused sheet does not close by itself, so it is ended here, before the rig and its
        // store go.
        delete sheet;
    }

    // While the team space is shown the folder is made there, under the typed name.
    void newFolderSheetInTheTeamSpace()
    {
        SheetRig s(teamServices());
        teamFoldersMade().clear();
        // Taken before the sheet opens and compared at the end, to show that the local folders are
        // untouched.
        const int localFolders = int(s.rig.f.db->folders().size());
        s.rig.store->selectTeamNotes();
        s.rig.settle();
        QPointer<NotesNewFolderSheet> sheet = s.present(new NotesNewFolderSheet(*s.rig.store, &s.window));
        SheetRig::typeAndReturn(sheet->nameField(), QStringLiteral("Shared plans"));
        QTRY_VERIFY(!sheet);
        s.rig.settle();
        // Comparing the whole list also proves that the service was asked exactly once.
        QCOMPARE(teamFoldersMade(), QStringList {QStringLiteral("Shared plans")});
        // The store ends up with the id the fake service answered with, so the new folder is
        // selected.
        QCOMPARE(s.rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("team-1")));
        QCOMPARE(int(s.rig.f.db->folders().size()), localFolders);
    }

    // A lone "#" leaves nothing once normalised and is refused as empty. "#Big Plans" loses its
    // hash, is lower-cased and gets a hyphen for the space, which gives "big-plans".
    void newTagSheetNormalisesThroughTheStore()
    {
        SheetRig s;
        QPointer<NotesNewTagSheet> sheet = s.present(new NotesNewTagSheet(*s.rig.store, &s.window));
        SheetRig::typeAndReturn(sheet->slugField(), QStringLiteral("#"));
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.tagEmpty"));
        SheetRig::typeAndReturn(sheet->slugField(), QStringLiteral("#Big Plans"));
        QTRY_VERIFY(!sheet);
        const QList<NoteTag> tags = s.rig.f.db->tags();
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first().slug, QStringLiteral("big-plans"));
        // No folder was chosen in this test, and the tag comes out anchored to the inbox.
        QCOMPARE(tags.first().anchorFolderID, std::optional(kInbox));
    }

    // A valid name is typed but not confirmed, so the dismissal is the one reason why no folder
    // appears.
    void dismissingCreatesNothing()
    {
        SheetRig s;
        const int folders = int(s.rig.f.db->folders().size());
        QPointer<NotesNewFolderSheet> sheet = s.present(new NotesNewFolderSheet(*s.rig.store, &s.window));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Plans"));
        sheet->findChild<QPushButton *>(QStringLiteral("common.dismiss"))->click();
        QTRY_VERIFY(!sheet);
        QCOMPARE(int(s.rig.f.db->folders().size()), folders);
    }

    void saveSearchSheet()
    {
        SheetRig s;
        UserDefaults defaults;
        NotesSavedSearchStore searches(&defaults);
        QString kept;
        // Nothing searched: refused, the name stays for the window.
        QPointer<NotesSaveSearchSheet> sheet
            = s.present(new NotesSaveSearchSheet(*s.rig.store, searches, QString(), &s.window));
        // The lambda writes to a local by reference; the wait for the sheet to go, below, ends the
        // connection before that local leaves scope.
        connect(sheet, &NotesSaveSearchSheet::nameKept, this, [&](const QString &name) { kept = name; });
        SheetRig::typeAndReturn(sheet->nameField(), QStringLiteral("Plans"));
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.searchEmpty"));
        QVERIFY(searches.items().isEmpty());
        // Closing after the refusal saves nothing, yet the typed name has been handed out through
        // nameKept by the time the sheet is gone.
        sheet->reject();
        QTRY_VERIFY(!sheet);
        QCOMPARE(kept, QStringLiteral("Plans"));

        // Opened with the search as its name: Return saves it under its own text.
        s.rig.store->setSearchText(QStringLiteral(" plan "));
        sheet = s.present(new NotesSaveSearchSheet(*s.rig.store, searches, QStringLiteral("plan"), &s.window));
        // The label shows the search text as the store holds it, spaces included, while the saved
        // query further down is trimmed: " plan " is kept as "plan".
        QCOMPARE(
            sheet->findChild<QLabel *>(QStringLiteral("notes.saveSearch.query"))->text(), QStringLiteral(" plan "));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!sheet);
        QCOMPARE(searches.items().size(), 1);
        QCOMPARE(searches.items().first().name, QStringLiteral("plan"));
        QCOMPARE(searches.items().first().query, QStringLiteral("plan"));
        // A second store reading the same defaults sees the entry, so the list was written and not
        // just held in memory.
        QCOMPARE(NotesSavedSearchStore(&defaults).items(), searches.items());
    }

    void bulkMoveSheet()
    {
        SheetRig s;
        const NoteFolder clients = *s.rig.f.db->createFolder(QStringLiteral("Clients"), std::nullopt);
        const NoteItem a = s.rig.f.note(QStringLiteral("A"));
        const NoteItem b = s.rig.f.note(QStringLiteral("B"));
        // The folder and notes were written to the database directly; the store learns of them
        // here, before the sheet builds its list from the store's folders.
        s.rig.store->reload();
        s.rig.settle();
        QPointer<NotesBulkMoveSheet> sheet = s.present(new NotesBulkMoveSheet(*s.rig.store, &s.window));
        QListWidget *list = sheet->folderList();
        QCOMPARE(list->count(), int(s.rig.store->folders().size()));
        // value(0) gives null when nothing matches, so a missing row fails the check below instead
        // of crashing.
        QListWidgetItem *target = list->findItems(QStringLiteral("Clients"), Qt::MatchExactly).value(0);
        QVERIFY(target);
        // Return has no default button to press here.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet);
        // Nothing picked: said so, nothing moved.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(target).center());
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.nothingPicked"));
        // The notes are picked while the sheet is already open and the next click succeeds, so the
        // sheet must read the selection at the click and not when it was built.
        s.rig.store->setCombineSelected(a.id, true);
        s.rig.store->setCombineSelected(b.id, true);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(target).center());
        QTRY_VERIFY(!sheet);
        QCOMPARE(s.rig.f.db->note(a.id)->folderID, clients.id);
        QCOMPARE(s.rig.f.db->note(b.id)->folderID, clients.id);
        // A move that succeeds also clears the selection.
        QVERIFY(s.rig.store->combineSelection().isEmpty());
    }

    // Takes the refusals one at a time: a good name with no notes picked, then picked notes with a
    // blank name. The first must not leave a tag behind, and the last attempt gives both notes the
    // same single tag.
    void bulkTagSheet()
    {
        SheetRig s;
        const NoteItem a = s.rig.f.note(QStringLiteral("A"));
        const NoteItem b = s.rig.f.note(QStringLiteral("B"));
        QPointer<NotesBulkTagSheet> sheet = s.present(new NotesBulkTagSheet(*s.rig.store, &s.window));
        SheetRig::typeAndReturn(sheet->slugField(), QStringLiteral("Q2"));
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.nothingPicked"));
        QVERIFY(s.rig.f.db->tags().isEmpty());
        s.rig.store->setCombineSelected(a.id, true);
        s.rig.store->setCombineSelected(b.id, true);
        SheetRig::typeAndReturn(sheet->slugField(), QStringLiteral(" "));
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.tagEmpty"));
        SheetRig::typeAndReturn(sheet->slugField(), QStringLiteral("Q2"));
        QTRY_VERIFY(!sheet);
        const QString tagID = s.rig.f.db->tags().value(0).id;
        QCOMPARE(s.rig.f.db->note(a.id)->tagIDs, QStringList {tagID});
        QCOMPARE(s.rig.f.db->note(b.id)->tagIDs, QStringList {tagID});
    }

    // The sheet lists the open lines of the loaded notes before the day and adds each once.
    void carryForwardSheet()
    {
        SheetRig s;
        NoteItem older = s.rig.f.note(QStringLiteral("Monday"));
        // One open and one finished line: the sheet must offer the first and leave out the second.
        older.checklist = {{QStringLiteral("c1"), QStringLiteral("Call Ann"), false, std::nullopt},
            {QStringLiteral("c2"), QStringLiteral("Done already"), true, std::nullopt}};
        QVERIFY(s.rig.f.db->updateNote(older));
        s.rig.f.setColumn(older.id, QStringLiteral("updated_at"), QStringLiteral("2026-12-14T09:00:00Z"));
        s.rig.store->reload();
        s.rig.settle();
        // A fixed "today", given both as the sheet's day and through services.now, keeps the
        // result independent of the real clock.
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
        NotesCarryForwardSheet::Services services;
        services.now = [now] { return now; };
        // The second pass is the point of the loop: the sheet offers "Call Ann" again, but
        // confirming it must not add a second copy, so the daily note still has one line at the
        // end.
        for (int pass = 0; pass < 2; ++pass) {
            QPointer<NotesCarryForwardSheet> sheet
                = s.present(new NotesCarryForwardSheet(*s.rig.store, now.date(), services, &s.window));
            QCOMPARE(sheet->objectName(), QStringLiteral("notes.journal.carryOver.sheet"));
            QCOMPARE(sheet->items().size(), 1);
            QCOMPARE(sheet->items().first().text, QStringLiteral("Call Ann"));
            QTest::keyClick(sheet, Qt::Key_Return);
            QTRY_VERIFY(!sheet);
            s.rig.settle();
        }
        // The key is built from the same fixed time as the sheet's, so it finds the note for 17
        // December.
        const std::optional<QString> dailyID
            = s.rig.f.db->dailyNoteID(NotesDailyNoteKey::make(now, QTimeZone::systemTimeZone()));
        QVERIFY(dailyID);
        const NoteItem daily = *s.rig.f.db->note(*dailyID);
        QCOMPARE(daily.checklist.size(), 1);
        QCOMPARE(daily.checklist.first().text, QStringLiteral("Call Ann"));
        QCOMPARE(s.rig.store->selectedNoteID(), dailyID);
    }

    // A carry-over the database refuses leaves the sheet open with its lines and the error; a
    // press once it takes writes again adds each line once.
    void aRefusedCarryForwardKeepsTheSheet()
    {
        SheetRig s;
        s.noteOfMonday({{QStringLiteral("c1"), QStringLiteral("Call Ann"), false, std::nullopt}});
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
        NotesCarryForwardSheet::Services services;
        services.now = [now] { return now; };
        QPointer<NotesCarryForwardSheet> sheet
            = s.present(new NotesCarryForwardSheet(*s.rig.store, now.date(), services, &s.window));
        // The trigger makes each UPDATE on notes fail while inserts still pass. It is set after
        // the sheet has opened, so the sheet already holds its lines.
        QVERIFY(s.rig.f.raw().exec(QStringLiteral(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;")));
        QTest::keyClick(sheet, Qt::Key_Return);
        s.rig.settle();
        // Checked after settling: right after the key press the pointer could be set just because
        // a deletion was still pending.
        QVERIFY(sheet);
        QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.saveFailed"));
        QCOMPARE(sheet->items().size(), 1);

        QVERIFY(s.rig.f.raw().exec(QStringLiteral("DROP TRIGGER refuse_update")));
        QTest::keyClick(sheet, Qt::Key_Return);
        s.rig.settle();
        QTRY_VERIFY(!sheet);
        const std::optional<QString> dailyID
            = s.rig.f.db->dailyNoteID(NotesDailyNoteKey::make(now, QTimeZone::systemTimeZone()));
        QVERIFY(dailyID);
        const NoteItem daily = *s.rig.f.db->note(*dailyID);
        // Two presses but one line: the refused one left nothing behind that the second would
        // double.
        QCOMPARE(daily.checklist.size(), 1);
        QCOMPARE(daily.checklist.first().text, QStringLiteral("Call Ann"));
    }
};

MURMELA_TEST_MAIN(TestNotesSheets)
#include "tst_notessheets.moc"
