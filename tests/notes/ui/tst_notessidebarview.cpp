/*
 * Puts a NotesSidebarView over a store with a small folder tree and checks what it lists, counts,
 * highlights and selects. SidebarRig writes folders and notes to the database, loads the store and
 * then builds the sidebar, whose selection guard answers with the rig's approves flag. Tests act
 * through rows, tree indexes, drag events or a posted notification, mostly call settle(), then
 * read the tree model, the rows and the store. Settling matters because the recount is scheduled
 * and not done in place, so a check made too early would see old values. Rows and sections are
 * found by object name, folders by id.
 */
#include <QtTest>

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTreeView>

#include "base/UserDefaults.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "notes/store/NotesTagSmartFolderStore.h"
#include "notes/ui/NotesDragMime.h"
#include "notes/ui/sidebar/NotesFolderTreeModel.h"
#include "notes/ui/sidebar/NotesSidebarCounts.h"
#include "notes/ui/sidebar/NotesSidebarRow.h"
#include "notes/ui/sidebar/NotesSidebarView.h"
#include "notes/NotesStoreRig.h"
#include "support/TestMain.h"

using namespace murmela;
using test::NotesStoreRig;

namespace {

const QString kSidebarInbox = QString::fromLatin1(NotesDatabase::kInboxID);
// Posted by the tests after they write to the database directly, since the sidebar has no other
// way to hear of such a write.
const QString kSidebarNotesDidChange = QStringLiteral("murmela.notesDidChange");

// A sidebar over a loaded store: folders Projects > Launch > Venue (three levels), Ideas and an
// orphan whose parent is not listed; notes in Projects and Launch.
struct SidebarRig
{
    SidebarRig()
        : savedSearches(&defaults)
        , tagSmartFolders(&defaults)
    {
        NotesDatabase &db = *rig.f.db;
        projects = *db.createFolder(QStringLiteral("Projects"), std::nullopt);
        launch = *db.createFolder(QStringLiteral("Launch"), projects.id);
        venue = *db.createFolder(QStringLiteral("Venue"), launch.id);
        ideas = *db.createFolder(QStringLiteral("Ideas"), std::nullopt);
        orphan = *db.createFolder(QStringLiteral("Orphan"), std::nullopt);
        // Raw SQL points the folder at a parent id that no folder has. It must run before the
        // reload, so that the store loads the folder in this state.
        rig.f.raw().exec(QStringLiteral("UPDATE note_folders SET parent_id = 'gone' WHERE id = '%1'").arg(orphan.id));
        const NoteTag plan = *db.createTag(QStringLiteral("plan"));
        // Of the three notes this one alone carries the tag, so "plan" is a tag of Projects and of
        // no other folder.
        first = rig.f.note(QStringLiteral("Kick-off"), {}, projects.id, {plan.id});
        second = rig.f.note(QStringLiteral("Budget"), {}, projects.id);
        third = rig.f.note(QStringLiteral("Guest list"), {}, launch.id);
        rig.store->reload();
        rig.settle();
        NotesSidebarView::Services services;
        // The flag is read at each call, so a test can change approves after the sidebar is built.
        // The lambda holds this, so the rig has to stay where it was constructed.
        services.approveSelection = [this] { return approves; };
        // Zero shortens the wait but does not make the recount immediate: it still needs the event
        // loop, which settle() runs.
        services.recountDelayMs = 0;
        sidebar = std::make_unique<NotesSidebarView>(*rig.store, savedSearches, tagSmartFolders, services);
        // Size and visibility matter because drops and clicks take their positions from the
        // laid-out rectangles of the tree's rows.
        sidebar->resize(260, 900);
        sidebar->show();
        settle();
    }

