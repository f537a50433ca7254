#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "account/TeamNotesDraftController.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "base/NotificationCenter.h"
#include "notes/services/NotesSyncStatus.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/NoteRemindersSection.h"
#include "notes/ui/panels/NoteRowDelegate.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/NotesDragMime.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "notes/ui/panels/NotesGallery.h"
#include "notes/ui/panels/NotesJournalList.h"
#include "notes/ui/panels/NotesListColumn.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/panels/NotesNoteListView.h"
#include "notes/ui/panels/NotesPlainList.h"
#include "notes/ui/sheets/NotesSheets.h"
#include "notes/ui/sidebar/NotesFolderTreeModel.h"
#include "notes/ui/sidebar/NotesSidebarView.h"
#include "notes/ui/panels/NotesTeamList.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/window/NotesWorkspace.h"
#include "notes/ui/editor/TeamNoteEditorView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "notes/NotesSyncTestData.h"
#include "support/QueueHold.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"
#include "../NotesDraftControllerTestAccess.h"
#include "../NotesStoreRig.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using namespace murmela::test;

namespace {

const QString kViewInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kViewWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);

// A team note as the team service sends it.
QJsonObject teamNoteJson(const QString &id, const QString &folder, const QString &body)
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("folder_id"), folder},
        {QStringLiteral("title"), id}, {QStringLiteral("body"), body},
        {QStringLiteral("author_user_id"), QStringLiteral("u1")},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-01-01T00:00:00Z")}};
}

// A notes window on a fresh database, with draft controllers of its own; the team calls go to
// `baseURL` when one is given.
struct WindowRig
{
    explicit WindowRig(std::optional<QString> baseURL = std::nullopt)
        : drafts(std::chrono::hours(1), registry)
        , teamDrafts(std::chrono::hours(1), registry)
    {
        NotesView::Environment env;
        env.db = f.db.get();
        env.drafts = &drafts;
        env.teamDrafts = &teamDrafts;
        env.storeServices.baseURL = [baseURL] { return baseURL; };
        env.storeServices.accessToken = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("token"); };
        // Signed in where there is a service to talk to.
        env.accessToken
            = [baseURL] { return baseURL ? std::optional<QString>(QStringLiteral("token")) : std::nullopt; };
        env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        env.storeServices.searchDelay = []() -> QCoro::Task<void> { co_return; };
        env.storeServices.postNotesChanged = [this](const std::optional<QString> &id) { posted.append(id); };
        environment = env;
        view = std::make_unique<NotesView>(std::move(env));
        view->resize(1200, 700);
    }

    void show()
    {
        view->show();
        settle();
    }

    void settle() { settleNotesGate(); }

    // Shows the team space and opens the team note `id` in its editor; null when it does not come.
    TeamNoteEditorView *openTeamNote(const QString &id)
    {
        show();
        view->store().selectTeamNotes();
        if (!QTest::qWaitFor([this] { return view->teamList()->body() == NotesTeamList::Body::list; })
            || !view->teamList()->chooseTeamNote(id))
            return nullptr;
        return view->findChild<TeamNoteEditorView *>();
    }

    // Serves the one team note "a" ("alpha", saved as "!alpha"), opens it and types "!" before
    // its body.
    bool typeIntoTeamNoteA(FakeService &service)
    {
        const QJsonObject a = teamNoteJson(QStringLiteral("a"), QStringLiteral("f1"), QStringLiteral("alpha"));
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray()}, {QStringLiteral("items"), QJsonArray {a}}}));
        service.addRoute("PUT", QStringLiteral("/team/notes/a"),
            FakeResponse::json(200, teamNoteJson(QStringLiteral("a"), QStringLiteral("f1"), QStringLiteral("!alpha"))));
        TeamNoteEditorView *editor = openTeamNote(QStringLiteral("a"));
        if (!editor)
            return false;
        QTest::keyClicks(
            editor->findChild<QPlainTextEdit *>(QStringLiteral("notes.teamEditor.body")), QStringLiteral("!"));
        return true;
    }

    QPlainTextEdit *body() const { return view->editor() ? view->editor()->findChild<QPlainTextEdit *>() : nullptr; }

    // Shows the window, opens the note `id` and types `text` at the end of its body.
    bool typeInto(const QString &id, const QString &text)
    {
        show();
        if (!view->applyNoteSelection(id))
            return false;
        // The note takes keys once it is read whole.
        settle();
        if (!body())
            return false;
        body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(body(), text);
        return true;
    }

    // Notes in `folder`, the first made first (and so listed last).
    QList<NoteItem> make(int count, const QString &folder = kViewInbox, const QString &prefix = QStringLiteral("N"))
    {
        QList<NoteItem> made;
        for (int index = 0; index < count; ++index)
            made.append(f.note(prefix + QString::number(index), QStringLiteral("body"), folder));
        return made;
    }

    NotesFixture f;
    DirtyStateRegistry registry;
    NotesDraftController drafts;
    TeamNotesDraftController teamDrafts;
    NotesView::Environment environment;
    std::unique_ptr<NotesView> view;
    QList<std::optional<QString>> posted;
};

// How the user leaves the open note.
enum class WayOut { close, hide, otherNote };

} // namespace

Q_DECLARE_METATYPE(WayOut)
Q_DECLARE_METATYPE(murmela::NotesSheet)
Q_DECLARE_METATYPE(std::optional<murmela::NotesSheet>)

