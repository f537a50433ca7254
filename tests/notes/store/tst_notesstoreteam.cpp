/*
 * Drives NotesStore's team notes against a fake team service and checks what the store shows and
 * what it sends. A test fills a FakeTeam, passes its services() to a NotesStoreRig, runs store
 * calls to completion with runTask, then compares the store's state with the calls the fake
 * recorded. The service functions read the fake when they are called, so a test can change the
 * snapshot, the session or the failure flag between two store calls. The fake is declared before
 * the rig, so it is destroyed after it and the functions keep a valid target.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/store/NotesStore.h"
#include "support/TestMain.h"
#include "notes/NotesStoreRig.h"

using namespace murmela;
using test::NotesStoreRig;
using test::runTask;

namespace {

const QString kTeamBase = QStringLiteral("https://api.example");

// The name doubles as the id, so a folder created through the fake can be looked up by the name
// the store sent: "inner" gets the id "inner".
TeamNoteFolderItem folder(const QString &id, qint64 sortOrder, bool isSystem = false)
{
    TeamNoteFolderItem item;
    item.id = id;
    item.name = id;
    item.sortOrder = sortOrder;
    item.isSystem = isSystem;
    return item;
}

// The title doubles as the id, which lets a published note be found by its title. The body stays
// at its default.
TeamNoteItem teamNote(const QString &id, const QString &folderID)
{
    TeamNoteItem item;
    item.id = id;
    item.folderID = folderID;
    item.title = id;
    return item;
}

// The team service as the test sets it up, recording what the store sent.
struct FakeTeam
{
    struct Update
    {
        QString noteID;
        QString title;
        QString body;
        // Empty when the store named no folder for the note, which is different from naming one
        // with an empty id.
        std::optional<QString> folderID;
    };
    struct Publish
    {
        QString title;
        QString body;
        QString folderID;
    };

    // When false, baseURL yields no value. When signedIn is false, the base URL is still there but
    // asking for the token throws. The two switches are separate because the store answers an
    // update differently in each case.
    bool application = true;
    bool signedIn = true;
    // Thrown by every call while set.
    bool failing = false;
    TeamNotesService::Snapshot snapshot;
    // The recording lists are filled after fail() has passed, so a call that threw leaves no
    // entry. Only fetches also counts failed calls.
    QList<Update> updates;
    QList<Publish> publishes;
    QList<std::optional<QString>> createdParents;
    QStringList removed;
    int fetches = 0;

    // Called inside the coroutines, so the exception is kept in the task and rethrown where the
    // store awaits it. The text is what a failed reload is expected to show as the store's error.
    void fail() const
    {
        if (failing)
            throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("bad server response"));
    }

    // The functions hold a pointer to this object, so it must neither move nor die while a store
    // uses them. Their parameters are taken by value because a coroutine copies those into its own
    // frame, whereas a reference could dangle after a suspension.
    NotesStore::Services services()
    {
        NotesStore::Services s;
        s.baseURL = [this] { return application ? std::optional(kTeamBase) : std::nullopt; };
        s.accessToken = [this](QString) -> QCoro::Task<QString> {
            if (!signedIn)
                throw std::runtime_error("signed out");
            co_return QStringLiteral("tok");
        };
        s.teamFetch = [this](QString, QString) -> QCoro::Task<TeamNotesService::Snapshot> {
            // Counted before fail(), so zero fetches proves the service was not even asked.
            ++fetches;
            fail();
            // A copy: the compiler moves from a member named in co_return.
            TeamNotesService::Snapshot answer = snapshot;
            co_return answer;
        };
        s.teamCreateFolder
            = [this](QString name, std::optional<QString> parent, QString, QString) -> QCoro::Task<TeamNoteFolderItem> {
            fail();
            createdParents.append(parent);
            // The folder is returned but not added to the snapshot, so a further fetch would not
            // contain it. A store that shows it has taken it from this answer.
            co_return folder(name, 1);
        };
        s.teamPublish
            = [this](QString title, QString body, QString folderID, QString, QString) -> QCoro::Task<TeamNoteItem> {
            fail();
            const TeamNoteItem item = teamNote(title, folderID);
            publishes.append({title, body, folderID});
            // Unlike a created folder, a published note goes into the snapshot, so the next fetch
            // returns it.
            snapshot.items.append(item);
            co_return item;
        };
        s.teamUpdate = [this](QString noteID, QString title, QString body, std::optional<QString> folderID, QString,
                           QString) -> QCoro::Task<TeamNoteItem> {
            fail();
            updates.append({noteID, title, body, folderID});
            // With no folder sent, the answer carries the folder "kept", an id that no test folder
            // uses.
            TeamNoteItem stored = teamNote(noteID, folderID.value_or(QStringLiteral("kept")));
            stored.title = title;
            stored.body = body;
            co_return stored;
        };
        s.teamRemove = [this](QString noteID, QString, QString) -> QCoro::Task<void> {
            fail();
            // The snapshot keeps the removed note, so its absence from the store's list comes from
            // the store's own removal and not from a fresh fetch.
            removed.append(noteID);
            co_return;
        };
        return s;
    }
};

// Looked up at the time of the call, so the comparisons hold whatever the wording or language is.
QString signInText()
{
    return AppLanguageStore::shared().t(u"notes.teamSignIn");
}

QStringList teamNoteIDs(const QList<TeamNoteItem> &notes)
{
    QStringList ids;
    for (const TeamNoteItem &note : notes)
        ids.append(note.id);
    return ids;
}

} // namespace

class TestNotesStoreTeam : public QObject
{
    Q_OBJECT

private:
    // Folders: a non-system folder sorting before the system one; notes in both.
    static TeamNotesService::Snapshot twoFolders()
    {
        TeamNotesService::Snapshot snapshot;
        // The sort orders 5, 2, 1 are out of order on purpose: sorted, they give first, shared,
        // later. The notes of "shared" have one of "first" between them, so filtering by folder
        // differs from taking the next note in the list, and "later" has no notes at all.
        snapshot.folders = {folder(QStringLiteral("later"), 5), folder(QStringLiteral("shared"), 2, true),
            folder(QStringLiteral("first"), 1)};
        snapshot.items = {teamNote(QStringLiteral("s1"), QStringLiteral("shared")),
            teamNote(QStringLiteral("f1"), QStringLiteral("first")),
            teamNote(QStringLiteral("s2"), QStringLiteral("shared"))};
        return snapshot;
    }

private Q_SLOTS:
    void withoutASession_data()
    {
        QTest::addColumn<bool>("application");
        // Both rows are signed out. This one also lacks the base URL, while the next has it and
        // fails at the token; the expected outcome is the same.
        QTest::newRow("no application") << false;
        QTest::newRow("signed out") << true;
    }

    void withoutASession()
    {
        QFETCH(bool, application);
        FakeTeam team;
        // The service does have data, so empty lists in the store mean that nothing was loaded,
        // not that nothing was there.
        team.snapshot = twoFolders();
        team.application = application;
        team.signedIn = false;
        NotesStoreRig rig(team.services());
        rig.store->selectTeamNotes();
        // selectTeamNotes() is not run through runTask, so the rig has to settle before the state
        // is read.
        rig.settle();
        QVERIFY(rig.store->viewingTeamNotes());
        QCOMPARE(rig.store->teamNotesError(), std::optional(signInText()));
        QVERIFY(rig.store->teamNotes().isEmpty() && rig.store->teamFolders().isEmpty());
        QVERIFY(!rig.store->teamNotesLoading());
        QCOMPARE(team.fetches, 0);
    }

    void reloadSortsAndSelectsTheSystemFolder()
    {
        FakeTeam team;
        team.snapshot = twoFolders();
        NotesStoreRig rig(team.services());
        // Loading is over again by the time runTask returns, so the flag is caught in the signal
        // handler and stays set once seen.
        bool sawLoading = false;
        QObject::connect(rig.store.get(), &NotesStore::teamNotesLoadingChanged,
            [&] { sawLoading = sawLoading || rig.store->teamNotesLoading(); });
        runTask(rig.store->reloadTeamNotes());
        QVERIFY(sawLoading);
        QVERIFY(!rig.store->teamNotesLoading());
        QStringList order;
        for (const TeamNoteFolderItem &item : rig.store->teamFolders())
            order.append(item.id);
        QCOMPARE(order, (QStringList {QStringLiteral("first"), QStringLiteral("shared"), QStringLiteral("later")}));
        // The system folder wins over the one that sorts first: "shared" has sort order 2, "first"
        // has 1.
        QCOMPARE(rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("shared")));
        QCOMPARE(teamNoteIDs(rig.store->teamNotesInSelectedFolder()),
            (QStringList {QStringLiteral("s1"), QStringLiteral("s2")}));

        // A selected note the reload no longer returns gives way to the first of the chosen folder.
        rig.store->setSelectedTeamNoteID(QStringLiteral("s1"));
        // Leaves f1 and s2. The overall first note is now f1, but the chosen folder is "shared",
        // so s2 has to be selected.
        team.snapshot.items.removeFirst();
        runTask(rig.store->reloadTeamNotes());
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("s2")));

        // A failed reload empties the lists and keeps the selections.
        team.failing = true;
        runTask(rig.store->reloadTeamNotes());
        QVERIFY(rig.store->teamNotes().isEmpty() && rig.store->teamFolders().isEmpty());
        QCOMPARE(rig.store->teamNotesError(), std::optional(QStringLiteral("bad server response")));
        QCOMPARE(rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("shared")));
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("s2")));
    }

    // s2 is used because it is not the first note of "shared": had the store simply picked the
    // first again, s1 would be selected. Moving to "first" selects f1, and "later", which has no
    // notes, leaves no selection.
    void selectTeamFolderKeepsOrReplacesTheNote()
    {
        FakeTeam team;
        team.snapshot = twoFolders();
        NotesStoreRig rig(team.services());
        runTask(rig.store->reloadTeamNotes());
        rig.store->setSelectedTeamNoteID(QStringLiteral("s2"));
        rig.store->selectTeamFolder(QStringLiteral("shared"));
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("s2")));
        rig.store->selectTeamFolder(QStringLiteral("first"));
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("f1")));
        rig.store->selectTeamFolder(QStringLiteral("later"));
        QVERIFY(!rig.store->selectedTeamNoteID());
    }

    // The guard is asked only when the open note would be replaced; refused, folder and note
    // stay; its retry makes the change later. A reload that lost the open note asks it too.
    void replacingTheOpenTeamNoteAsksTheGuard()
    {
        FakeTeam team;
        team.snapshot = twoFolders();
        NotesStoreRig rig(team.services());
        runTask(rig.store->reloadTeamNotes());
        rig.store->setSelectedTeamNoteID(QStringLiteral("s2"));
        bool allow = false;
        int asked = 0;
        std::function<void()> later;
        // The guard gets a function that repeats the refused change and returns whether the change
        // may happen now. The test keeps that function to call it after changing its answer.
        rig.store->setTeamSelectionGuard([&](std::function<void()> retry) {
            ++asked;
            later = std::move(retry);
            return allow;
        });
        // "shared" is already chosen and holds s2, so the open note stays and there is nothing to
        // ask.
        rig.store->selectTeamFolder(QStringLiteral("shared"));
        QCOMPARE(asked, 0);
        rig.store->selectTeamFolder(QStringLiteral("first"));
        QCOMPARE(asked, 1);
        QCOMPARE(rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("shared")));
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("s2")));
        allow = true;
        later();
        QCOMPARE(rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("first")));
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("f1")));

        // Takes out f1, the only note of "first", which is the open one. While the guard refuses,
        // f1 stays selected although the list no longer has it; once allowed, the empty folder
        // leaves no selection.
        team.snapshot.items.removeAt(1);
        allow = false;
        runTask(rig.store->reloadTeamNotes());
        // Three questions so far: the refused folder change, the same change when it was retried,
        // and this reload. A retry goes through the guard again rather than round it.
        QCOMPARE(asked, 3);
        QCOMPARE(rig.store->selectedTeamNoteID(), std::optional(QStringLiteral("f1")));
        allow = true;
        later();
        QVERIFY(!rig.store->selectedTeamNoteID());
    }

    // The note after a deletion is taken from what the list shows: the chosen folder's notes.
    void deleteSelectsWithinTheShownFolder_data()
    {
        QTest::addColumn<QString>("shownFolder");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("next");

        // The note after s1 in the whole list is f1, but that one is not shown, so s2 follows.
        QTest::newRow("another note of the folder") << "shared"
                                                    << "s1"
                                                    << "s2";
        // An empty string stands for no selection: f1 was alone in its folder.
        QTest::newRow("last note of the folder") << "first"
                                                 << "f1"
                                                 << "";
        // The same deletion as in the first row, but without a folder filter the next note is f1
        // instead of s2.
        QTest::newRow("all notes shown") << ""
                                         << "s1"
                                         << "f1";
    }

    void deleteSelectsWithinTheShownFolder()
    {
        QFETCH(QString, shownFolder);
        QFETCH(QString, deleted);
        QFETCH(QString, next);
        FakeTeam team;
        team.snapshot = twoFolders();
        // Without folders no team folder gets chosen: all notes show.
        if (shownFolder.isEmpty())
            team.snapshot.folders.clear();
        NotesStoreRig rig(team.services());
        runTask(rig.store->reloadTeamNotes());
        if (!shownFolder.isEmpty())
            rig.store->selectTeamFolder(shownFolder);
        // Makes sure the row runs in the state it describes before the deletion: a folder is
        // chosen exactly when the row names one.
        QCOMPARE(rig.store->selectedTeamFolderID().has_value(), !shownFolder.isEmpty());
        rig.store->setSelectedTeamNoteID(deleted);
        runTask(rig.store->deleteSelectedTeamNote());
        QCOMPARE(team.removed, QStringList {deleted});
        QVERIFY(!teamNoteIDs(rig.store->teamNotes()).contains(deleted));
        QCOMPARE(rig.store->selectedTeamNoteID(), next.isEmpty() ? std::nullopt : std::optional(next));
    }

    // An edit keeps the note in its own folder whichever folder the sidebar shows.
    void updateKeepsTheNotesFolder()
    {
        FakeTeam team;
        team.snapshot = twoFolders();
        NotesStoreRig rig(team.services());
        runTask(rig.store->reloadTeamNotes());
        rig.store->selectTeamFolder(QStringLiteral("shared"));
        rig.store->setSelectedTeamNoteID(QStringLiteral("s1"));
        rig.store->selectTeamFolder(QStringLiteral("first"));
        // Choosing "first" has moved the selection to f1, so s1 is selected once more. Now the
        // open note lies in "shared" while the sidebar shows "first", and the folder sent tells
        // which of the two the store used.
        rig.store->setSelectedTeamNoteID(QStringLiteral("s1"));
        team.failing = true;
        QVERIFY(!runTask(rig.store->updateSelectedTeamNote(QStringLiteral("T"), QStringLiteral("B"))));
        QVERIFY(rig.store->teamNotesError());
        team.failing = false;
        QVERIFY(runTask(rig.store->updateSelectedTeamNote(QStringLiteral("T"), QStringLiteral("B"))));
        // The failed attempt before it recorded nothing, so this is the successful one alone. That
        // success also clears the error the failure had set.
        QCOMPARE(team.updates.size(), 1);
        QCOMPARE(team.updates[0].noteID, QStringLiteral("s1"));
        QCOMPARE(team.updates[0].folderID, std::optional(QStringLiteral("shared")));
        QVERIFY(!rig.store->teamNotesError());
        // s1 is first in the snapshot, and the edited note still is: the answer replaces the entry
        // where it stood.
        const TeamNoteItem stored = rig.store->teamNotes().first();
        QCOMPARE(stored.title, QStringLiteral("T"));
        QCOMPARE(stored.folderID, QStringLiteral("shared"));

        // A note that vanished meanwhile: saved on the service, nothing added here.
        rig.store->setSelectedTeamNoteID(QStringLiteral("gone"));
        QVERIFY(runTask(rig.store->updateSelectedTeamNote(QStringLiteral("T"), QStringLiteral("B"))));
        // The store finds no note "gone" in its list to take a folder from, so it sends none. The
        // fake still answers with a note, and the list must stay at three.
        QVERIFY(!team.updates.last().folderID);
        QCOMPARE(rig.store->teamNotes().size(), 3);

        // Without a session nothing is sent; without the application the sign-in text shows.
        team.signedIn = false;
        QVERIFY(!runTask(rig.store->updateSelectedTeamNote(QStringLiteral("T"), QStringLiteral("B"))));
        QVERIFY(!rig.store->teamNotesError());
        team.application = false;
        QVERIFY(!runTask(rig.store->updateSelectedTeamNote(QStringLiteral("T"), QStringLiteral("B"))));
        QCOMPARE(rig.store->teamNotesError(), std::optional(signInText()));
        QCOMPARE(rig.store->teamNotes().size(), 3);
        // The two are the save of s1 and the save of "gone". The attempts without a token or a
        // base URL added none.
        QCOMPARE(team.updates.size(), 2);
    }

    void publishPicksTheFolder_data()
    {
        QTest::addColumn<bool>("withSystemFolder");
        QTest::addColumn<QString>("folderID");

        // With folders loaded the system one is used; with none loaded the store sends a fixed id
        // instead.
        QTest::newRow("system folder") << true << "shared";
        QTest::newRow("no folder known") << false << "01900000-0000-7000-8000-000000000010";
    }

    void publishPicksTheFolder()
    {
        QFETCH(bool, withSystemFolder);
        QFETCH(QString, folderID);
        FakeTeam team;
        NotesStoreRig rig(team.services());
        // Without this reload the store knows no folders when it publishes. Setting the snapshot
        // after the rig was built works because the fake is read at each fetch.
        if (withSystemFolder) {
            team.snapshot = twoFolders();
            runTask(rig.store->reloadTeamNotes());
        }
        NoteItem local;
        // The outer spaces and the trailing line feed show that title and body are sent as they
        // are, without trimming.
        local.title = QStringLiteral(" Title ");
        local.body = QStringLiteral("Body\n");
        runTask(rig.store->publishNoteToTeam(local));
        QCOMPARE(team.publishes.size(), 1);
        QCOMPARE(team.publishes[0].title, QStringLiteral(" Title "));
        QCOMPARE(team.publishes[0].body, QStringLiteral("Body\n"));
        QCOMPARE(team.publishes[0].folderID, folderID);
        // The new note shows through the reload that follows.
        QVERIFY(teamNoteIDs(rig.store->teamNotes()).contains(QStringLiteral(" Title ")));
    }

    void createTeamFolder()
    {
        FakeTeam team;
        team.snapshot = twoFolders();
        NotesStoreRig rig(team.services());
        runTask(rig.store->reloadTeamNotes());
        // The name is trimmed before use: three spaces leave nothing, so no call is made, while "
        // inner " is sent as "inner".
        runTask(rig.store->createTeamFolder(QStringLiteral("   ")));
        QVERIFY(team.createdParents.isEmpty());
        runTask(rig.store->createTeamFolder(QStringLiteral(" inner ")));
        // The parent is "shared", the folder that the reload selected. The created folder then
        // becomes the selected one.
        QCOMPARE(team.createdParents, (QList<std::optional<QString>> {QStringLiteral("shared")}));
        QCOMPARE(rig.store->selectedTeamFolderID(), std::optional(QStringLiteral("inner")));
        // Three folders from the snapshot and the created one.
        QCOMPARE(rig.store->teamFolders().size(), 4);
        team.signedIn = false;
        runTask(rig.store->createTeamFolder(QStringLiteral("more")));
        // Signed out, the call ends quietly: nothing is sent and no error is set.
        QCOMPARE(team.createdParents.size(), 1);
        QVERIFY(!rig.store->teamNotesError());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesStoreTeam)
#include "tst_notesstoreteam.moc"