    // One round may not be enough: what the store finishes reaches the sidebar as events, and
    // handling those may start more store work. Four rounds are a fixed number, not a wait for
    // some condition.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            rig.settle();
            QCoreApplication::processEvents();
        }
    }

    // The cast is unchecked and holds as long as the tree uses this model directly; a proxy model
    // put in between would break it.
    NotesFolderTreeModel &model() const { return *static_cast<NotesFolderTreeModel *>(sidebar->folderTree()->model()); }
    // A folder the model does not list gives an invalid index, whose data converts to 0. A count
    // of 0 therefore does not prove that the folder is shown.
    int count(const QString &folderID) const
    {
        return model().indexOf(folderID).data(NotesFolderTreeModel::CountRole).toInt();
    }
    // Gives null when no such row exists, which tests use to check that a row is absent; a test
    // that clicks a row relies on it being there.
    NotesSidebarRow *row(const QString &name) const { return sidebar->findChild<NotesSidebarRow *>(name); }

    // Drops the payloads on the folder's row as the pointer would.
    bool dropOn(const QString &folderID, const QList<NotesDragPayload> &payloads)
    {
        QTreeView *tree = sidebar->folderTree();
        const QModelIndex target = model().indexOf(folderID);
        // A folder without a row counts as a refused drop, and no event is sent.
        if (!target.isValid())
            return false;
        // Owned here for the whole sequence; the three events just borrow the pointer.
        std::unique_ptr<QMimeData> data(NotesDragMime::mimeData(payloads));
        const QPoint at = tree->visualRect(target).center();
        // Enter, move and drop go out in the order a real drag has, since a view decides in the
        // first two whether it takes the payload. They go to the viewport, where item views
        // receive their drag events.
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        // Settles before returning, so callers can read the moved notes or folders at once. The
        // event is on the stack, so its accepted state can still be read afterwards.
        settle();
        return drop.isAccepted();
    }

    // The order of these members matters, as they are destroyed in reverse. The two stores hold
    // the address of defaults, so it comes before them; the sidebar refers to all of these and
    // comes last, so it goes first.
    NotesStoreRig rig;
    UserDefaults defaults;
    NotesSavedSearchStore savedSearches;
    NotesTagSmartFolderStore tagSmartFolders;
    bool approves = true;
    NoteFolder projects, launch, venue, ideas, orphan;
    NoteItem first, second, third;
    std::unique_ptr<NotesSidebarView> sidebar;
};

// Names in row order. An invalid parent means the top level, so passing the index of an unlisted
// folder returns the top-level names and not an empty list.
QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

} // namespace

class TestNotesSidebarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nestsTheFolderTreeAndCountsItsSubtrees()
    {
        SidebarRig s;
        const NotesFolderTreeModel &model = s.model();
        const QStringList top = childNames(model, {});
        QVERIFY(top.contains(QStringLiteral("Projects")));
        QVERIFY(top.contains(QStringLiteral("Ideas")));
        // The orphan is not moved up to the top level; the next check shows that the model does
        // not list it at all.
        QVERIFY(!top.contains(QStringLiteral("Orphan")));
        QVERIFY(!model.indexOf(s.orphan.id).isValid());
        QCOMPARE(childNames(model, model.indexOf(s.projects.id)), QStringList {QStringLiteral("Launch")});
        QCOMPARE(childNames(model, model.indexOf(s.launch.id)), QStringList {QStringLiteral("Venue")});
        // Depth counts from 0: Projects is 0, Launch 1 and Venue 2.
        QCOMPARE(model.indexOf(s.venue.id).data(NotesFolderTreeModel::DepthRole).toInt(), 2);
        QCOMPARE(model.rowCount(model.indexOf(s.ideas.id)), 0);
        // Two notes of its own plus the one in Launch. A folder's count takes in its whole
        // subtree.
        QCOMPARE(s.count(s.projects.id), 3);
        QCOMPARE(s.count(s.launch.id), 1);
        QCOMPARE(s.count(s.ideas.id), 0);
    }

    // Folders from sync as they come: a chain 20,000 deep shows its first three levels and is
    // counted whole, a parent loop and a self-parent show nowhere.
    void aDeepChainFromSyncShowsThreeLevelsAndNoLoop()
    {
        SidebarRig s;
        auto connection = s.rig.f.raw();
        // One statement writes the whole chain: deep-1 has no parent and deep-n sits in
        // deep-(n-1), so deep-3 is in deep-2. Code that called itself once for each level would go
        // 20,000 calls deep here.
        QVERIFY(connection.exec(QStringLiteral(
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20000)\n"
            "INSERT INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at)\n"
            "SELECT 'deep-' || n, CASE WHEN n = 1 THEN NULL ELSE 'deep-' || (n - 1) END, 'Deep ' || n, 'folder',\n"
            "    100 + n, 0, '2026-01-01T00:00:00Z' FROM c;")));
        // loop-a and loop-b name each other as parent and self names itself, so none of them hangs
        // below a top-level folder. A walk up the parents that did not watch for repeats would
        // never end.
        QVERIFY(connection.exec(QStringLiteral(
            "INSERT INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at) VALUES\n"
            "('loop-a', 'loop-b', 'Loop A', 'folder', 1, 0, '2026-01-01T00:00:00Z'),\n"
            "('loop-b', 'loop-a', 'Loop B', 'folder', 1, 0, '2026-01-01T00:00:00Z'),\n"
            "('self', 'self', 'Self', 'folder', 1, 0, '2026-01-01T00:00:00Z');")));
        // The only note in the chain sits at its very end, so a count that stopped at the shown
        // levels would give 0.
        s.rig.f.note(QStringLiteral("At the bottom"), {}, QStringLiteral("deep-20000"));
        s.rig.store->reload();
        s.settle();

        const NotesFolderTreeModel &model = s.model();
        QVERIFY(childNames(model, {}).contains(QStringLiteral("Deep 1")));
        QCOMPARE(childNames(model, model.indexOf(QStringLiteral("deep-2"))), QStringList {QStringLiteral("Deep 3")});
        QCOMPARE(model.indexOf(QStringLiteral("deep-3")).data(NotesFolderTreeModel::DepthRole).toInt(), 2);
        // deep-3 does have a child in the database; the model reports none because the third level
        // is the last it shows.
        QCOMPARE(model.rowCount(model.indexOf(QStringLiteral("deep-3"))), 0);
        QVERIFY(!model.indexOf(QStringLiteral("deep-4")).isValid());
        for (const char *id : {"loop-a", "loop-b", "self"})
            QVERIFY(!model.indexOf(QLatin1String(id)).isValid());
        QCOMPARE(s.count(QStringLiteral("deep-1")), 1);
        // The note lies 19,997 levels below deep-3 and is still counted there.
        QCOMPARE(s.count(QStringLiteral("deep-3")), 1);
    }

    // Counts and the tree follow a change in the database, announced or done by the store.
    void recountsAfterAChange()
    {
        SidebarRig s;
        // Written behind the store's back, so the notification below is what makes the sidebar
        // count again.
        s.rig.f.note(QStringLiteral("Catering"), {}, s.venue.id);
        NotificationCenter::shared().post(kSidebarNotesDidChange, {});
        s.settle();
        QCOMPARE(s.count(s.venue.id), 1);
        // Venue lies inside Projects by way of Launch, so the new note raises Projects from 3 to 4
        // as well.
        QCOMPARE(s.count(s.projects.id), 4);

        // Here the change goes through the store and the test posts nothing; the new folder must
        // still appear under Ideas.
        s.rig.store->createFolder(QStringLiteral("Drafts"), s.ideas.id);
        s.settle();
        QCOMPARE(childNames(s.model(), s.model().indexOf(s.ideas.id)), QStringList {QStringLiteral("Drafts")});

        // The store announces the change to the application, which the sidebar hears.
        s.rig.store->deleteNote(s.second);
        NotificationCenter::shared().post(kSidebarNotesDidChange, {{QStringLiteral("object"), s.second.id}});
        s.settle();
        // Deleting Budget takes Projects from 4 back to 3, and the same note then counts under
        // recently deleted.
        QCOMPARE(s.count(s.projects.id), 3);
        QCOMPARE(s.row(QStringLiteral("notes.smart.recentlyDeleted"))->count(), std::optional<int>(1));
    }

    void countsTheSmartCollections()
    {
        SidebarRig s;
        NoteItem pinned = s.first;
        pinned.pinned = true;
        // The open line with text makes this note count for open tasks; the open line of two
        // spaces must add nothing.
        pinned.checklist = {{QStringLiteral("c1"), QStringLiteral("Book room"), false, std::nullopt},
            {QStringLiteral("c2"), QStringLiteral("  "), false, std::nullopt}};
        QVERIFY(s.rig.f.db->updateNote(pinned));
        NoteItem blankTask = s.second;
        // Neither line is an open task: the first is open but holds just white space, the second
        // is done. The expected 1 for open tasks thus comes from the pinned note alone.
        blankTask.checklist = {{QStringLiteral("c3"), QStringLiteral(" \t"), false, std::nullopt},
            {QStringLiteral("c4"), QStringLiteral("Done"), true, std::nullopt}};
        QVERIFY(s.rig.f.db->updateNote(blankTask));
        // Moves one of the three notes out of today, which leaves the 2 expected for the
        // collection of today.
        s.rig.f.setColumn(s.third.id, QStringLiteral("created_at"), QStringLiteral("2020-01-01T10:00:00Z"));
        NotificationCenter::shared().post(kSidebarNotesDidChange, {});
        s.settle();
        QCOMPARE(s.row(QStringLiteral("notes.smart.pinned"))->count(), std::optional<int>(1));
        QCOMPARE(s.row(QStringLiteral("notes.smart.openTasks"))->count(), std::optional<int>(1));
        QCOMPARE(s.row(QStringLiteral("notes.smart.voiceToday"))->count(), std::optional<int>(2));
        QCOMPARE(s.row(QStringLiteral("notes.smart.recentlyDeleted"))->count(), std::optional<int>(0));
    }

    // The tags of the selected folder come from the cache, read again when the folder changes.
    void listsTheTagsOfTheSelectedFolder()
    {
        SidebarRig s;
        // The inbox is selected at the start and holds no tagged note, so the tag has no row for
        // the folder, though it is listed among all tags.
        QVERIFY(!s.row(QStringLiteral("notes.tagInFolder.plan")));
        QVERIFY(s.row(QStringLiteral("notes.tag.plan")));
        // Changing the tree's current index is enough to select the folder in the store; no click
        // is needed.
        s.sidebar->folderTree()->setCurrentIndex(s.model().indexOf(s.projects.id));
        s.settle();
        QCOMPARE(s.rig.store->selectedFolderID(), s.projects.id);
        QVERIFY(s.row(QStringLiteral("notes.tagInFolder.plan")));
        // Choosing the tag must set it in the store and highlight the row under the folder.
        s.row(QStringLiteral("notes.tagInFolder.plan"))->click();
        s.settle();
        QVERIFY(s.rig.store->selectedTagID().has_value());
        QVERIFY(s.row(QStringLiteral("notes.tagInFolder.plan"))->isHighlighted());
    }

    void dropsNotesOntoFolders_data()
    {
        // dropped says how many notes are dragged, taken in order from Kick-off and Budget; 0
        // sends mime data with an empty list. The target is a word and not an id, because the ids
        // exist once the test has built its rig.
        QTest::addColumn<int>("dropped");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("movedTitles");
        QTest::newRow("one note") << 1 << QStringLiteral("ideas") << true << QStringList {QStringLiteral("Kick-off")};
        QTest::newRow("several: only the first")
            << 2 << QStringLiteral("ideas") << true << QStringList {QStringLiteral("Kick-off")};
        QTest::newRow("onto a system folder")
            << 1 << QStringLiteral("inbox") << true << QStringList {QStringLiteral("Kick-off")};
        QTest::newRow("nothing that decodes") << 0 << QStringLiteral("ideas") << false << QStringList {};
    }

    void dropsNotesOntoFolders()
    {
        QFETCH(int, dropped);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(QStringList, movedTitles);
        SidebarRig s;
        // Neither possible target holds a note at the start, so the whole content of the folder
        // can be compared with the titles expected to move.
        const QString folderID = target == QLatin1String("inbox") ? kSidebarInbox : s.ideas.id;
        QList<NotesDragPayload> payloads;
        const QList<NoteItem> notes {s.first, s.second};
        for (int at = 0; at < dropped; ++at)
            payloads.append({NotesDragKind::note, notes.at(at).id});
        QCOMPARE(s.dropOn(folderID, payloads), accepted);
        QStringList inTarget;
        for (const NoteItem &note : s.rig.f.db->notes(test::inFolder(folderID, false)))
            inTarget.append(note.title);
        QCOMPARE(inTarget, movedTitles);
        // Budget stays in Projects in each row, also when it was part of the drop.
        QCOMPARE(s.rig.f.db->note(s.second.id)->folderID, s.projects.id);
    }

    void nestsFoldersByDrop_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        // Launch is on the second level, so Ideas becomes a third-level folder and is accepted.
        // Venue is already on the third, so a child there would be on the fourth and is refused.
        QTest::newRow("into a subfolder") << QStringLiteral("ideas") << QStringLiteral("launch") << true;
        QTest::newRow("below the deepest level") << QStringLiteral("ideas") << QStringLiteral("venue") << false;
        // Accepting this would make Projects its own ancestor and cut the branch off from the top
        // level.
        QTest::newRow("into its own subfolder") << QStringLiteral("projects") << QStringLiteral("venue") << false;
        QTest::newRow("into itself") << QStringLiteral("ideas") << QStringLiteral("ideas") << false;
        QTest::newRow("a system folder") << QStringLiteral("inbox") << QStringLiteral("ideas") << false;
    }

    void nestsFoldersByDrop()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        SidebarRig s;
        const QHash<QString, QString> ids {{QStringLiteral("ideas"), s.ideas.id},
            {QStringLiteral("launch"), s.launch.id}, {QStringLiteral("venue"), s.venue.id},
            {QStringLiteral("projects"), s.projects.id}, {QStringLiteral("inbox"), kSidebarInbox}};
        const QString draggedID = ids.value(dragged);
        const QString targetID = ids.value(target);
        QCOMPARE(s.dropOn(targetID, {{NotesDragKind::folder, draggedID}}), accepted);
        // Looked up again after the drop, as an index taken before it may not survive a change of
        // the tree.
        const QModelIndex moved = s.model().indexOf(draggedID);
        QVERIFY(moved.isValid());
        // A top-level folder has an invalid parent, which yields an empty id and so differs from
        // each target. The comparison below then covers both outcomes: under the target if
        // accepted, elsewhere if not.
        const QString parentID = moved.parent().data(NotesFolderTreeModel::FolderIDRole).toString();
        QCOMPARE(parentID == targetID, accepted);
    }

    // A system folder offers nothing to drag; the others carry their folder payload.
    void dragsOnlyUserFolders()
    {
        SidebarRig s;
        const QModelIndex inbox = s.model().indexOf(kSidebarInbox);
        QVERIFY(!(s.model().flags(inbox) & Qt::ItemIsDragEnabled));
        // Dragging and dropping are separate: the inbox cannot be moved but still takes what is
        // dropped on it.
        QVERIFY(s.model().flags(inbox) & Qt::ItemIsDropEnabled);
        QVERIFY(!s.model().mimeData({inbox}));
        // The model hands the new object to its caller, so it is held by a unique_ptr here.
        // Decoding it again shows that the payload survives the round trip.
        std::unique_ptr<QMimeData> data(s.model().mimeData({s.model().indexOf(s.ideas.id)}));
        QVERIFY(data);
        QCOMPARE(NotesDragMime::payloads(*data), (QList<NotesDragPayload> {{NotesDragKind::folder, s.ideas.id}}));
    }

    // Every choice asks the window's guard first; a refusal changes nothing.
    void asksBeforeChangingTheSelection()
    {
        SidebarRig s;
        QSignalSpy activated(s.sidebar.get(), &NotesSidebarView::selectionActivated);
        s.approves = false;
        s.row(QStringLiteral("notes.smart.pinned"))->click();
        // This moves the tree's own current index before the guard can refuse, so the sidebar has
        // to put it back; the check on currentIndex() below covers that.
        s.sidebar->folderTree()->setCurrentIndex(s.model().indexOf(s.ideas.id));
        s.settle();
        QVERIFY(!s.rig.store->selectedSmartCollection());
        QCOMPARE(s.rig.store->selectedFolderID(), kSidebarInbox);
        QCOMPARE(s.sidebar->folderTree()->currentIndex(), s.model().indexOf(kSidebarInbox));
        QCOMPARE(activated.count(), 0);

        // The same click is repeated with the guard agreeing, so the flag is the one difference
        // between the two outcomes.
        s.approves = true;
        s.row(QStringLiteral("notes.smart.pinned"))->click();
        s.settle();
        QCOMPARE(s.rig.store->selectedSmartCollection(), std::optional(NotesSmartCollection::pinned));
        QVERIFY(s.row(QStringLiteral("notes.smart.pinned"))->isHighlighted());
        // One signal in all, from the approved click; the two refused choices sent none.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(
            activated.at(0).at(0).value<NotesSidebarSelection>().kind, NotesSidebarSelection::Kind::smartCollection);
    }

    // One selection at a time: a smart collection leaves no folder row selected, and the folder
    // clicked again is selected alone.
    void oneSelectionAtATime()
    {
        SidebarRig s;
        QTreeView *tree = s.sidebar->folderTree();
        const QModelIndex inbox = s.model().indexOf(kSidebarInbox);
        QVERIFY(tree->selectionModel()->isSelected(inbox));
        s.row(QStringLiteral("notes.smart.pinned"))->click();
        s.settle();
        QVERIFY(s.row(QStringLiteral("notes.smart.pinned"))->isHighlighted());
        // The inbox row was selected a moment ago and must lose that when the collection is
        // chosen.
        QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());

        // The inbox was the last folder chosen, so the click has to select it again although no
        // other folder was picked in between.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());
        s.settle();
        QVERIFY(!s.rig.store->selectedSmartCollection());
        QVERIFY(!s.row(QStringLiteral("notes.smart.pinned"))->isHighlighted());
        QVERIFY(tree->selectionModel()->isSelected(s.model().indexOf(kSidebarInbox)));
    }

    // The team space hides the local sections; a smart collection leads back.
    void teamSpaceHidesTheLocalSections()
    {
        SidebarRig s;
        QWidget *folders = s.sidebar->findChild<QWidget *>(QStringLiteral("notes.folders"));
        QVERIFY(folders && folders->isVisible());
        s.row(QStringLiteral("notes.teamFolder"))->click();
        s.settle();
        QVERIFY(s.rig.store->viewingTeamNotes());
        QVERIFY(s.row(QStringLiteral("notes.teamFolder"))->isHighlighted());
        // The section is hidden and not deleted, so the same pointer can be checked again once the
        // local notes are back.
        QVERIFY(!folders->isVisible());
        QVERIFY(!s.sidebar->findChild<QWidget *>(QStringLiteral("notes.allTags"))->isVisible());
        // The smart collections stay in reach while the team space is shown, which makes them a
        // way out of it.
        s.row(QStringLiteral("notes.smart.openTasks"))->click();
        s.settle();
        QVERIFY(!s.rig.store->viewingTeamNotes());
        QVERIFY(folders->isVisible());
    }

    void showsTheCalendarPanelInJournalModeOnly()
    {
        SidebarRig s;
        QPointer<QWidget> panel = new QWidget;
        s.sidebar->setCalendarPanel(panel);
        s.settle();
        // Handing the panel over does not show it; the store's list mode decides that, in both
        // directions.
        QVERIFY(!panel->isVisible());
        s.rig.store->setListMode(NotesListMode::journal);
        s.settle();
        QVERIFY(panel->isVisible());
        // Between the saved searches and the team space.
        const int panelY = panel->mapTo(s.sidebar.get(), QPoint()).y();
        // y() alone is relative to a widget's own parent, so each position is mapped into the
        // sidebar before they are compared.
        QVERIFY(panelY > s.sidebar->findChild<QWidget *>(QStringLiteral("notes.savedSearches"))
                             ->mapTo(s.sidebar.get(), QPoint())
                             .y());
        QVERIFY(panelY < s.sidebar->findChild<QWidget *>(QStringLiteral("notes.teamShared"))
                             ->mapTo(s.sidebar.get(), QPoint())
                             .y());
        s.rig.store->setListMode(NotesListMode::gallery);
        s.settle();
        QVERIFY(!panel->isVisible());

        QSignalSpy activated(s.sidebar.get(), &NotesSidebarView::selectionActivated);
        // The guard is set to refuse, yet the signal is expected, and without settling:
        // openJournalNote() announces the note at once, whatever the flag says.
        s.approves = false;
        s.sidebar->openJournalNote(s.third.id);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<NotesSidebarSelection>().kind, NotesSidebarSelection::Kind::journal);
        QCOMPARE(activated.at(0).at(0).value<NotesSidebarSelection>().id, s.third.id);
    }

    void savedSearchFillsTheSearchAndCanBeRemoved()
    {
        SidebarRig s;
        // With no saved search the section shows a placeholder label, which must come back at the
        // end when the last entry is removed.
        QVERIFY(s.sidebar->findChild<QLabel *>(QStringLiteral("notes.savedSearches.empty")));
        s.savedSearches.add(QStringLiteral("Plans"), QStringLiteral("plan"));
        s.settle();
        const NotesSavedSearch saved = s.savedSearches.items().constFirst();
        // The row's object name ends in the entry's id without braces, so two entries with one id
        // share a name.
        const QString name = QStringLiteral("notes.savedSearch.") + saved.id.toString(QUuid::WithoutBraces);
        QSignalSpy activated(s.sidebar.get(), &NotesSidebarView::selectionActivated);
        // The refusing flag does not hold this click back: the search text is filled in and the
        // signal sent, carrying the whole saved entry.
        s.approves = false;
        s.row(name)->click();
        QCOMPARE(s.rig.store->searchText(), QStringLiteral("plan"));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<NotesSidebarSelection>().savedSearch, std::optional(saved));

        // Removing from the row's menu takes every entry with its id and writes the list.
        s.savedSearches.setItems({saved, saved});
        s.settle();
        // Queued before the menu opens, so the keys reach it even if showing the menu does not
        // return until it closes. Down moves to the first entry and Return triggers it.
        QTimer::singleShot(0, [] {
            QWidget *menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Looked up after setItems() and settling, since the rows may have been rebuilt by then.
        // Emitting the row's signal stands in for a right click, with the position in the row's
        // own coordinates.
        NotesSidebarRow *row = s.row(name);
        Q_EMIT row->customContextMenuRequested(row->rect().center());
        s.settle();
        QVERIFY(s.savedSearches.items().isEmpty());
        // Read through a new store on the same defaults, to show that the emptied list was also
        // written.
        QVERIFY(NotesSavedSearchStore(&s.defaults).items().isEmpty());
        QVERIFY(s.sidebar->findChild<QLabel *>(QStringLiteral("notes.savedSearches.empty")));
    }
};

MURMELA_TEST_MAIN(TestNotesSidebarView)
#include "tst_notessidebarview.moc"