class TestNotesView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_rig = std::make_unique<WindowRig>(); }
    void cleanup() { m_rig.reset(); }

    // A dirty draft whose save fails keeps its note open, with the edit and the failure shown;
    // the list snaps back to it once the database's refusal lands. Once it can be saved the switch
    // goes through and the edit is stored.
    void aDraftThatCannotBeSavedKeepsItsNote()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        QVERIFY(m_rig->body());
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" edited"));
        QVERIFY(!m_rig->drafts.dirtyState().isClean());

        // The database refuses every write of a note from here on.
        QVERIFY(RawDb(NotesFixture::path())
                    .exec(QStringLiteral(
                        "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;")));
        NotesPlainList *list = m_rig->view->listColumn()->plainList();
        const int other = list->model()->rowOf(notes[1].id);
        list->listView()->setCurrentIndex(list->model()->index(other));
        // The refusal lands with the queue's answer, however slow the machine.
        QVERIFY(NotesDraftControllerTestAccess::waitForRefusal(m_rig->drafts));
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(notes[0].id));
        m_rig->settle();
        QCOMPARE(list->listView()->currentIndex().data(NotesListModel::IdRole).toString(), notes[0].id);
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body edited"));
        QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
        QVERIFY(m_rig->view->listColumn()->statusLine().contains(QStringLiteral(" \u00B7 ")));
        // Deleting it is refused too, at once though the database is busy: the edit is not thrown
        // away; nor does the sidebar switch folder. The save is tried again on the queue.
        auto hold = std::make_unique<murmela::test::QueueHold>();
        NotesSidebarSelection work;
        work.kind = NotesSidebarSelection::Kind::folder;
        work.id = kViewWork;
        QVERIFY(hold->returnsWithoutWaiting([&] {
            QVERIFY(!m_rig->view->deleteNote(notes[0]));
            m_rig->view->sidebar()->choose(work);
        }));
        QCOMPARE(m_rig->view->store().selectedFolderID(), kViewInbox);
        QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
        hold->release();
        hold.reset();
        m_rig->settle();
        // Refused again on the queue: kept and shown as before.
        QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body edited"));
        QVERIFY(m_rig->f.db->note(notes[0].id));

        QVERIFY(RawDb(NotesFixture::path()).exec(QStringLiteral("DROP TRIGGER refuse_update;")));
        // The refusal is all that is known until the retry's answer, which lets the switch through.
        QVERIFY(!m_rig->view->applyNoteSelection(notes[1].id));
        m_rig->settle();
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body edited"));
        QCOMPARE(m_rig->view->editor()->note().id, notes[1].id);
    }

    // A note the inspector links to opens through the window's selection: while the draft cannot be
    // saved the open note stays; once it can, the link opens the other note.
    void aFollowedLinkAsksTheDraftFirst()
    {
        const NoteItem target = m_rig->f.note(QStringLiteral("Target"), QStringLiteral("body"));
        const NoteItem hub = m_rig->f.note(QStringLiteral("Hub"), QStringLiteral("see [[target]]"));
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(hub.id));
        m_rig->settle();
        const QString linkName = QStringLiteral("notes.link.") + target.id;
        const auto link = [this, &linkName] { return m_rig->view->editor()->findChild<QToolButton *>(linkName); };
        QVERIFY(link());
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" edited"));
        QVERIFY(RawDb(NotesFixture::path())
                    .exec(QStringLiteral(
                        "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;")));
        QTest::mouseClick(link(), Qt::LeftButton);
        QVERIFY(NotesDraftControllerTestAccess::waitForRefusal(m_rig->drafts));
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(hub.id));
        m_rig->settle();
        QCOMPARE(m_rig->view->editor()->note().id, hub.id);
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("see [[target]] edited"));

        QVERIFY(RawDb(NotesFixture::path()).exec(QStringLiteral("DROP TRIGGER refuse_update;")));
        // The first click sends the retry; once it is saved the link opens.
        QTest::mouseClick(link(), Qt::LeftButton);
        m_rig->settle();
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QTest::mouseClick(link(), Qt::LeftButton);
        m_rig->settle();
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(target.id));
        QCOMPARE(m_rig->view->editor()->note().id, target.id);
        QCOMPARE(m_rig->f.db->note(hub.id)->body, QStringLiteral("see [[target]] edited"));
    }

    // The roads to another note besides the list: a gallery card and the journal's calendar panel
    // also keep the open note while its draft cannot be saved, and open the other once it can.
    void everyRoadToANoteWaitsForTheDraft_data()
    {
        QTest::addColumn<bool>("gallery");
        QTest::addRow("gallery card") << true;
        QTest::addRow("calendar panel") << false;
    }
    void everyRoadToANoteWaitsForTheDraft()
    {
        QFETCH(bool, gallery);
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" edited"));
        QVERIFY(RawDb(NotesFixture::path())
                    .exec(QStringLiteral(
                        "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;")));
        const auto choose = [&] {
            if (gallery) {
                m_rig->view->store().setListMode(NotesListMode::gallery);
                NotesGallery *cards = m_rig->view->listColumn()->gallery();
                QTRY_VERIFY(cards->gridView()->isVisible());
                const QModelIndex card = cards->model()->index(cards->model()->rowOf(notes[1].id));
                QTest::mouseClick(
                    cards->gridView()->viewport(), Qt::LeftButton, {}, cards->gridView()->visualRect(card).center());
            } else {
                NotesSidebarSelection linked;
                linked.kind = NotesSidebarSelection::Kind::journal;
                linked.id = notes[1].id;
                m_rig->view->sidebar()->choose(linked);
            }
        };
        choose();
        QVERIFY(NotesDraftControllerTestAccess::waitForRefusal(m_rig->drafts));
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(notes[0].id));
        m_rig->settle();
        QVERIFY(RawDb(NotesFixture::path()).exec(QStringLiteral("DROP TRIGGER refuse_update;")));
        // The first try sends the retry; once it is saved the other note opens.
        choose();
        m_rig->settle();
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        choose();
        m_rig->settle();
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(notes[1].id));
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body edited"));
    }

    // The list column's filter and search controls.
    void clearFilterEndsInTheInbox()
    {
        m_rig->make(1, kViewWork);
        m_rig->show();
        NotesStore &store = m_rig->view->store();
        QPushButton *clear = m_rig->view->listColumn()->clearFilterButton();
        store.selectFolder(kViewWork);
        m_rig->settle();
        QVERIFY(clear->isHidden());
        store.selectSmartCollection(NotesSmartCollection::pinned);
        m_rig->settle();
        QVERIFY(!clear->isHidden());
        clear->click();
        m_rig->settle();
        QCOMPARE(store.selectedFolderID(), kViewInbox);
        QVERIFY(!store.selectedSmartCollection());
        QVERIFY(!store.selectedTagID());
        QVERIFY(!store.selectedTagSmartFolderID());
        QVERIFY(clear->isHidden());
    }

    // While an import's full-text index is still being built, a search says so above its
    // results, which come whole from a scan; the note goes once the index is done.
    void aSearchDuringTheIndexBuildSaysSo()
    {
        NotesDatabase &db = *m_rig->f.db;
        NotesDatabaseTestAccess::setFullTextBuild(db, 10, 20);
        std::latch resume(1);
        // Also after a failed check: the build goes on and ends before its latches go.
        bool resumed = false;
        const auto resumeBuild = [&] {
            if (!std::exchange(resumed, true))
                resume.count_down();
            db.waitForFullTextBuild();
            NotesDatabaseTestAccess::afterFullTextStep(db) = nullptr;
        };
        const auto release = qScopeGuard(resumeBuild);
        NotesDatabaseTestAccess::afterFullTextStep(db) = [&resume](qint64) {
            resume.wait();
            return true;
        };
        NotesSyncPayload payload = test::generatedSnapshot(40, QStringLiteral("srv"));
        for (NotesSyncPayload::Note &note : payload.notes)
            note.folder_id = kInbox;
        QVERIFY(db.importSyncSnapshot(payload));
        m_rig->show();
        NotesListColumn *column = m_rig->view->listColumn();
        QVERIFY(column->indexBuildingHint()->isHidden());
        QTest::keyClicks(column->searchField(), QStringLiteral("srv"));
        m_rig->settle();
        QVERIFY(!column->indexBuildingHint()->isHidden());
        QCOMPARE(column->indexBuildingHint()->text(), AppLanguageStore::shared().t(u"notes.search.indexBuilding"));
        QTRY_COMPARE(column->plainList()->model()->rowCount(), 40);

        resumeBuild();
        QTRY_VERIFY(column->indexBuildingHint()->isHidden());
        QCOMPARE(column->plainList()->model()->rowCount(), 40);
    }

    void saveSearchTakesTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");
        QTest::addRow("blanks only") << QStringLiteral("   ") << false;
        QTest::addRow("leading blanks") << QStringLiteral("  plan") << true;
    }
    void saveSearchTakesTheTextAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, offered);
        m_rig->show();
        NotesListColumn *column = m_rig->view->listColumn();
        QTest::keyClicks(column->searchField(), text);
        QCOMPARE(m_rig->view->store().searchText(), text);
        QCOMPARE(!column->saveSearchButton()->isHidden(), offered);
        if (!offered)
            return;
        m_rig->view->savedSearchName = QStringLiteral("old name");
        column->saveSearchButton()->click();
        QVERIFY(m_rig->view->showsSheet(NotesSheet::saveSearch));
        QCOMPARE(m_rig->view->savedSearchName, text);
        auto *sheet = m_rig->view->findChild<QDialog *>(QStringLiteral("notes.saveSearchSheet"));
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLineEdit *>()->text(), text);
        m_rig->view->setShowSheet(NotesSheet::saveSearch, false);
        QTRY_VERIFY(!m_rig->view->showsSheet(NotesSheet::saveSearch));
    }

    // A sheet closed by Escape keeps what was typed for its next opening; Dismiss clears it.
    void sheetsKeepTheirTextUntilDismissed_data()
    {
        QTest::addColumn<NotesSheet>("sheet");
        QTest::addRow("new folder") << NotesSheet::newFolder;
        QTest::addRow("new tag") << NotesSheet::newTag;
        QTest::addRow("bulk tag") << NotesSheet::bulkTag;
    }
    void sheetsKeepTheirTextUntilDismissed()
    {
        QFETCH(NotesSheet, sheet);
        m_rig->show();
        const auto field = [this] {
            auto *dialog = m_rig->view->findChild<QDialog *>();
            return dialog ? dialog->findChild<QLineEdit *>() : nullptr;
        };
        const auto reopen = [&] {
            QTRY_VERIFY(!m_rig->view->findChild<QDialog *>());
            m_rig->view->setShowSheet(sheet, true);
        };
        m_rig->view->setShowSheet(sheet, true);
        QVERIFY(field());
        QTest::keyClicks(field(), QStringLiteral("half typed"));
        QTest::keyClick(field(), Qt::Key_Escape);
        reopen();
        QVERIFY(field());
        QCOMPARE(field()->text(), QStringLiteral("half typed"));
        m_rig->view->findChild<QDialog *>()->findChild<QPushButton *>(QStringLiteral("common.dismiss"))->click();
        reopen();
        QVERIFY(field());
        QVERIFY(field()->text().isEmpty());
        m_rig->view->setShowSheet(sheet, false);
    }

    // Yesterday only moves the journal; today opens (or makes) today's daily note.
    void journalQuickJumps()
    {
        m_rig->show();
        NotesStore &store = m_rig->view->store();
        store.setListMode(NotesListMode::journal);
        m_rig->settle();
        NotesJournalList *journal = m_rig->view->listColumn()->journal();
        journal->findChild<QPushButton *>(QStringLiteral("notes.journal.yesterday"))->click();
        QCOMPARE(m_rig->view->selectedJournalDate().date(), QDate::currentDate().addDays(-1));
        m_rig->settle();
        QVERIFY(!store.selectedNoteID());
        journal->findChild<QPushButton *>(QStringLiteral("notes.journal.today"))->click();
        m_rig->settle();
        QCOMPARE(m_rig->view->selectedJournalDate().date(), QDate::currentDate());
        QVERIFY(store.selectedNoteID());
        QVERIFY(m_rig->view->editor());
        QCOMPARE(m_rig->view->editor()->note().id, *store.selectedNoteID());
    }

    // The bulk bar: its sheets open for the picked notes; select all picks every listed note and
    // clear selection none.
    void bulkBarOpensItsSheetsAndPicks()
    {
        m_rig->make(3);
        m_rig->show();
        NotesStore &store = m_rig->view->store();
        NotesListColumn *column = m_rig->view->listColumn();
        store.setCombineSelected(store.notes().first().id, true);
        QVERIFY(!column->bulkGroup()->isHidden());
        const std::pair<const char *, NotesSheet> sheets[]
            = {{"notes.bulkMove", NotesSheet::bulkMove}, {"notes.bulkTag", NotesSheet::bulkTag}};
        for (const auto &[name, sheet] : sheets) {
            column->bulkGroup()->findChild<QToolButton *>(QString::fromLatin1(name))->click();
            QVERIFY2(m_rig->view->showsSheet(sheet), name);
            m_rig->view->setShowSheet(sheet, false);
            QTRY_VERIFY(!m_rig->view->showsSheet(sheet));
        }
        for (QPushButton *button : column->bulkGroup()->findChildren<QPushButton *>()) {
            if (button->text() == AppLanguageStore::shared().t(u"notes.selectAll"))
                button->click();
        }
        QCOMPARE(store.combineSelection().size(), 3);
        column->bulkGroup()->findChild<QPushButton *>(QStringLiteral("notes.clearSelection"))->click();
        QVERIFY(store.combineSelection().isEmpty());
        QVERIFY(column->bulkGroup()->isHidden());
    }

    // Deleting the open note saves its edit first, then trashes it; nothing is saved into it later.
    void deletingTheOpenNoteSavesItsEditFirst()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" last words"));
        QVERIFY(m_rig->view->deleteNote(notes[0]));
        m_rig->settle();
        QVERIFY(!m_rig->f.db->note(notes[0].id));
        const QList<NoteItem> trash = m_rig->f.db->recentlyDeletedNotes();
        QCOMPARE(trash.size(), 1);
        QCOMPARE(trash.first().body, QStringLiteral("body last words"));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QVERIFY(!m_rig->view->editor() || m_rig->view->editor()->note().id != notes[0].id);
    }

    // Every way out of the note while the last keystrokes still wait for the autosave stores them
    // then, once; the window going later saves nothing more.
    void everyWayOutOfTheNoteStoresWhatWasTyped_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::newRow("the window closed") << WayOut::close;
        QTest::newRow("the window hidden") << WayOut::hide;
        QTest::newRow("another note opened") << WayOut::otherNote;
    }
    void everyWayOutOfTheNoteStoresWhatWasTyped()
    {
        QFETCH(WayOut, way);
        const QList<NoteItem> notes = m_rig->make(2);
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
        QVERIFY(m_rig->drafts.isAutosavePending());
        if (way == WayOut::close)
            m_rig->view->close();
        else if (way == WayOut::hide)
            m_rig->view->hide();
        else
            QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QCOMPARE(m_rig->posted.count(notes[0].id), 1);
        QCOMPARE(m_rig->drafts.isBoundTo(m_rig->view->editor()), way == WayOut::otherNote);
        m_rig->view.reset();
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QCOMPARE(m_rig->posted.count(notes[0].id), 1);
    }

    // A window taken apart without being closed saves nothing and leaves nothing that calls back
    // into it; the words wait for the note's next editor.
    void aWindowGoneWithoutClosingSavesNothingAndLosesNothing()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
        m_rig->view.reset();
        m_rig->settle();
        QVERIFY(!m_rig->drafts.flush());
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body"));
        QVERIFY(m_rig->posted.isEmpty());

        m_rig->view = std::make_unique<NotesView>(m_rig->environment);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body typed"));
        m_rig->view->close();
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
    }

    // A long note reached from another one scrolls as it does in an editor made for it: from its
    // top, to the same end, once the turn after it was shown has passed.
    void aLongNoteReachedByWalkingScrollsAsInANewEditor()
    {
        QStringList lines;
        for (int line = 0; line < 300; ++line)
            lines.append(QStringLiteral("Line %1 of a long note that wraps at the width of the body").arg(line));
        const NoteItem shortNote = m_rig->f.note(QStringLiteral("Short"), QStringLiteral("body"));
        const NoteItem longNote = m_rig->f.note(QStringLiteral("Long"), lines.join(u'\n'));
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(longNote.id));
        m_rig->settle();
        QScrollBar *bar = m_rig->body()->verticalScrollBar();
        const int madeFor = bar->maximum();
        QVERIFY(madeFor > 0);

        QVERIFY(m_rig->view->applyNoteSelection(shortNote.id));
        m_rig->settle();
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(m_rig->view->applyNoteSelection(longNote.id));
        m_rig->settle();
        QCOMPARE(m_rig->body()->toPlainText(), longNote.body);
        QVERIFY(!m_rig->body()->centerOnScroll());
        QCOMPARE(bar->maximum(), madeFor);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(m_rig->body()->textCursor().position(), 0);
    }

    // Walking the list fills the one editor with each note as a new editor would show it: what was
    // typed into the note left is stored, and nothing of its state (undo, find text, mode, its
    // sections) comes along.
    void walkingTheListFillsOneEditorPerNote()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
        QPointer<NoteEditorView> editor = m_rig->view->editor();
        QPointer<NoteRemindersSection> reminders = editor->remindersSection();
        reminders->setFormShown(true);
        reminders->setReminderText(QStringLiteral("call Ann"));
        editor->setFindQuery(QStringLiteral("typed"));
        editor->setBodyMode(NoteBodyEditorMode::preview);

        QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
        m_rig->settle();
        QCOMPARE(m_rig->view->editor(), editor.data());
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QCOMPARE(editor->note().id, notes[1].id);
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.title"))->text(), notes[1].title);
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body"));
        QVERIFY(!m_rig->body()->document()->isUndoAvailable());
        QCOMPARE(editor->bodyMode(), NoteBodyEditorMode::edit);
        QVERIFY(editor->findQuery().isEmpty());
        // The same sections, showing the next note's state only.
        QCOMPARE(editor->remindersSection(), reminders.data());
        QVERIFY(!reminders->isFormShown());
        QVERIFY(reminders->newReminderText().isEmpty());
        QVERIFY(m_rig->drafts.isBoundTo(editor));
        QVERIFY(m_rig->drafts.dirtyState().isClean());

        QVERIFY(m_rig->typeInto(notes[1].id, QStringLiteral(" more")));
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        QCOMPARE(m_rig->view->editor(), editor.data());
        QCOMPARE(m_rig->f.db->note(notes[1].id)->body, QStringLiteral("body more"));
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body typed"));
        m_rig->view->close();
        // Leaving saves on the database's queue: its answer lands first.
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QCOMPARE(m_rig->f.db->note(notes[1].id)->body, QStringLiteral("body more"));
    }

    // A selected note shows its list row at once and is read whole off the main thread; until then
    // it takes no edit and binds no draft. Selections faster than the reads show the last one only:
    // an earlier read of the same note, older than a change stored since, is not taken either.
    void onlyTheNewestSelectionIsRead_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("another note") << QList<int> {1, 2};
        QTest::newRow("away and back") << QList<int> {1, 2, 1};
        QTest::newRow("three notes") << QList<int> {2, 3, 1};
    }

    void onlyTheNewestSelectionIsRead()
    {
        QFETCH(QList<int>, selected);
        const QList<NoteItem> notes = m_rig->make(4);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        QPointer<NoteEditorView> editor = m_rig->view->editor();
        QVERIFY(editor && editor->isEditable());

        murmela::test::QueueHold hold;
        NotesDatabase *db = m_rig->f.db.get();
        QVERIFY(m_rig->view->applyNoteSelection(notes[selected.first()].id));
        // Stored after the first read and before the last: only the last read holds it.
        QCoro::Task<bool> renaming = MurmelaSQLiteGate::awaitSync([db, id = notes[selected.first()].id] {
            NoteItem note = *db->note(id);
            note.title = QStringLiteral("renamed");
            return db->updateNote(note);
        });
        for (int index : selected.mid(1))
            QVERIFY(m_rig->view->applyNoteSelection(notes[index].id));
        const QString id = notes[selected.last()].id;
        QCOMPARE(m_rig->view->editor(), editor.data());
        QCOMPARE(editor->note().id, id);
        QCOMPARE(
            editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.title"))->text(), notes[selected.last()].title);
        QVERIFY(editor->isLoading());
        QVERIFY(!editor->isEditable());
        QVERIFY(m_rig->body()->isReadOnly());
        QVERIFY(!m_rig->drafts.isBoundTo(editor));
        // No control saves the half-read note.
        editor->findChild<QToolButton *>(QStringLiteral("notes.editor.pin"))->click();

        hold.release();
        QVERIFY(runTask(std::move(renaming)));
        m_rig->settle();
        QCOMPARE(m_rig->view->editor(), editor.data());
        const NoteItem stored = *m_rig->f.db->note(id);
        QCOMPARE(editor->note(), stored);
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.title"))->text(), stored.title);
        QVERIFY(editor->isEditable());
        QVERIFY(!m_rig->body()->isReadOnly());
        QVERIFY(m_rig->drafts.isBoundTo(editor));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QVERIFY(!stored.pinned);
    }

    void keysTypedWhileTheNoteIsReadAreKept_data()
    {
        QTest::addColumn<bool>("intoTitle");
        QTest::addColumn<bool>("leaveFirst");
        QTest::addColumn<QString>("how");
        const QString keys = QStringLiteral("keys");
        const QString drop = QStringLiteral("drop");
        const QString paste = QStringLiteral("middle-click paste");
        // The way the window leaves the note before its read lands: none, closed and deleted, the
        // note deleted, or the note and another picked and deleted, then the pick changed.
        QTest::addColumn<QString>("away");
        QTest::addColumn<bool>("refused");
        const QString stays;
        const QString closed = QStringLiteral("close");
        const QString deleted = QStringLiteral("delete");
        const QString bulkDeleted = QStringLiteral("bulkDelete");
        QTest::newRow("body, the read lands") << false << false << keys << stays << false;
        QTest::newRow("title, the read lands") << true << false << keys << stays << false;
        QTest::newRow("body, another note chosen first") << false << true << keys << stays << false;
        QTest::newRow("title, another note chosen first") << true << true << keys << stays << false;
        QTest::newRow("dropped into the body") << false << false << drop << stays << false;
        QTest::newRow("dropped into the title, another note chosen first") << true << true << drop << stays << false;
        QTest::newRow("pasted into the body, another note chosen first") << false << true << paste << stays << false;
        QTest::newRow("pasted into the title") << true << false << paste << stays << false;
        QTest::newRow("body, the window closed and deleted first") << false << false << keys << closed << false;
        QTest::newRow("title, the window closed and deleted first") << true << false << keys << closed << false;
        QTest::newRow("dropped into the body, the window closed and deleted first")
            << false << false << drop << closed << false;
        QTest::newRow("body, the window closed and deleted first, the save refused")
            << false << false << keys << closed << true;
        QTest::newRow("body, the note deleted first") << false << false << keys << deleted << false;
        QTest::newRow("body, the note deleted with another picked, the pick changed first")
            << false << false << keys << bulkDeleted << false;
    }

    // Keys typed while the selected note is still read are held, then typed into the note as it
    // is stored, and saved; none is lost and none edits the list's older copy. Text dropped or
    // pasted by the mouse is held the same way. Another note chosen meanwhile shows once the read
    // has landed: the choice does not wait for the database, nor does a close, after which the
    // keys are saved though the window and its editor are gone. A delete waits for their save,
    // and a bulk delete trashes the notes picked at its press, whatever is picked meanwhile.
    void keysTypedWhileTheNoteIsReadAreKept()
    {
        QFETCH(bool, intoTitle);
        QFETCH(bool, leaveFirst);
        QFETCH(QString, how);
        QFETCH(QString, away);
        QFETCH(bool, refused);
        const QList<NoteItem> notes = m_rig->make(3);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();

        auto hold = std::make_unique<murmela::test::QueueHold>();
        const QString id = notes[1].id;
        NotesDatabase *db = m_rig->f.db.get();
        // Renamed after the list's page was read: the held keys go into the new title.
        QCoro::Task<bool> renaming = MurmelaSQLiteGate::awaitSync([db, id, leaveFirst] {
            if (leaveFirst)
                return true;
            NoteItem note = *db->note(id);
            note.title = QStringLiteral("renamed");
            return db->updateNote(note);
        });
        const QString storedTitle = leaveFirst ? notes[1].title : QStringLiteral("renamed");
        QVERIFY(m_rig->view->applyNoteSelection(id));
        QPointer<NoteEditorView> editor = m_rig->view->editor();
        QVERIFY(editor && editor->isLoading());
        auto *title = editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.title"));
        QWidget *field = intoTitle ? static_cast<QWidget *>(title) : m_rig->body();
        m_rig->body()->moveCursor(QTextCursor::End);
        title->end(false);
        if (how == u"keys") {
            QTest::keyClicks(field, QStringLiteral(" typed"));
        } else if (how == u"drop") {
            // A text area takes drops in its viewport.
            QWidget *target = intoTitle ? field : m_rig->body()->viewport();
            QMimeData dragged;
            dragged.setText(QStringLiteral(" typed"));
            const QPointF at(5, 5);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
        } else {
            if (!QGuiApplication::clipboard()->supportsSelection())
                QSKIP("The platform has no selection to paste with the middle button");
            QGuiApplication::clipboard()->setText(QStringLiteral(" typed"), QClipboard::Selection);
            QTest::mouseClick(intoTitle ? field : m_rig->body()->viewport(), Qt::MiddleButton);
        }
        QVERIFY(editor->holdsKeys());
        QCOMPARE(title->text(), notes[1].title);
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body"));

        if (leaveFirst) {
            QVERIFY(hold->returnsWithoutWaiting([&] { QVERIFY(m_rig->view->applyNoteSelection(notes[2].id)); }));
            // The note on show waits for its read, the keys still held for it.
            QCOMPARE(m_rig->view->editor(), editor.data());
            QCOMPARE(editor->note().id, id);
            QVERIFY(editor->holdsKeys());
        }
        if (away == u"delete") {
            QVERIFY(hold->returnsWithoutWaiting([&] { QVERIFY(m_rig->view->deleteNote(notes[1])); }));
            QVERIFY(!editor);
        } else if (away == u"bulkDelete") {
            NotesStore &store = m_rig->view->store();
            QVERIFY(hold->returnsWithoutWaiting([&] {
                store.setCombineSelected(id, true);
                store.setCombineSelected(notes[2].id, true);
                QVERIFY(m_rig->view->bulkDeleteSelected());
                QVERIFY(!editor);
                store.setCombineSelected(id, false);
                store.setCombineSelected(notes[2].id, false);
                store.setCombineSelected(notes[0].id, true);
            }));
        } else if (away == u"close") {
            QVERIFY(hold->returnsWithoutWaiting([&] {
                m_rig->view->close();
                m_rig->view.reset();
            }));
            QVERIFY(!editor);
            // Not clean until the keys are in the database.
            QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::Saving);
            if (refused)
                QVERIFY(
                    RawDb(NotesFixture::path())
                        .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON notes WHEN NEW.body <> OLD.body "
                                             "BEGIN SELECT RAISE(ABORT, 'no'); END;")));
        }
        if (hold)
            hold->release();
        hold.reset();
        QVERIFY(runTask(std::move(renaming)));
        m_rig->settle();
        if (refused) {
            // Kept and told, as a refused save of a left note is; saved once the database takes it.
            QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
            QVERIFY(m_rig->drafts.isKeptRefused(id));
            QCOMPARE(m_rig->drafts.unsavedDrafts().first().body, QStringLiteral("body typed"));
            QVERIFY(m_rig->drafts.isRetryPending());
            QVERIFY(RawDb(NotesFixture::path()).exec(QStringLiteral("DROP TRIGGER refuse;")));
            NotesDraftControllerTestAccess::fireRetry(m_rig->drafts);
            m_rig->settle();
        }
        if (away == u"delete" || away == u"bulkDelete") {
            // Saved into the note before it went to the trash; nothing refused, nothing kept.
            QVERIFY(m_rig->drafts.dirtyState().isClean());
            QVERIFY(m_rig->drafts.unsavedDrafts().isEmpty());
            QVERIFY(!m_rig->f.db->note(id));
            QCOMPARE(
                m_rig->f.raw().column(QStringLiteral("SELECT body FROM notes WHERE id = '%1' AND deleted_at IS NOT "
                                                     "NULL")
                                          .arg(id)),
                QStringList {QStringLiteral("body typed")});
            if (away == u"bulkDelete") {
                // The notes picked at the press went; the one picked since stays, still picked.
                QVERIFY(!m_rig->f.db->note(notes[2].id));
                QVERIFY(m_rig->f.db->note(notes[0].id));
                QCOMPARE(m_rig->view->store().combineSelection(), QSet<QString> {notes[0].id});
            }
            return;
        }
        if (away == u"close") {
            QVERIFY(m_rig->drafts.dirtyState().isClean());
            QVERIFY(m_rig->drafts.unsavedDrafts().isEmpty());
            QVERIFY(m_rig->posted.contains(std::optional<QString>(id)));
        } else if (leaveFirst) {
            QVERIFY(m_rig->view->editor());
            QCOMPARE(m_rig->view->editor()->note().id, notes[2].id);
            QVERIFY(m_rig->view->editor()->isEditable());
        } else {
            QCOMPARE(m_rig->view->editor(), editor.data());
            QVERIFY(!editor->holdsKeys());
            QVERIFY(editor->isEditable());
            QVERIFY(m_rig->drafts.isAutosavePending());
            m_rig->view->close();
            // Leaving saves on the database's queue: its answer lands first.
            m_rig->settle();
        }
        const NoteItem stored = *m_rig->f.db->note(id);
        QCOMPARE(stored.title, intoTitle ? storedTitle + QStringLiteral(" typed") : storedTitle);
        QCOMPARE(stored.body, intoTitle ? QStringLiteral("body") : QStringLiteral("body typed"));
    }

    void editorActionsWaitOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("pin") << QStringLiteral("pin");
        QTest::newRow("tag") << QStringLiteral("tag");
        QTest::newRow("move") << QStringLiteral("move");
    }

    // A pin, tag or move click returns while the database is busy, and is written once it is free.
    void editorActionsWaitOnTheQueueNotTheWindow()
    {
        QFETCH(QString, action);
        const QList<NoteItem> notes = m_rig->make(2);
        const QString id = notes[0].id;
        const QString work = QString::fromLatin1(NotesDatabase::kWorkFolderID);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(id));
        m_rig->settle();
        NoteEditorView *editor = m_rig->view->editor();
        QVERIFY(editor && editor->isEditable());

        auto *folder = editor->findChild<QComboBox *>(QStringLiteral("notes.editor.folder"));
        const int workIndex = folder->findData(work);
        QVERIFY(workIndex >= 0);

        murmela::test::QueueHold hold;
        // A click that waits for the gate is let in, so that it fails the test, not hangs it.
        QVERIFY(hold.returnsWithoutWaiting([&] {
            if (action == u"pin") {
                editor->findChild<QToolButton *>(QStringLiteral("notes.editor.pin"))->click();
            } else if (action == u"tag") {
                editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.newTag"))
                    ->setText(QStringLiteral("errands"));
                editor->findChild<QPushButton *>(QStringLiteral("notes.editor.addTag"))->click();
            } else {
                folder->setCurrentIndex(workIndex);
                Q_EMIT folder->activated(workIndex);
            }
        }));
        hold.release();
        m_rig->settle();

        const NoteItem stored = *m_rig->f.db->note(id);
        if (action == u"pin") {
            QVERIFY(stored.pinned);
        } else if (action == u"tag") {
            QCOMPARE(stored.tagIDs.size(), 1);
            const QList<NoteTag> tags = m_rig->f.db->tags();
            QVERIFY(std::any_of(tags.begin(), tags.end(),
                [&](const NoteTag &tag) { return tag.id == stored.tagIDs.first() && tag.slug == u"errands"; }));
        } else {
            QCOMPARE(stored.folderID, work);
        }
        // Announced, and the list shows it, as after a click that waited.
        QVERIFY(m_rig->posted.contains(std::optional<QString>(id)));
        const QList<NoteItem> &listed = m_rig->view->store().notes();
        const auto row
            = std::find_if(listed.begin(), listed.end(), [&](const NoteItem &note) { return note.id == id; });
        if (action == u"move") {
            QVERIFY(row == listed.end());
        } else {
            QVERIFY(row != listed.end());
            QCOMPARE(row->pinned, stored.pinned);
            QCOMPARE(row->tagIDs, stored.tagIDs);
        }
    }

    void windowActionsWaitOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refusedBy");
        const QString none;
        const QString insertNote = QStringLiteral("BEFORE INSERT ON notes");
        const QString updateNote = QStringLiteral("BEFORE UPDATE ON notes");
        const QString insertFolder = QStringLiteral("BEFORE INSERT ON note_folders");
        QTest::newRow("new note") << QStringLiteral("newNote") << none;
        QTest::newRow("new note, refused") << QStringLiteral("newNote") << insertNote;
        QTest::newRow("delete") << QStringLiteral("delete") << none;
        QTest::newRow("combine") << QStringLiteral("combine") << none;
        QTest::newRow("move the picked notes") << QStringLiteral("bulkMove") << none;
        QTest::newRow("tag the picked notes") << QStringLiteral("bulkTag") << none;
        QTest::newRow("tag the picked notes, refused") << QStringLiteral("bulkTag") << updateNote;
        QTest::newRow("delete the picked notes") << QStringLiteral("bulkDelete") << none;
        QTest::newRow("new folder") << QStringLiteral("newFolder") << none;
        QTest::newRow("new folder, refused") << QStringLiteral("newFolder") << insertFolder;
        QTest::newRow("new tag") << QStringLiteral("newTag") << none;
        QTest::newRow("drop on a folder") << QStringLiteral("drop") << none;
        QTest::newRow("tag the note typed in") << QStringLiteral("editorTag") << none;
    }

    // The window's writes return while the database is busy: nothing is shown as done until its
    // answer, then the database and the window both hold the result. A refusal is told, and a
    // sheet keeps what was typed into it.
    void windowActionsWaitOnTheQueueNotTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, refusedBy);
        const QList<NoteItem> notes = m_rig->make(3);
        NotesStore &store = m_rig->view->store();
        NotesListColumn *column = m_rig->view->listColumn();
        if (action == u"editorTag")
            QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
        m_rig->show();
        if (action == u"combine" || action.startsWith(u"bulk")) {
            store.setCombineSelected(notes[0].id, true);
            store.setCombineSelected(notes[1].id, true);
        }
        const auto openSheet = [this](NotesSheet sheet, const char *name) {
            m_rig->view->setShowSheet(sheet, true);
            return m_rig->view->findChild<NotesSheetFrame *>(QLatin1String(name));
        };
        QPointer<NotesSheetFrame> sheet;
        QLineEdit *typedInto = nullptr;
        if (action == u"newFolder" || action == u"newTag" || action == u"bulkTag") {
            if (action == u"newFolder")
                sheet = openSheet(NotesSheet::newFolder, "notes.newFolderSheet");
            else if (action == u"newTag")
                sheet = openSheet(NotesSheet::newTag, "notes.newTagSheet");
            else
                sheet = openSheet(NotesSheet::bulkTag, "notes.bulkTagSheet");
            QVERIFY(sheet);
            typedInto = sheet->findChild<QLineEdit *>();
            QVERIFY(typedInto);
            QTest::keyClicks(typedInto, QStringLiteral("Plans"));
        } else if (action == u"bulkMove") {
            sheet = openSheet(NotesSheet::bulkMove, "notes.bulkMoveSheet");
            QVERIFY(sheet);
        }
        if (!refusedBy.isEmpty())
            QVERIFY(RawDb(NotesFixture::path())
                        .exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'no'); END;")
                                  .arg(refusedBy)));
        const QStringList listed = m_rig->f.ids(store.notes());
        const std::optional<QString> selected = store.selectedNoteID();

        auto hold = std::make_unique<murmela::test::QueueHold>();
        QVERIFY(hold->returnsWithoutWaiting([&] {
            if (action == u"newNote") {
                m_rig->view->createNote();
            } else if (action == u"delete") {
                QVERIFY(m_rig->view->deleteNote(notes[0]));
            } else if (action == u"combine") {
                column->combineButton()->click();
            } else if (action == u"bulkDelete") {
                QVERIFY(m_rig->view->bulkDeleteSelected());
            } else if (action == u"bulkMove") {
                auto *folders = static_cast<NotesBulkMoveSheet *>(sheet.data())->folderList();
                for (int row = 0; row < folders->count(); ++row)
                    if (folders->item(row)->data(Qt::UserRole).toString() == kViewWork)
                        Q_EMIT folders->itemClicked(folders->item(row));
            } else if (action == u"drop") {
                NotesListModel *model = column->plainList()->model();
                std::unique_ptr<QMimeData> mime(model->mimeData({model->index(model->rowOf(notes[0].id))}));
                auto *tree = static_cast<NotesFolderTreeModel *>(m_rig->view->sidebar()->folderTree()->model());
                QVERIFY(tree->dropMimeData(mime.get(), Qt::MoveAction, -1, -1, tree->indexOf(kViewWork)));
            } else if (action == u"editorTag") {
                NoteEditorView *editor = m_rig->view->editor();
                editor->findChild<QLineEdit *>(QStringLiteral("notes.editor.newTag"))->setText(QStringLiteral("plans"));
                editor->findChild<QPushButton *>(QStringLiteral("notes.editor.addTag"))->click();
            } else {
                QTest::keyClick(typedInto, Qt::Key_Return);
            }
        }));
        // Nothing is taken for done before the database's answer.
        QCOMPARE(m_rig->f.ids(store.notes()), listed);
        QCOMPARE(store.selectedNoteID(), selected);
        if (sheet)
            QVERIFY(sheet->isVisible());
        hold->release();
        hold.reset();
        m_rig->settle();

        NotesDatabase &db = *m_rig->f.db;
        const auto tagged = [&db](const QString &id) {
            const QList<NoteTag> tags = db.tags();
            const QStringList tagIDs = db.note(id)->tagIDs;
            return std::any_of(tags.begin(), tags.end(),
                [&](const NoteTag &tag) { return tag.slug == u"plans" && tagIDs.contains(tag.id); });
        };
        if (!refusedBy.isEmpty()) {
            QVERIFY(RawDb(NotesFixture::path()).exec(QStringLiteral("DROP TRIGGER refuse;")));
            QCOMPARE(m_rig->f.ids(store.notes()), listed);
            if (action == u"newNote") {
                QVERIFY(shownNotesQuestion(m_rig->view.get(), QStringLiteral("notes.createFailed")));
            } else {
                QVERIFY(sheet && sheet->isVisible());
                QVERIFY(!sheet->errorText().isEmpty());
                QCOMPARE(typedInto->text(), QStringLiteral("Plans"));
            }
            if (action == u"newFolder")
                QCOMPARE(sheet->errorText(), AppLanguageStore::shared().t(u"notes.sheet.saveFailed"));
            if (action == u"bulkTag")
                QVERIFY(!tagged(notes[0].id) && store.combineSelection().size() == 2);
            return;
        }
        if (sheet)
            QTRY_VERIFY(!sheet);
        if (action == u"newNote") {
            QCOMPARE(store.notes().size(), 4);
            const std::optional<QString> made = store.selectedNoteID();
            QVERIFY(made && !listed.contains(*made));
            QCOMPARE(m_rig->view->editor()->note().id, *made);
            // What is typed next goes into the note made.
            QTest::keyClicks(m_rig->view->editor()->findChild<QLineEdit *>(QStringLiteral("notes.editor.title")),
                QStringLiteral("Plan"));
            m_rig->view->close();
            m_rig->settle();
            QCOMPARE(db.note(*made)->title, QStringLiteral("Plan"));
        } else if (action == u"delete" || action == u"bulkDelete") {
            const QStringList gone
                = action == u"delete" ? QStringList {notes[0].id} : QStringList {notes[0].id, notes[1].id};
            QCOMPARE(m_rig->f.ids(db.recentlyDeletedNotes()).size(), gone.size());
            for (const QString &id : gone) {
                QVERIFY(!db.note(id));
                QVERIFY(!m_rig->f.ids(store.notes()).contains(id));
                QVERIFY(m_rig->posted.contains(std::optional(id)));
            }
            QVERIFY(store.combineSelection().isEmpty());
        } else if (action == u"combine") {
            QCOMPARE(store.notes().size(), 2);
            QCOMPARE(db.recentlyDeletedNotes().size(), 1);
            QVERIFY(store.selectedNoteID() && db.note(*store.selectedNoteID()));
            QVERIFY(store.combineSelection().isEmpty());
        } else if (action == u"bulkMove" || action == u"drop") {
            const QStringList moved
                = action == u"drop" ? QStringList {notes[0].id} : QStringList {notes[0].id, notes[1].id};
            for (const QString &id : moved) {
                QCOMPARE(db.note(id)->folderID, kViewWork);
                QVERIFY(!m_rig->f.ids(store.notes()).contains(id));
            }
        } else if (action == u"bulkTag") {
            QVERIFY(tagged(notes[0].id) && tagged(notes[1].id));
            QVERIFY(store.combineSelection().isEmpty());
        } else if (action == u"newFolder") {
            const QList<NoteFolder> folders = store.folders();
            QVERIFY(std::any_of(
                folders.begin(), folders.end(), [](const NoteFolder &folder) { return folder.name == u"Plans"; }));
        } else if (action == u"newTag") {
            const QList<NoteTag> tags = store.tags();
            QVERIFY(std::any_of(tags.begin(), tags.end(), [](const NoteTag &tag) { return tag.slug == u"plans"; }));
        } else {
            // The edit is saved first, and the tag is not written over by that save.
            QCOMPARE(db.note(notes[0].id)->body, QStringLiteral("body typed"));
            QVERIFY(tagged(notes[0].id));
        }
    }

    void theAutosaveWaitsOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<bool>("typedMeanwhile");
        QTest::addColumn<bool>("trashedMeanwhile");
        QTest::newRow("saved") << false << false;
        QTest::newRow("typed while on its way") << true << false;
        QTest::newRow("trashed while on its way") << false << true;
    }

    // The autosave returns while the database is busy; the text stays held until the database
    // answers, and only its answer makes it saved. What is typed meanwhile is saved next, over
    // the earlier text; a note trashed meanwhile takes no save and keeps the draft.
    void theAutosaveWaitsOnTheQueueNotTheWindow()
    {
        QFETCH(bool, typedMeanwhile);
        QFETCH(bool, trashedMeanwhile);
        const QList<NoteItem> notes = m_rig->make(2);
        const QString id = notes[0].id;
        QVERIFY(m_rig->typeInto(id, QStringLiteral(" one")));
        QVERIFY(m_rig->drafts.isAutosavePending());

        auto hold = std::make_unique<murmela::test::QueueHold>();
        NotesDatabase *db = m_rig->f.db.get();
        if (trashedMeanwhile) {
            // Queued before the save: the note is in the trash by the time the save runs.
            detach(MurmelaSQLiteGate::awaitSync([db, id] { db->deleteNote(id); }), QStringLiteral("trash"));
        }
        QVERIFY(hold->returnsWithoutWaiting([&] {
            NotesDraftControllerTestAccess::fireAutosave(m_rig->drafts);
            if (typedMeanwhile)
                QTest::keyClicks(m_rig->body(), QStringLiteral(" two"));
        }));
        QVERIFY(m_rig->drafts.isSaveOnItsWay());
        QVERIFY(!m_rig->drafts.dirtyState().isClean());
        QCOMPARE(
            m_rig->body()->toPlainText(), typedMeanwhile ? QStringLiteral("body one two") : QStringLiteral("body one"));

        hold->release();
        hold.reset();
        m_rig->settle();
        QVERIFY(!m_rig->drafts.isSaveOnItsWay());
        if (trashedMeanwhile) {
            keptAfterTheTrash(id);
            return;
        }
        if (typedMeanwhile) {
            // The second text waits for its own quiet moment, as typing does.
            QCOMPARE(m_rig->f.db->note(id)->body, QStringLiteral("body one"));
            NotesDraftControllerTestAccess::fireAutosave(m_rig->drafts);
            m_rig->settle();
        }
        QCOMPARE(
            m_rig->f.db->note(id)->body, typedMeanwhile ? QStringLiteral("body one two") : QStringLiteral("body one"));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QCOMPARE(m_rig->view->editor()->note().body, m_rig->f.db->note(id)->body);
    }

    void aSaveAskedInTheEditorWaitsOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("trashedMeanwhile");
        QTest::newRow("Save button") << QStringLiteral("save") << false;
        QTest::newRow("a ticked line") << QStringLiteral("checklist") << false;
        QTest::newRow("leaving the canvas") << QStringLiteral("canvas") << false;
        QTest::newRow("another note while the autosave is on its way") << QStringLiteral("otherNote") << false;
        QTest::newRow("another note within the autosave's wait") << QStringLiteral("otherNoteTyped") << false;
        QTest::newRow("Save button, trashed meanwhile") << QStringLiteral("save") << true;
        QTest::newRow("a ticked line, trashed meanwhile") << QStringLiteral("checklist") << true;
    }

    // The Save button, a ticked checklist line, leaving the canvas and opening another note while
    // the autosave is on its way or before it began return while the database is busy; the note is saved once the
    // database answers, and not before. A note trashed meanwhile takes no save: the draft keeps
    // the text and the failure is shown.
    void aSaveAskedInTheEditorWaitsOnTheQueueNotTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(bool, trashedMeanwhile);
        NoteItem made = m_rig->f.note(QStringLiteral("Plan"), QStringLiteral("body"));
        made.checklist = {{QStringLiteral("c1"), QStringLiteral("Milk"), false, std::nullopt}};
        QVERIFY(m_rig->f.db->updateNote(made));
        const NoteItem other = m_rig->f.note(QStringLiteral("Other"), QStringLiteral("other body"));
        const QString id = made.id;
        QVERIFY(m_rig->typeInto(id, QStringLiteral(" one")));
        QPointer<NoteEditorView> editor = m_rig->view->editor();
        QVERIFY(editor);
        if (action == u"canvas")
            editor->setBodyMode(NoteBodyEditorMode::canvas);

        auto hold = std::make_unique<murmela::test::QueueHold>();
        NotesDatabase *db = m_rig->f.db.get();
        if (trashedMeanwhile)
            detach(MurmelaSQLiteGate::awaitSync([db, id] { db->deleteNote(id); }), QStringLiteral("trash"));
        QVERIFY(hold->returnsWithoutWaiting([&] {
            if (action == u"save") {
                QTest::mouseClick(
                    editor->findChild<QPushButton *>(QStringLiteral("notes.editor.save")), Qt::LeftButton);
            } else if (action == u"checklist") {
                editor->findChild<QCheckBox *>(QStringLiteral("notes.editor.checklistItem"))->click();
            } else if (action == u"canvas") {
                editor->setBodyMode(NoteBodyEditorMode::edit);
            } else {
                if (action == u"otherNote")
                    NotesDraftControllerTestAccess::fireAutosave(m_rig->drafts);
                QVERIFY(m_rig->view->applyNoteSelection(other.id));
            }
        }));
        QVERIFY(!m_rig->drafts.isAutosavePending());
        QVERIFY(m_rig->drafts.isSaveOnItsWay());
        QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::Saving);

        hold->release();
        hold.reset();
        m_rig->settle();
        QVERIFY(!m_rig->drafts.isSaveOnItsWay());
        if (trashedMeanwhile) {
            keptAfterTheTrash(id);
            return;
        }
        const std::optional<NoteItem> stored = m_rig->f.db->note(id);
        QVERIFY(stored);
        QCOMPARE(stored->body, QStringLiteral("body one"));
        QCOMPARE(stored->checklist.first().checked, action == u"checklist");
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QVERIFY(m_rig->drafts.unsavedDrafts().isEmpty());
        if (action.startsWith(u"otherNote")) {
            QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(other.id));
            QCOMPARE(m_rig->view->editor()->note().id, other.id);
        } else {
            QCOMPARE(m_rig->view->editor()->note().body, QStringLiteral("body one"));
        }
    }

    void trashAndShareClicksWaitOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("restore") << QStringLiteral("restore");
        QTest::newRow("delete forever") << QStringLiteral("deleteForever");
        QTest::newRow("share") << QStringLiteral("share");
    }

    // Restore, Delete Forever (its click and its confirmation) and Share of a note in the trash
    // (which holds no draft, so its note is read) return while the database is busy, and take
    // effect once it is free.
    void trashAndShareClicksWaitOnTheQueueNotTheWindow()
    {
        QFETCH(QString, action);
        const NoteItem note = m_rig->f.note(QStringLiteral("Old plan"), QStringLiteral("body"), kViewWork);
        QVERIFY(m_rig->f.db->deleteNote(note.id));
        m_rig->show();
        m_rig->view->store().selectSmartCollection(NotesSmartCollection::recentlyDeleted);
        m_rig->settle();
        QVERIFY(m_rig->view->applyNoteSelection(note.id));
        m_rig->settle();
        NoteEditorView *editor = m_rig->view->editor();
        QVERIFY(editor && !editor->isEditable());

        // Runs `click` with the gate held; true when it returned without waiting for the gate. A
        // wait is let in, so that it fails the test, not hangs it. The gate opens after.
        const auto returnsWhileBusy = [this](const std::function<void()> &click) {
            murmela::test::QueueHold hold;
            const bool returned = hold.returnsWithoutWaiting(click);
            hold.release();
            m_rig->settle();
            return returned;
        };
        const QString forever = QStringLiteral("deleteForeverQuestion");
        const QString needsAccount = QStringLiteral("notes.shareToTeam.needsAccount");
        if (action == u"restore") {
            QVERIFY(returnsWhileBusy(
                [editor] { editor->findChild<QPushButton *>(QStringLiteral("notes.editor.restore"))->click(); }));
            QVERIFY(m_rig->f.db->recentlyDeletedNotes().isEmpty());
            QCOMPARE(m_rig->view->store().selectedFolderID(), kViewWork);
            QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(note.id));
            QVERIFY(m_rig->view->editor() && m_rig->view->editor()->isEditable());
        } else if (action == u"deleteForever") {
            QVERIFY(returnsWhileBusy(
                [editor] { editor->findChild<QPushButton *>(QStringLiteral("notes.editor.deleteForever"))->click(); }));
            QMessageBox *box = shownNotesQuestion(m_rig->view.get(), forever);
            QVERIFY(box);
            QVERIFY(box->text().contains(note.title));
            bool answered = false;
            QVERIFY(returnsWhileBusy(
                [this, &forever, &answered] { answered = answerNotesQuestion(m_rig->view.get(), forever, true); }));
            QVERIFY(answered);
            QVERIFY(m_rig->f.db->recentlyDeletedNotes().isEmpty());
            QVERIFY(m_rig->posted.contains(std::optional<QString>(note.id)));
        } else {
            QVERIFY(returnsWhileBusy([editor] {
                editor->moreMenu()->findChild<QAction *>(QStringLiteral("notes.shareToTeam"))->trigger();
            }));
            QVERIFY(shownNotesQuestion(m_rig->view.get(), needsAccount));
        }
    }

    // What was typed into a note is saved as the selection leaves it, and is what the note shows
    // when it is selected again, while its read is still on its way and after.
    void typedTextOutlivesTheReadOfItsNote()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
        QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));

        murmela::test::QueueHold hold;
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        QVERIFY(m_rig->view->editor()->isLoading());
        hold.release();
        m_rig->settle();
        QCOMPARE(m_rig->body()->toPlainText(), QStringLiteral("body typed"));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" more"));
        m_rig->view->close();
        // Leaving saves on the database's queue: its answer lands first.
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed more"));
    }

    // Hidden and shown again, the window binds the open note's draft anew, starting from the note
    // as stored now.
    void aWindowShownAgainBindsTheDraftAnew()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" one")));
        m_rig->view->hide();
        QVERIFY(!m_rig->drafts.baseline());
        NoteItem changed = *m_rig->f.db->note(notes[0].id);
        changed.title = QStringLiteral("renamed meanwhile");
        QVERIFY(m_rig->f.db->updateNote(changed));

        m_rig->show();
        QVERIFY(m_rig->view->editor());
        QVERIFY(m_rig->drafts.isBoundTo(m_rig->view->editor()));
        QCOMPARE(m_rig->view->editor()->note().title, QStringLiteral("renamed meanwhile"));
        QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" two")));
        QVERIFY(m_rig->drafts.isAutosavePending());
        m_rig->view->close();
        // Leaving saves on the database's queue: its answer lands first.
        m_rig->settle();
        const NoteItem stored = *m_rig->f.db->note(notes[0].id);
        QCOMPARE(stored.body, QStringLiteral("body one two"));
        QCOMPARE(stored.title, QStringLiteral("renamed meanwhile"));
    }

    // Closed within the autosave's delay: the close itself stores what was typed, while every
    // part of the window is there to take the store's news, as the application announces them.
    void closingTheWindowStoresTheTextWhileTheWindowIsWhole()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->view.reset();
        NotesView::Environment env = m_rig->environment;
        env.storeServices.postNotesChanged = [](const std::optional<QString> &id) {
            QVariantMap userInfo;
            if (id)
                userInfo.insert(QStringLiteral("object"), *id);
            NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"), userInfo);
        };
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *view = new NotesView(std::move(env), window.get());
        layout->addWidget(view);
        window->resize(1200, 700);
        window->show();
        m_rig->settle();
        QVERIFY(view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        auto *body = view->editor()->findChild<QPlainTextEdit *>();
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" typed"));
        QVERIFY(m_rig->drafts.isAutosavePending());

        window->close();
        // The save goes through the database's queue; its answer lands while the window is whole.
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QVERIFY(m_rig->drafts.dirtyState().isClean());
        QCOMPARE(view->store().notes().first().body, QStringLiteral("body typed"));
        window.reset();
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
    }

    // The window opened again makes a new view before the old one closes: the old view's unsaved
    // words are saved, and the old view's close leaves the new view's draft bound.
    void aWindowOpenedAgainKeepsBothDrafts()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" typed"));

        auto reopened = std::make_unique<NotesView>(m_rig->environment);
        reopened->show();
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QVERIFY(reopened->applyNoteSelection(notes[1].id));
        m_rig->settle();
        auto *body = reopened->editor()->findChild<QPlainTextEdit *>();
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" later"));
        m_rig->view->close();
        m_rig->view.reset();
        m_rig->settle();
        QVERIFY(m_rig->drafts.isBoundTo(reopened->editor()));
        QTest::keyClicks(body, QStringLiteral(" still"));
        reopened->close();
        reopened.reset();
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        QCOMPARE(m_rig->f.db->note(notes[1].id)->body, QStringLiteral("body later still"));
    }

    void newNoteOpensInTheSelectedFolder()
    {
        m_rig->show();
        m_rig->view->store().selectFolder(kViewWork);
        m_rig->settle();
        m_rig->view->createNote();
        m_rig->settle();
        const std::optional<QString> opened = m_rig->view->store().selectedNoteID();
        QVERIFY(opened);
        QCOMPARE(m_rig->f.db->note(*opened)->folderID, kViewWork);
        QCOMPARE(m_rig->view->editor()->note().id, *opened);
        // Typing goes on in the new note's title.
        QVERIFY(QTest::qWaitForWindowActive(m_rig->view.get()));
        QTRY_COMPARE(QApplication::focusWidget(),
            m_rig->view->editor()->findChild<QLineEdit *>(QStringLiteral("notes.editor.title")));
    }

    // The load-more button at the end of a list: a full page offers it, the next page is
    // appended after the rows already shown, and a last page that is empty takes it away.
    void pagingAtTheEndOfTheList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("afterMore");
        QTest::addRow("exactly one page") << 100 << 100;
        QTest::addRow("a page and a half") << 150 << 150;
    }
    void pagingAtTheEndOfTheList()
    {
        QFETCH(int, count);
        QFETCH(int, afterMore);
        m_rig->make(count);
        m_rig->show();
        NotesPlainList *list = m_rig->view->listColumn()->plainList();
        QCOMPARE(list->model()->rowCount(), 100);
        QVERIFY(!list->loadMoreButton()->isHidden());
        QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        list->loadMoreButton()->click();
        m_rig->settle();
        QCOMPARE(list->model()->rowCount(), afterMore);
        QCOMPARE(inserted.size(), afterMore > 100 ? 1 : 0);
        QCOMPARE(reset.size(), 0);
        if (afterMore == 100)
            QVERIFY(list->loadMoreButton()->isHidden());
    }

    // A day whose notes lie beyond the loaded pages is read for that day, and pages on its own.
    void journalShowsDaysBeyondTheLoadedPages()
    {
        const QList<NoteItem> recent = m_rig->make(120);
        const QDateTime old = QDateTime::currentDateTime().addDays(-20);
        const QString stamp = NotesDatabase::timestampText(old.toUTC());
        QList<NoteItem> days = m_rig->make(3, kViewInbox, QStringLiteral("Old"));
        for (const NoteItem &note : days)
            m_rig->f.setColumn(note.id, QStringLiteral("updated_at"), stamp);
        m_rig->show();
        QCOMPARE(m_rig->view->store().notes().size(), 100);
        m_rig->view->store().setListMode(NotesListMode::journal);
        NotesJournalList *journal = m_rig->view->listColumn()->journal();
        m_rig->view->setSelectedJournalDate(old);
        m_rig->settle();
        QCOMPARE(journal->dayNotes().size(), 3);
        QVERIFY(journal->emptyState()->isHidden());
        QVERIFY(journal->loadMoreButton()->isHidden());
        QCOMPARE(journal->stripButtons().size(), 7);
        QVERIFY(journal->stripButtons().at(3)->isChecked());

        // Today's notes, more than a page of them: the day pages on.
        m_rig->view->setSelectedJournalDate(QDateTime::currentDateTime());
        m_rig->settle();
        QCOMPARE(journal->dayNotes().size(), 100);
        QVERIFY(!journal->loadMoreButton()->isHidden());
        journal->loadMoreButton()->click();
        m_rig->settle();
        QCOMPARE(journal->dayNotes().size(), 120);
        QVERIFY(journal->loadMoreButton()->isHidden());

        // A day without notes: the empty state and no load-more button.
        m_rig->view->setSelectedJournalDate(QDateTime::currentDateTime().addDays(-5));
        m_rig->settle();
        QVERIFY(journal->dayNotes().isEmpty());
        QVERIFY(!journal->emptyState()->isHidden());
        QVERIFY(journal->loadMoreButton()->isHidden());
        Q_UNUSED(recent);
    }

    // A row dragged onto a folder carries the note's payload; the drop moves it there.
    void draggingANoteOntoAFolderMovesIt()
    {
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        NotesListModel *model = m_rig->view->listColumn()->plainList()->model();
        const QModelIndex row = model->index(model->rowOf(notes[1].id));
        QVERIFY(model->flags(row) & Qt::ItemIsDragEnabled);
        std::unique_ptr<QMimeData> mime(model->mimeData({row}));
        QVERIFY(mime);
        const QList<NotesDragPayload> payloads = NotesDragMime::payloads(*mime);
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(payloads.first().id, notes[1].id);
        NotesStore &store = m_rig->view->store();
        QVERIFY(
            NotesDragMime::drop(payloads, kViewWork, [&store](const NotesDragPayload &payload, const QString &folder) {
                return runTask(store.handleDragDropAsync(payload, folder));
            }));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->note(notes[1].id)->folderID, kViewWork);
        QCOMPARE(model->rowOf(notes[1].id), -1);
    }

    // The check boxes pick notes for combining, apart from the selection; the bulk group counts them.
    void checkBoxesPickNotesForCombining()
    {
        const QList<NoteItem> notes = m_rig->make(3);
        m_rig->show();
        NotesListColumn *column = m_rig->view->listColumn();
        NotesListModel *model = column->plainList()->model();
        QVERIFY(column->bulkGroup()->isHidden());
        model->setData(model->index(0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(m_rig->view->store().combineSelection().size(), 1);
        QVERIFY(!column->bulkGroup()->isHidden());
        QVERIFY(!column->combineButton()->isEnabled());
        model->setData(model->index(1), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(column->combineButton()->isEnabled());
        QCOMPARE(model->index(1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!m_rig->view->store().selectedNoteID() || m_rig->view->store().selectedNoteID() != notes[1].id);
        QVERIFY(m_rig->view->bulkDeleteSelected());
        m_rig->settle();
        QCOMPARE(m_rig->f.db->recentlyDeletedNotes().size(), 2);
        QVERIFY(column->bulkGroup()->isHidden());
    }

    // A listed note comes without its blocks; every road from the list to a save keeps its image:
    // its editor opens it as stored, the tag saves it as listed, the merge reads it whole. The
    // list holds its notes without blocks after it.
    void aListedNotesImageOutlastsEveryRoadToASave_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("typed in its editor") << "editor";
        QTest::newRow("tagged as listed") << "tag";
        QTest::newRow("combined into another note") << "combine";
    }
    void aListedNotesImageOutlastsEveryRoadToASave()
    {
        QFETCH(QString, road);
        const QList<NoteItem> notes = m_rig->make(2);
        const QStringList image {QStringLiteral("img-0")};
        m_rig->f.addImage(notes[0].id, image.first());
        m_rig->show();
        NotesStore &store = m_rig->view->store();
        const auto found = std::find_if(
            store.notes().cbegin(), store.notes().cend(), [&](const NoteItem &note) { return note.id == notes[0].id; });
        QVERIFY(found != store.notes().cend());
        const NoteItem listed = *found;
        QVERIFY(!listed.blocksRead);
        QString kept = notes[0].id;
        if (road == QLatin1String("editor")) {
            QVERIFY(m_rig->typeInto(notes[0].id, QStringLiteral(" typed")));
            QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(m_rig->view->editor()->note().blocksJSON), image);
            QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
            m_rig->settle();
            QCOMPARE(m_rig->f.db->note(notes[0].id)->body, QStringLiteral("body typed"));
        } else if (road == QLatin1String("tag")) {
            QVERIFY(runTask(store.addTagAsync(QStringLiteral("kept"), listed.id)));
            QCOMPARE(m_rig->f.db->note(notes[0].id)->tagIDs.size(), 1);
        } else {
            QVERIFY(m_rig->view->applyNoteSelection(notes[1].id));
            m_rig->settle();
            store.setCombineSelected(notes[0].id, true);
            store.setCombineSelected(notes[1].id, true);
            QVERIFY(runTask(store.combineSelectedNotesAsync()));
            kept = notes[1].id;
            QCOMPARE(store.selectedNoteID(), std::optional(kept));
        }
        const std::optional<NoteItem> stored = m_rig->f.db->note(kept);
        QVERIFY(stored);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(stored->blocksJSON), image);
        // The saved note goes back into the list as the list reads it.
        m_rig->settle();
        for (const NoteItem &note : store.notes())
            QVERIFY(!note.blocksRead);
    }

    // The gallery shows the same notes and opens a card's note through the guard.
    void galleryOpensACardsNote()
    {
        const QList<NoteItem> notes = m_rig->make(5);
        m_rig->show();
        m_rig->view->store().setListMode(NotesListMode::gallery);
        NotesGallery *gallery = m_rig->view->listColumn()->gallery();
        QCOMPARE(gallery->model()->rowCount(), 5);
        QTRY_VERIFY(gallery->gridView()->isVisible());
        const QRect card = gallery->gridView()->visualRect(gallery->model()->index(2));
        QVERIFY(card.width() >= NotesGallery::kCardMinWidth);
        QTest::mouseClick(gallery->gridView()->viewport(), Qt::LeftButton, {}, card.center());
        QCOMPARE(m_rig->view->store().selectedNoteID(),
            std::optional(gallery->model()->index(2).data(NotesListModel::IdRole).toString()));
    }

    void focusModeShowsOnlyTheDetail()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->show();
        m_rig->view->applyNoteSelection(notes[0].id);
        NotificationCenter::shared().post(QStringLiteral("murmela.notes.command.focusMode"));
        QVERIFY(m_rig->view->notesFocusMode());
        QVERIFY(!m_rig->view->workspace()->isVisible());
        QVERIFY(m_rig->view->editor()->isVisible());
        auto *exit = m_rig->view->findChild<QPushButton *>(QStringLiteral("notes.focusMode.exit"));
        exit->click();
        QVERIFY(!m_rig->view->notesFocusMode());
        QVERIFY(m_rig->view->workspace()->isVisible());
        QVERIFY(m_rig->view->editor()->isVisible());
    }

    // Team notes through the team client against the fake service: the list, a note's detail,
    // an error that wins over the list.
    void teamNotesAgainstTheService()
    {
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        const QJsonObject note {{QStringLiteral("id"), QStringLiteral("t1")},
            {QStringLiteral("folder_id"), QStringLiteral("f1")}, {QStringLiteral("title"), QStringLiteral("Plan")},
            {QStringLiteral("body"), QStringLiteral("Ship it")},
            {QStringLiteral("author_user_id"), QStringLiteral("u1")},
            {QStringLiteral("author_email"), QStringLiteral("ada@example.com")},
            {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-01-01T00:00:00Z")}};
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray()}, {QStringLiteral("items"), QJsonArray {note}}}));
        // Served in turn: the first fetch gets the notes, every later one the failure.
        service.addRoute("GET", QStringLiteral("/team/notes"), FakeResponse::raw(500, "{}"));
        m_rig->show();
        NotesTeamList *list = m_rig->view->teamList();
        m_rig->view->store().selectTeamNotes();
        QTRY_COMPARE(list->body(), NotesTeamList::Body::list);
        QCOMPARE(list->listWidget()->count(), 1);
        QVERIFY(list->listWidget()->item(0)->text().contains(QStringLiteral("ada@example.com")));
        // A local draft that cannot be saved does not hold a team note back: only the team draft is asked.
        NoteItem local = m_rig->make(1).first();
        m_rig->drafts.bind(local, [](const NoteItem &) { return false; });
        local.body = QStringLiteral("unsaved");
        m_rig->drafts.updateDraft(local);
        QVERIFY(!m_rig->drafts.prepareForNavigation().isProceed());
        QVERIFY(list->chooseTeamNote(QStringLiteral("t1")));
        m_rig->drafts.unbind();
        QCOMPARE(m_rig->view->store().selectedTeamNoteID(), std::optional(QStringLiteral("t1")));
        QVERIFY(m_rig->view->findChild<QPlainTextEdit *>() != nullptr);

        list->refreshButton()->click();
        QVERIFY(!list->refreshButton()->isEnabled());
        QTRY_VERIFY(list->refreshButton()->isEnabled());
        QCOMPARE(list->body(), NotesTeamList::Body::error);
        QVERIFY(!list->errorLabel()->text().isEmpty());
    }

    // Typing in team note A, then choosing B (its row, or a team folder that holds only B) before
    // the autosave: A's draft goes into A while the switch waits; B changes only once A's save is
    // taken, and a refused save keeps A open with its text.
    void aTeamDraftIsSavedIntoItsOwnNote_data()
    {
        QTest::addColumn<bool>("byFolder");
        QTest::addColumn<int>("answer");
        QTest::addRow("row, saved") << false << 200;
        QTest::addRow("row, refused") << false << 500;
        QTest::addRow("folder, saved") << true << 200;
        QTest::addRow("folder, refused") << true << 500;
    }
    void aTeamDraftIsSavedIntoItsOwnNote()
    {
        QFETCH(bool, byFolder);
        QFETCH(int, answer);
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        const auto teamNote = teamNoteJson;
        const auto teamFolder = [](const QString &id, bool system) {
            return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("name"), id},
                {QStringLiteral("is_system"), system}, {QStringLiteral("sort_order"), system ? 0 : 1}};
        };
        const QString folderB = byFolder ? QStringLiteral("f2") : QStringLiteral("f1");
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("folders"),
                        QJsonArray {teamFolder(QStringLiteral("f1"), true), teamFolder(QStringLiteral("f2"), false)}},
                    {QStringLiteral("items"),
                        QJsonArray {teamNote(QStringLiteral("a"), QStringLiteral("f1"), QStringLiteral("alpha")),
                            teamNote(QStringLiteral("b"), folderB, QStringLiteral("beta"))}}}));
        service.addRoute("PUT", QStringLiteral("/team/notes/a"),
            answer == 200 ? FakeResponse::json(
                200, teamNote(QStringLiteral("a"), QStringLiteral("f1"), QStringLiteral("alpha more")))
                          : FakeResponse::raw(500, "{}"));
        NotesStore &store = m_rig->view->store();
        TeamNoteEditorView *editor = m_rig->openTeamNote(QStringLiteral("a"));
        QVERIFY(editor);
        QTRY_COMPARE(m_rig->teamDrafts.noteID(), std::optional(QStringLiteral("a")));
        auto *body = editor->findChild<QPlainTextEdit *>(QStringLiteral("notes.teamEditor.body"));
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" more"));
        QVERIFY(m_rig->teamDrafts.isAutosavePending());

        service.holdResponses();
        if (byFolder) {
            NotesSidebarSelection folder;
            folder.kind = NotesSidebarSelection::Kind::teamFolder;
            folder.id = QStringLiteral("f2");
            m_rig->view->sidebar()->choose(folder);
        } else {
            QVERIFY(!m_rig->view->teamList()->chooseTeamNote(QStringLiteral("b")));
        }
        // The switch waits for A's save, which names A.
        QCOMPARE(store.selectedTeamNoteID(), std::optional(QStringLiteral("a")));
        QTRY_COMPARE(service.count("PUT", QStringLiteral("/team/notes/a")), 1);
        QCOMPARE(
            service.requests("PUT", QStringLiteral("/team/notes/a")).first().jsonBody().value(QStringLiteral("body")),
            QJsonValue(QStringLiteral("alpha more")));
        QSignalSpy answered(&m_rig->teamDrafts, &TeamNotesDraftController::saveFinished);
        service.releaseHeld();
        QTRY_COMPARE(answered.size(), 1);
        m_rig->settle();
        QCOMPARE(service.count("PUT", QStringLiteral("/team/notes/b")), 0);
        if (answer == 200) {
            QCOMPARE(store.selectedTeamNoteID(), std::optional(QStringLiteral("b")));
            QCOMPARE(
                store.selectedTeamFolderID(), std::optional(byFolder ? QStringLiteral("f2") : QStringLiteral("f1")));
            QCOMPARE(editor->bodyText(), QStringLiteral("beta"));
            QTRY_COMPARE(m_rig->teamDrafts.noteID(), std::optional(QStringLiteral("b")));
            QVERIFY(m_rig->teamDrafts.dirtyState().isClean());
        } else {
            QCOMPARE(store.selectedTeamNoteID(), std::optional(QStringLiteral("a")));
            QCOMPARE(store.selectedTeamFolderID(), std::optional(QStringLiteral("f1")));
            QCOMPARE(editor->bodyText(), QStringLiteral("alpha more"));
            QCOMPARE(m_rig->teamDrafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
            // Asked again, the failure answers at once and the switch is refused.
            QVERIFY(!m_rig->view->teamList()->chooseTeamNote(QStringLiteral("b")));
            QCOMPARE(store.selectedTeamNoteID(), std::optional(QStringLiteral("a")));
        }
    }

    // The open team note goes away with an edit unsaved: deleted (asking nothing, its draft goes
    // with it and the next note is bound afresh, clean), or missing from a refresh (its draft is
    // tried on its own note and kept when that fails). Never is it saved into another note.
    void aTeamNoteThatGoesAwayTakesNoOtherNoteWithIt_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addRow("deleted") << true;
        QTest::addRow("gone on refresh") << false;
    }
    void aTeamNoteThatGoesAwayTakesNoOtherNoteWithIt()
    {
        QFETCH(bool, deleted);
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        const QJsonObject a = teamNoteJson(QStringLiteral("a"), QStringLiteral("f1"), QStringLiteral("alpha"));
        const QJsonObject b = teamNoteJson(QStringLiteral("b"), QStringLiteral("f1"), QStringLiteral("beta"));
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray()}, {QStringLiteral("items"), QJsonArray {a, b}}}));
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray()}, {QStringLiteral("items"), QJsonArray {b}}}));
        service.addRoute("DELETE", QStringLiteral("/team/notes/a"), FakeResponse::json(200, QJsonObject()));
        service.addRoute("PUT", QStringLiteral("/team/notes/a"), FakeResponse::raw(404, "{}"));
        NotesStore &store = m_rig->view->store();
        TeamNoteEditorView *editor = m_rig->openTeamNote(QStringLiteral("a"));
        QVERIFY(editor);
        QTest::keyClicks(
            editor->findChild<QPlainTextEdit *>(QStringLiteral("notes.teamEditor.body")), QStringLiteral("!"));
        QVERIFY(!m_rig->teamDrafts.dirtyState().isClean());
        if (deleted) {
            editor->findChild<QPushButton *>(QStringLiteral("notes.teamEditor.delete"))->click();
            QTRY_COMPARE(store.selectedTeamNoteID(), std::optional(QStringLiteral("b")));
        } else {
            m_rig->view->teamList()->refreshButton()->click();
            QTRY_VERIFY(service.count("PUT", QStringLiteral("/team/notes/a")) > 0
                && m_rig->teamDrafts.dirtyState().kind() == DirtyState::Kind::SaveFailed
                && !m_rig->teamDrafts.isSaveInFlight());
        }
        m_rig->settle();
        QCOMPARE(service.count("PUT", QStringLiteral("/team/notes/b")), 0);
        if (deleted) {
            QCOMPARE(service.count("PUT", QStringLiteral("/team/notes/a")), 0);
            QCOMPARE(m_rig->teamDrafts.noteID(), std::optional(QStringLiteral("b")));
            QVERIFY(m_rig->teamDrafts.dirtyState().isClean());
            auto *shown = m_rig->view->findChild<TeamNoteEditorView *>();
            QVERIFY(shown);
            QCOMPARE(shown->bodyText(), QStringLiteral("beta"));
        } else {
            QCOMPARE(m_rig->teamDrafts.noteID(), std::optional(QStringLiteral("a")));
            QCOMPARE(m_rig->teamDrafts.draftBody(), QStringLiteral("!alpha"));
            QCOMPARE(m_rig->teamDrafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
        }
    }

    // The window closes while a team note's edit waits: the save outlives the window and is taken.
    void closingTheWindowRightAfterTypingInATeamNoteSavesIt()
    {
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        QVERIFY(m_rig->typeIntoTeamNoteA(service));
        service.holdResponses();
        m_rig->view->close();
        m_rig->view.reset();
        QTRY_COMPARE(service.count("PUT", QStringLiteral("/team/notes/a")), 1);
        QCOMPARE(
            service.requests("PUT", QStringLiteral("/team/notes/a")).first().jsonBody().value(QStringLiteral("body")),
            QJsonValue(QStringLiteral("!alpha")));
        service.releaseHeld();
        QTRY_VERIFY(!m_rig->teamDrafts.noteID());
        QVERIFY(m_rig->teamDrafts.dirtyState().isClean());
    }

    // Hidden, the window lets the team draft save and go; shown again, the team note's editor
    // binds it anew, with the saved text.
    void aWindowShownAgainBindsTheTeamDraftAnew()
    {
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        QVERIFY(m_rig->typeIntoTeamNoteA(service));
        m_rig->view->hide();
        QTRY_COMPARE(service.count("PUT", QStringLiteral("/team/notes/a")), 1);
        QTRY_VERIFY(!m_rig->teamDrafts.noteID());

        m_rig->show();
        QTRY_COMPARE(m_rig->teamDrafts.noteID(), std::optional(QStringLiteral("a")));
        auto *shown = m_rig->view->findChild<TeamNoteEditorView *>();
        QVERIFY(shown);
        QCOMPARE(shown->bodyText(), QStringLiteral("!alpha"));
        QVERIFY(m_rig->teamDrafts.dirtyState().isClean());
    }

    // Share to Team publishes what the user sees: the words typed a moment ago, also in a note
    // made empty a moment before.
    void shareToTeamPublishesTheNoteAsTyped_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("a stored note typed on") << false;
        QTest::newRow("a new note") << true;
    }
    void shareToTeamPublishesTheNoteAsTyped()
    {
        QFETCH(bool, fresh);
        FakeService service;
        QVERIFY(service.start());
        m_rig = std::make_unique<WindowRig>(service.baseUrl().toString());
        service.addRoute("POST", QStringLiteral("/team/notes"),
            FakeResponse::json(201, teamNoteJson(QStringLiteral("t1"), QStringLiteral("f1"), QStringLiteral("x"))));
        service.addRoute("GET", QStringLiteral("/team/notes"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("folders"), QJsonArray()}, {QStringLiteral("items"), QJsonArray()}}));
        m_rig->show();
        if (fresh) {
            m_rig->view->createNote();
            m_rig->settle();
            QTest::keyClicks(m_rig->view->editor()->findChild<QLineEdit *>(QStringLiteral("notes.editor.title")),
                QStringLiteral("Plan"));
        } else {
            QVERIFY(m_rig->view->applyNoteSelection(m_rig->f.note(QStringLiteral("Plan"), QStringLiteral("old")).id));
            m_rig->settle();
        }
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), fresh ? QStringLiteral("old new") : QStringLiteral(" new"));

        m_rig->view->editor()->moreMenu()->findChild<QAction *>(QStringLiteral("notes.shareToTeam"))->trigger();
        QTRY_COMPARE(service.count("POST", QStringLiteral("/team/notes")), 1);
        const QJsonObject sent = service.requests("POST", QStringLiteral("/team/notes")).first().jsonBody();
        QCOMPARE(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Plan"));
        QCOMPARE(sent.value(QStringLiteral("body")).toString(), QStringLiteral("old new"));
    }

    // Signed out, Share to Team says that it needs an account and sends nothing.
    void shareToTeamSignedOutSaysItNeedsAnAccount()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        m_rig->view->editor()->moreMenu()->findChild<QAction *>(QStringLiteral("notes.shareToTeam"))->trigger();
        m_rig->settle();
        QMessageBox *box = shownNotesQuestion(m_rig->view.get(), QStringLiteral("notes.shareToTeam.needsAccount"));
        QVERIFY(box);
        QCOMPARE(box->informativeText(), AppLanguageStore::shared().t(u"notes.shareToTeam.needsAccount"));
        QVERIFY(!m_rig->view->store().teamNotesError());
    }

    // A note in the trash takes nothing, its reminders included; Restore opens it in its folder,
    // editable at once, and the trash no longer lists it.
    void aTrashedNoteIsReadOnlyUntilRestoreOpensItInItsFolder()
    {
        const NoteItem note = m_rig->f.note(QStringLiteral("Plan"), QStringLiteral("body"), kViewWork);
        QVERIFY(m_rig->f.db->deleteNote(note.id));
        m_rig->show();
        m_rig->view->store().selectSmartCollection(NotesSmartCollection::recentlyDeleted);
        m_rig->settle();
        QVERIFY(m_rig->view->applyNoteSelection(note.id));
        m_rig->settle();
        NoteEditorView *editor = m_rig->view->editor();
        QVERIFY(editor && !editor->isEditable());
        NoteRemindersSection *reminders = editor->remindersSection();
        QVERIFY(reminders->isReadOnly());
        reminders->setFormShown(true);
        QVERIFY(!reminders->isFormShown());
        reminders->setReminderText(QStringLiteral("call Ann"));
        reminders->addManualReminder();
        QVERIFY(m_rig->f.db->reminders(note.id).isEmpty());
        QVERIFY(m_rig->f.db->recentlyDeletedNotes().size() == 1);

        editor->findChild<QPushButton *>(QStringLiteral("notes.editor.restore"))->click();
        m_rig->settle();
        QCOMPARE(m_rig->view->store().selectedSmartCollection(), std::nullopt);
        QCOMPARE(m_rig->view->store().selectedFolderID(), kViewWork);
        QCOMPARE(m_rig->view->store().selectedNoteID(), std::optional(note.id));
        editor = m_rig->view->editor();
        QVERIFY(editor && editor->isEditable());
        QVERIFY(!m_rig->body()->isReadOnly());
        QVERIFY(!editor->remindersSection()->isReadOnly());
        QVERIFY(!editor->findChild<QLabel *>(QStringLiteral("notes.editor.trashNotice"))->isVisible());
        QVERIFY(m_rig->f.db->recentlyDeletedNotes().isEmpty());
        m_rig->body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_rig->body(), QStringLiteral(" again"));
        QVERIFY(m_rig->drafts.flush());
        QCOMPARE(m_rig->f.db->note(note.id)->body, QStringLiteral("body again"));
    }

    // Delete Forever and the bulk delete ask first, naming what goes; Cancel keeps every note.
    void deletionsAskFirstNamingWhatGoes()
    {
        const NoteItem trashed = m_rig->f.note(QStringLiteral("Old plan"));
        QVERIFY(m_rig->f.db->deleteNote(trashed.id));
        const QList<NoteItem> notes = m_rig->make(2);
        m_rig->show();
        NotesListModel *model = m_rig->view->listColumn()->plainList()->model();
        model->setData(model->index(0), Qt::Checked, Qt::CheckStateRole);
        model->setData(model->index(1), Qt::Checked, Qt::CheckStateRole);
        auto *bulkDelete
            = m_rig->view->listColumn()->bulkGroup()->findChild<QToolButton *>(QStringLiteral("notes.bulkDelete"));
        QVERIFY(bulkDelete);
        const QString bulk = QStringLiteral("notes.bulkDelete.confirm");
        bulkDelete->click();
        QMessageBox *box = shownNotesQuestion(m_rig->view.get(), bulk);
        QVERIFY(box);
        QCOMPARE(box->informativeText().split(u'\n'), QStringList({notes[1].title, notes[0].title}));
        QVERIFY(answerNotesQuestion(m_rig->view.get(), bulk, false));
        QCOMPARE(m_rig->f.db->recentlyDeletedNotes().size(), 1);
        bulkDelete->click();
        QVERIFY(answerNotesQuestion(m_rig->view.get(), bulk, true));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->recentlyDeletedNotes().size(), 3);

        m_rig->view->store().selectSmartCollection(NotesSmartCollection::recentlyDeleted);
        m_rig->settle();
        QVERIFY(m_rig->view->applyNoteSelection(trashed.id));
        m_rig->settle();
        const QString forever = QStringLiteral("deleteForeverQuestion");
        m_rig->view->editor()->findChild<QPushButton *>(QStringLiteral("notes.editor.deleteForever"))->click();
        m_rig->settle();
        box = shownNotesQuestion(m_rig->view.get(), forever);
        QVERIFY(box);
        QVERIFY(box->text().contains(QStringLiteral("Old plan")));
        QVERIFY(answerNotesQuestion(m_rig->view.get(), forever, false));
        QCOMPARE(m_rig->f.db->recentlyDeletedNotes().size(), 3);
        m_rig->view->editor()->findChild<QPushButton *>(QStringLiteral("notes.editor.deleteForever"))->click();
        m_rig->settle();
        QVERIFY(answerNotesQuestion(m_rig->view.get(), forever, true));
        m_rig->settle();
        QCOMPARE(m_rig->f.db->recentlyDeletedNotes().size(), 2);
    }

    // At the window's least size nothing is cut: the buttons stand inside the window, the body
    // keeps its room, the reminder form is folded and the rest scrolls.
    void theLeastSizeCutsNothing()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->view->resize(NotesWorkspace::kMinimumSize);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        NoteEditorView *editor = m_rig->view->editor();
        const QRect window = m_rig->view->rect();
        auto *save = editor->findChild<QPushButton *>(QStringLiteral("notes.editor.save"));
        QVERIFY(save->isVisible());
        QVERIFY(window.contains(QRect(save->mapTo(m_rig->view.get(), QPoint()), save->size())));
        QVERIFY(m_rig->body()->height() >= 200);
        QVERIFY(!editor->remindersSection()->isFormShown());
        QVERIFY(!editor->inspector()->isVisible());
        // Unfolded, the form is reached by scrolling; the buttons stay where they were.
        editor->remindersSection()->setFormShown(true);
        m_rig->settle();
        auto *scroll = editor->findChild<QScrollArea *>(QStringLiteral("notes.editor.scroll"));
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(window.contains(QRect(save->mapTo(m_rig->view.get(), QPoint()), save->size())));

        m_rig->view->resize(1600, 900);
        m_rig->settle();
        QVERIFY(editor->inspector()->isVisible());
    }

    // The journal and the gallery, hidden behind the list, take the notes that changed meanwhile
    // when they are shown.
    void hiddenListsCatchUpWhenShown()
    {
        m_rig->make(2);
        m_rig->show();
        NotesJournalList *journal = m_rig->view->listColumn()->journal();
        NotesGallery *gallery = m_rig->view->listColumn()->gallery();
        m_rig->view->store().setListMode(NotesListMode::journal);
        m_rig->settle();
        QCOMPARE(journal->dayNotes().size(), 2);
        m_rig->view->store().setListMode(NotesListMode::list);
        m_rig->settle();
        m_rig->view->createNote();
        m_rig->settle();
        QCOMPARE(m_rig->view->store().notes().size(), 3);

        m_rig->view->store().setListMode(NotesListMode::journal);
        m_rig->settle();
        QCOMPARE(journal->dayNotes().size(), 3);
        m_rig->view->store().setListMode(NotesListMode::gallery);
        m_rig->settle();
        QCOMPARE(gallery->model()->rowCount(), 3);
    }

    // A page appended behind the shown rows announces only the new rows, and an edited row only
    // itself: the list measures again just what it is told changed.
    void theListAnnouncesOnlyWhatChanged()
    {
        QList<NoteItem> notes;
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}) {
            NoteItem note;
            note.id = id;
            note.title = id.toUpper();
            notes.append(note);
        }
        NotesListModel model;
        model.setNotes(notes.mid(0, 3));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setNotes(notes);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 3);
        QCOMPARE(model.rowCount(), 5);

        notes[1].title = u"B2"_qs;
        model.setNotes(notes);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(model.index(1).data(NotesListModel::NoteRole).value<NoteItem>().title, u"B2"_qs);
        QCOMPARE(reset.count(), 0);
    }

    // Every sheet is a window-modal dialog of the window, titled, without minimise or maximise.
    void sheetsAreWindowModalDialogsOfTheWindow_data()
    {
        QTest::addColumn<std::optional<NotesSheet>>("sheet");
        QTest::newRow("new folder") << std::optional(NotesSheet::newFolder);
        QTest::newRow("new tag") << std::optional(NotesSheet::newTag);
        QTest::newRow("bulk move") << std::optional(NotesSheet::bulkMove);
        QTest::newRow("save search") << std::optional(NotesSheet::saveSearch);
        QTest::newRow("find and replace") << std::optional<NotesSheet>();
    }
    void sheetsAreWindowModalDialogsOfTheWindow()
    {
        QFETCH(std::optional<NotesSheet>, sheet);
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        if (sheet)
            m_rig->view->setShowSheet(*sheet, true);
        else
            m_rig->view->editor()->openFindReplace();
        QDialog *shown = nullptr;
        for (QDialog *dialog : m_rig->view->findChildren<QDialog *>()) {
            if (dialog->isVisible())
                shown = dialog;
        }
        QVERIFY(shown);
        QCOMPARE(shown->windowModality(), Qt::WindowModal);
        QVERIFY(!(shown->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(shown->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!shown->windowTitle().isEmpty());
        QCOMPARE(shown->window()->parentWidget()->window(), m_rig->view.get());
    }

    // A row lays out only a part of a long line and cuts it where the whole line would be cut:
    // also where the part fits whole in narrow letters and the line does not.
    void rowsCutLongLinesAsTheWholeLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addRow("short, fits") << QStringLiteral("call the team") << 300;
        QTest::addRow("long words") << QStringLiteral("meeting budget review ").repeated(200) << 300;
        QTest::addRow("narrow letters") << QStringLiteral("il.").repeated(400) << 300;
        QTest::addRow("narrow letters, then wide")
            << QStringLiteral("i").repeated(120) + QStringLiteral("W").repeated(300) << 200;
        QTest::addRow("wide letters") << QStringLiteral("WM").repeated(500) << 120;
        QTest::addRow("empty") << QString() << 300;
    }
    void rowsCutLongLinesAsTheWholeLine()
    {
        QFETCH(QString, line);
        QFETCH(int, width);
        for (const bool bold : {false, true}) {
            QFont font = QApplication::font();
            font.setBold(bold);
            const QFontMetrics metrics(font);
            QCOMPARE(
                NoteRowDelegate::elidedLine(metrics, line, width), metrics.elidedText(line, Qt::ElideRight, width));
        }
    }

    // A row with checklist lines is taller by their count's line, in whatever font the list has.
    void rowHeightsFollowTheFontAndTheChecklist()
    {
        NotesListModel model;
        NoteItem plain = m_rig->make(1).first();
        NoteItem tasks = m_rig->make(1, kViewInbox, QStringLiteral("T")).first();
        NoteChecklistItem line;
        line.id = QStringLiteral("c1");
        line.text = QStringLiteral("milk");
        tasks.checklist.append(line);
        model.setNotes({plain, tasks});
        NoteRowDelegate delegate;
        const auto heights = [&](qreal points) {
            QStyleOptionViewItem option;
            option.font = QApplication::font();
            option.font.setPointSizeF(points);
            return std::pair {
                delegate.sizeHint(option, model.index(0)).height(), delegate.sizeHint(option, model.index(1)).height()};
        };
        const auto [small, smallTasks] = heights(9);
        const auto [large, largeTasks] = heights(18);
        QVERIFY(smallTasks > small);
        QVERIFY(largeTasks > large);
        QVERIFY(large > small);
        QCOMPARE(heights(9), std::pair(small, smallTasks));
    }

    void aRowPaintsTheNoteAsItIsNow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("title") << QStringLiteral("title");
        QTest::newRow("body") << QStringLiteral("body");
        QTest::newRow("pin") << QStringLiteral("pin");
        QTest::newRow("checklist") << QStringLiteral("checklist");
        QTest::newRow("selected") << QStringLiteral("selected");
        QTest::newRow("narrower") << QStringLiteral("narrower");
    }

    // A row painted again shows the note as the list holds it now, drawn as by a delegate that
    // never painted it; what changed shows.
    void aRowPaintsTheNoteAsItIsNow()
    {
        QFETCH(QString, change);
        NotesListModel model;
        NoteItem note = m_rig->make(1).first();
        note.body = QStringLiteral("first line of the body\nsecond line");
        model.setNotes({note});
        const auto paint = [&](NoteRowDelegate &delegate, bool selected, int width) {
            QImage image(QSize(260, 90), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QStyleOptionViewItem option;
            option.font = QApplication::font();
            option.palette = QApplication::palette();
            option.rect = QRect(0, 0, width, 90);
            option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0));
            return image;
        };
        NoteRowDelegate kept;
        const QImage before = paint(kept, false, 260);
        bool selected = false;
        int width = 260;
        if (change == u"title") {
            note.title = QStringLiteral("renamed");
        } else if (change == u"body") {
            note.body = QStringLiteral("another body");
        } else if (change == u"pin") {
            note.pinned = true;
        } else if (change == u"checklist") {
            NoteChecklistItem line;
            line.id = QStringLiteral("c1");
            line.text = QStringLiteral("milk");
            note.checklist.append(line);
        } else if (change == u"selected") {
            selected = true;
        } else {
            width = 120;
        }
        // The same id and time: only the contents tell the row what changed.
        model.setNotes({note});
        const QImage after = paint(kept, selected, width);
        NoteRowDelegate fresh;
        QCOMPARE(after, paint(fresh, selected, width));
        QVERIFY(after != before);
        // Painted again unchanged, the same pixels.
        QCOMPARE(paint(kept, selected, width), after);
    }

    // The list's rows are the store's notes in its order, through pages and a search typed while
    // a page is on its way: the search's rows alone at the end, none twice.
    void theListKeepsTheStoresOrderThroughPagesAndASearch()
    {
        for (int index = 0; index < 130; ++index)
            m_rig->f.note(QStringLiteral("N%1").arg(index), QStringLiteral("body"));
        for (int index = 0; index < 4; ++index)
            m_rig->f.note(QStringLiteral("match %1").arg(index), QStringLiteral("body"));
        m_rig->show();
        NotesStore &store = m_rig->view->store();
        NotesPlainList *plain = m_rig->view->listColumn()->plainList();
        const auto rowIDs = [plain] {
            QStringList ids;
            for (int row = 0; row < plain->model()->rowCount(); ++row)
                ids.append(plain->model()->index(row).data(NotesListModel::IdRole).toString());
            return ids;
        };
        QTRY_COMPARE(plain->model()->rowCount(), 100);
        QVERIFY(!plain->loadMoreButton()->isHidden());
        plain->loadMoreButton()->click();
        QTRY_COMPARE(plain->model()->rowCount(), 134);
        QCOMPARE(rowIDs(), m_rig->f.ids(store.notes()));
        QVERIFY(plain->loadMoreButton()->isHidden());

        store.refreshNotes();
        m_rig->settle();
        QTRY_COMPARE(plain->model()->rowCount(), 100);
        // The gate held busy, so that the page is still on its way while the keys come.
        auto gate = std::make_shared<QSemaphore>(0);
        QCoro::Task<void> hold = MurmelaSQLiteGate::awaitSync([gate] { gate->acquire(); });
        plain->loadMoreButton()->click();
        QVERIFY(store.loadingMoreNotes());
        QTest::keyClicks(m_rig->view->listColumn()->searchField(), QStringLiteral("match"));
        QCOMPARE(store.searchText(), QStringLiteral("match"));
        QCOMPARE(plain->model()->rowCount(), 100);
        gate->release();
        runTask(std::move(hold));
        QTRY_COMPARE(plain->model()->rowCount(), 4);
        m_rig->settle();
        QCOMPARE(rowIDs(), m_rig->f.ids(store.notes()));
        for (const NoteItem &note : store.notes())
            QVERIFY2(note.title.startsWith(u"match"), qPrintable(note.title));
    }

    // Dates and times read in the UI language, whatever the system's locale; the year in full.
    void datesAreWrittenInTheUiLanguage()
    {
        const QLocale system;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->f.setColumn(notes[0].id, QStringLiteral("updated_at"), QStringLiteral("2026-12-19T09:30:00Z"));
        m_rig->show();
        QVERIFY(m_rig->view->applyNoteSelection(notes[0].id));
        m_rig->settle();
        const NoteItem stored = *m_rig->f.db->note(notes[0].id);
        const QString stamp = NoteRowDelegate::lines(stored).stamp;
        QLocale::setDefault(system);
        QVERIFY2(stamp.contains(QStringLiteral("Dec")), qPrintable(stamp));
        auto *picker = m_rig->view->editor()->findChild<QDateTimeEdit *>(QStringLiteral("notes.reminders.date"));
        QVERIFY(picker->displayFormat().contains(QStringLiteral("yyyy")));
        QCOMPARE(picker->locale().language(), QLocale::English);
    }

    void notesDidChangeWithoutAStringIsAChangeOfNoNote()
    {
        const QList<NoteItem> notes = m_rig->make(1);
        m_rig->show();
        m_rig->f.note(QStringLiteral("Later"));
        NotificationCenter::shared().post(
            QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), QVariant(42)}});
        m_rig->settle();
        QCOMPARE(m_rig->view->store().notes().size(), 2);
        Q_UNUSED(notes);
    }

    void theOpeningLeavesTheStatusIconForItsNextTurns()
    {
        // The first frame shows the list and the note asked for, the state's icon a blank of its
        // size; the icon takes that place once the turns after the opening have run.
        const QList<NoteItem> notes = m_rig->make(2);
        NotesNavigation::setPendingNoteID(notes.first().id);
        m_rig->view->show();
        auto *icon = m_rig->view->findChild<QLabel *>(QStringLiteral("notes.syncStatus.icon"));
        QVERIFY(icon);
        const QImage blank = icon->pixmap().toImage();
        QCOMPARE(blank.size(), QSize(12, 12));
        QCOMPARE(blank.pixelColor(6, 6).alpha(), 0);

        m_rig->settle();
        QCOMPARE(NotesSyncStatus::shared().state().kind(), NotesSyncStatus::State::Kind::idle);
        QCOMPARE(m_rig->view->listColumn()->plainList()->listView()->model()->rowCount(), 2);
        QVERIFY(m_rig->view->editor());
        QCOMPARE(m_rig->view->editor()->note().id, notes.first().id);
        const QIcon state = NotesSymbolIcon::themed(QStringLiteral("weather-overcast-symbolic"));
        QCOMPARE(icon->pixmap().toImage(), state.pixmap(12, 12).toImage());
    }

    void theClearButtonComesWithTheFirstText_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("typed") << QStringLiteral("typed");
        QTest::newRow("a saved search") << QStringLiteral("store");
        QTest::newRow("set through accessibility") << QStringLiteral("setText");
    }

    void theClearButtonComesWithTheFirstText()
    {
        QFETCH(QString, way);
        m_rig->show();
        QLineEdit *field = m_rig->view->listColumn()->searchField();
        QVERIFY(!field->isClearButtonEnabled());
        if (way == u"typed")
            QTest::keyClicks(field, QStringLiteral("plan"));
        else if (way == u"store")
            m_rig->view->store().setSearchText(QStringLiteral("plan"));
        else
            field->setText(QStringLiteral("plan"));
        QCOMPARE(field->text(), QStringLiteral("plan"));
        QVERIFY(field->isClearButtonEnabled());
        auto *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
        QVERIFY(clear);
        QCOMPARE(clear->text(), AppLanguageStore::shared().t(u"common.clearField"));
    }

    void thePartsNotShownComeWhenFirstNeeded()
    {
        // Opened in the list, the window has no journal, gallery, team columns or focus page yet;
        // each comes, showing what the store holds, once the user goes there.
        m_rig->make(2);
        m_rig->show();
        NotesView &view = *m_rig->view;
        QVERIFY(!view.findChild<NotesJournalList *>());
        QVERIFY(!view.findChild<NotesGallery *>());
        QVERIFY(!view.findChild<NotesTeamList *>());
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("notes.focusMode")));

        view.store().setListMode(NotesListMode::gallery);
        NotesGallery *gallery = view.findChild<NotesGallery *>();
        QVERIFY(gallery);
        QCOMPARE(view.listColumn()->body()->currentWidget(), gallery);
        QCOMPARE(gallery->model()->rowCount(), 2);
        view.store().setListMode(NotesListMode::journal);
        QVERIFY(view.findChild<NotesJournalList *>());
        QCOMPARE(view.listColumn()->body()->currentWidget(), view.findChild<NotesJournalList *>());
        view.store().setListMode(NotesListMode::list);
        QCOMPARE(view.listColumn()->body()->currentWidget(), view.listColumn()->plainList());

        view.setNotesFocusMode(true);
        QWidget *focus = view.findChild<QWidget *>(QStringLiteral("notes.focusMode"));
        QVERIFY(focus && focus->isVisible());
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("notes.detail"))->isVisible());
        view.setNotesFocusMode(false);

        view.store().selectTeamNotes();
        NotesTeamList *team = view.findChild<NotesTeamList *>();
        QVERIFY(team && team->isVisible());
        QCOMPARE(view.teamList(), team);
    }

private:
    // The note went to the trash before its save ran: the save is refused, the draft keeps the
    // text and the failure is shown.
    void keptAfterTheTrash(const QString &id)
    {
        QVERIFY(!m_rig->f.db->note(id));
        QCOMPARE(m_rig->drafts.draft()->body, QStringLiteral("body one"));
        QCOMPARE(m_rig->drafts.dirtyState().kind(), DirtyState::Kind::SaveFailed);
    }

    std::unique_ptr<WindowRig> m_rig;
};

MURMELA_TEST_MAIN(TestNotesView)
#include "tst_notesview.moc"
