/*
 * Checks what the store's changing operations (save, trash, pin, combine, bulk changes, drag and
 * drop, export, import) do to the database, the list, the selection and the announced ids. init()
 * makes a fresh fixture, store() builds the store on first use with services that record into the
 * members, and load() waits for a starting list and clears the announcements. Flags read while the
 * store is built must therefore be set before the first store() or load(). Failures come from SQL
 * triggers that refuse writes. Coroutines are run to their end with runTask(), and lists read in
 * the background are awaited with the QTRY macros.
 */
#include <zip.h>

#include <QtTest>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/services/NotesMarkdownExport.h"
#include "notes/services/NotesObsidianClient.h"
#include "notes/store/NotesStore.h"
#include "notes/services/NotesTelemetry.h"

#include "notes/NotesTestSupport.h"
#include "support/FakeNotesFileDialogs.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

namespace murmela {

namespace {

using test::FakeNotesFileDialogs;
using test::FakeResponse;
using test::FakeService;
using test::NotesFixture;
using test::runTask;

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kArchive = QString::fromLatin1(NotesDatabase::kArchiveID);
const QString kImportPath = QStringLiteral("/v1/sync/notes/import/obsidian");

// The counters lie together in one map under a single key, and an absent counter reads as 0. They
// are kept in shared defaults and not in the fixture, so the cases compare with a value taken
// beforehand.
qint64 counter(const char *key)
{
    return UserDefaults::shared()
        .value(QLatin1String(NotesTelemetry::kCountersKey))
        .toMap()
        .value(QLatin1String(key))
        .toLongLong();
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList idsOf(const QList<NoteItem> &notes)
{
    QStringList ids;
    for (const NoteItem &note : notes)
        ids.append(note.id);
    return ids;
}

// For results whose order is left open. It hides duplicates too, which is why
// bulkMoveCountsFailures() also checks the number of announcements.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

// Refuses every write of one note's row, or of every note when `id` is empty.
QString refuseWritesOf(const QString &id)
{
    // For the id n1 the trigger ends in WHEN OLD.id = 'n1'. For an empty id the clause is left out
    // and every row is covered.
    const QString when = id.isEmpty() ? QString() : QStringLiteral(" WHEN OLD.id = '%1'").arg(id);
    // ABORT undoes the statement and reports an error. Only updates are refused: notes can still
    // be inserted, while trashing, which updates the row, fails. The trigger's name is fixed, so
    // it can be created once per database.
    return QStringLiteral("CREATE TRIGGER refuse_note_write BEFORE UPDATE ON notes%1 BEGIN SELECT RAISE(ABORT, "
                          "'refused'); END;")
        .arg(when);
}

} // namespace

// Qt calls init() before and cleanup() after each case and each data row, so every row has its own
// database and its own store.
class TestNotesStoreOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Does not touch m_withChoosers and m_withSync: a case that turns one off turns it on again
    // itself.
    void init()
    {
        m_fixture = std::make_unique<NotesFixture>();
        m_announced.clear();
        // A new object drops the chosen paths and the recorded requests together.
        m_dialogs = FakeNotesFileDialogs();
        m_syncs = 0;
        m_signedIn = true;
    }

    // The store goes first, because it works on the fixture's database and its services reach for
    // the fake service.
    void cleanup()
    {
        m_store.reset();
        m_service.reset();
        m_fixture.reset();
    }

    void savingAListedNotePatchesTheList()
    {
        const NoteItem older = note(QStringLiteral("Older"));
        const NoteItem newer = note(QStringLiteral("Newer"));
        // Fixed times give a known order. Two notes written one right after the other could
        // otherwise carry nearly the same time.
        setUpdated(older.id, QStringLiteral("2026-01-01T00:00:00Z"));
        setUpdated(newer.id, QStringLiteral("2026-01-02T00:00:00Z"));
        load({newer.id, older.id});
        const qint64 okBefore = counter("autosave_ok");

        // Read again, because the copy from note() is older than the time set above.
        NoteItem edited = *db().note(older.id);
        edited.body = QStringLiteral("fresh words");
        QVERIFY(store().saveNote(edited));
        // Checked straight after the save, without waiting for a read. The save renews the note's
        // time, so it moves from second place to the top.
        QCOMPARE(idsOf(store().notes()), QStringList({older.id, newer.id}));
        QCOMPARE(store().notes().first().body, QStringLiteral("fresh words"));
        // Nothing was selected before: it is the save that selects the note.
        QCOMPARE(store().selectedNoteID(), std::optional(older.id));
        QCOMPARE(m_announced, QStringList {older.id});
        QCOMPARE(NotesLastEditedStore::noteID(), std::optional(older.id));
        QCOMPARE(counter("autosave_ok"), okBefore + 1);
    }

    // A note of another folder is not patched in: the list is read again, and it is selected.
    void savingANoteOutsideTheListRefreshes()
    {
        const NoteItem listed = note(QStringLiteral("Listed"));
        const NoteItem elsewhere = note(QStringLiteral("Elsewhere"), {}, kArchive);
        load({listed.id});
        NoteItem edited = *db().note(elsewhere.id);
        edited.body = QStringLiteral("x");
        QVERIFY(store().saveNote(edited));
        QCOMPARE(store().selectedNoteID(), std::optional(elsewhere.id));
        // The saved note lives in the archive, so reading the inbox again must not bring it in,
        // although it is now the selected one.
        QCOMPARE(idsOf(store().notes()), QStringList {listed.id});
        QCOMPARE(m_announced, QStringList {elsewhere.id});
    }

    void aRefusedSaveIsNotDone()
    {
        const NoteItem kept = note(QStringLiteral("Kept"), QStringLiteral("before"));
        load({kept.id});
        // Set up only after loading, so that the save is the one write it can refuse.
        QVERIFY(m_fixture->raw().exec(refuseWritesOf({})));
        const qint64 failedBefore = counter("autosave_fail");
        NoteItem edited = kept;
        edited.body = QStringLiteral("after");
        QVERIFY(!store().saveNote(edited));
        QCOMPARE(counter("autosave_fail"), failedBefore + 1);
        // The list still shows what is stored and not the text that was refused.
        QCOMPARE(store().notes().first().body, QStringLiteral("before"));
        QVERIFY(m_announced.isEmpty());
        // A refused save does not select its note either, unlike a successful one.
        QCOMPARE(store().selectedNoteID(), std::nullopt);
    }

    // The emptied note goes to the trash, which is the change the user made: a done save that
    // takes the note out of the list, the pick and the selection.
    void savingAnEmptiedNoteTrashesIt()
    {
        const NoteItem first = note(QStringLiteral("First"));
        const NoteItem emptied = note(QStringLiteral("Emptied"), QStringLiteral("words"));
        // Moves this note behind the other one, so the expected starting order is certain.
        setUpdated(first.id, QStringLiteral("2026-01-01T00:00:00Z"));
        load({emptied.id, first.id});
        store().setSelectedNoteID(emptied.id);
        // Both notes are picked, to show that only the trashed one leaves the pick.
        store().setCombineSelected(emptied.id, true);
        store().setCombineSelected(first.id, true);
        NoteItem blank = emptied;
        // Title and body hold nothing but white space, which counts as empty.
        blank.title = QStringLiteral("  ");
        blank.body = QStringLiteral("\n");
        QVERIFY(store().saveNote(blank));
        QCOMPARE(idsOf(store().notes()), QStringList {first.id});
        QCOMPARE(store().selectedNoteID(), std::optional(first.id));
        QCOMPARE(store().combineSelection(), QSet<QString> {first.id});
        QCOMPARE(m_announced, QStringList {emptied.id});
        // note() does not return a trashed note, but the list of deleted ones does: the note was
        // moved to the trash and not erased.
        QCOMPARE(db().note(emptied.id), std::nullopt);
        QCOMPARE(idsOf(db().recentlyDeletedNotes()), QStringList {emptied.id});
    }

    // Trashing moves the selection to the first note whichever note went; deleting for good
    // only when the selected note went.
    void deleteRules_data()
    {
        QTest::addColumn<bool>("forGood");
        QTest::addColumn<bool>("selectedGoes");
        QTest::addColumn<bool>("selectionMoves");
        QTest::newRow("trash the selected") << false << true << true;
        QTest::newRow("trash another") << false << false << true;
        QTest::newRow("delete the selected for good") << true << true << true;
        QTest::newRow("delete another for good") << true << false << false;
    }

    // The list is A, B, C with B selected. Trashing C still moves the selection to A, while
    // deleting C for good leaves it on B.
    void deleteRules()
    {
        QFETCH(bool, forGood);
        QFETCH(bool, selectedGoes);
        QFETCH(bool, selectionMoves);
        const NoteItem a = note(QStringLiteral("A"));
        const NoteItem b = note(QStringLiteral("B"));
        const NoteItem c = note(QStringLiteral("C"));
        setUpdated(a.id, QStringLiteral("2026-01-03T00:00:00Z"));
        setUpdated(b.id, QStringLiteral("2026-01-02T00:00:00Z"));
        setUpdated(c.id, QStringLiteral("2026-01-01T00:00:00Z"));
        load({a.id, b.id, c.id});
        store().setSelectedNoteID(b.id);
        const NoteItem gone = selectedGoes ? b : c;
        if (forGood)
            store().permanentlyDeleteNote(gone);
        else
            store().deleteNote(gone);
        QVERIFY(!idsOf(store().notes()).contains(gone.id));
        QCOMPARE(store().selectedNoteID(), std::optional(selectionMoves ? a.id : b.id));
        QCOMPARE(m_announced, QStringList {gone.id});
        // Both ways end with note() finding nothing. Only the trash tells them apart, and the next
        // check looks there.
        QCOMPARE(db().note(gone.id), std::nullopt);
        QCOMPARE(idsOf(db().recentlyDeletedNotes()).contains(gone.id), !forGood);
    }

    // Trashing updates the note's row, so the trigger that refuses saves stops it as well. The
    // note stays listed and nothing is announced.
    void aRefusedTrashChangesNothing()
    {
        const NoteItem a = note(QStringLiteral("A"));
        load({a.id});
        QVERIFY(m_fixture->raw().exec(refuseWritesOf({})));
        store().deleteNote(a);
        QCOMPARE(idsOf(store().notes()), QStringList {a.id});
        QVERIFY(m_announced.isEmpty());
    }

    void restoringANoteOutsideTheListAddsNothing()
    {
        const NoteItem listed = note(QStringLiteral("Listed"));
        const NoteItem trashed = note(QStringLiteral("Trashed"));
        QVERIFY(db().deleteNote(trashed.id));
        load({listed.id});
        // The row is live again and announced when the call returns, but the call itself puts
        // nothing into the list.
        store().restoreNote(trashed);
        QCOMPARE(idsOf(store().notes()), QStringList {listed.id});
        QCOMPARE(m_announced, QStringList {trashed.id});
        QVERIFY(db().note(trashed.id));
    }

    void pinningResorts()
    {
        const NoteItem a = note(QStringLiteral("A"));
        const NoteItem b = note(QStringLiteral("B"));
        setUpdated(a.id, QStringLiteral("2026-01-02T00:00:00Z"));
        setUpdated(b.id, QStringLiteral("2026-01-01T00:00:00Z"));
        load({a.id, b.id});
        // The caller's copy counts for its id only.
        NoteItem stale = b;
        // The copy says pinned while the row does not. Toggling the copy would unpin, toggling the
        // row pins, and the latter is expected.
        stale.pinned = true;
        store().togglePin(stale);
        // B is the older note and still comes first, since pinned notes sort ahead of the others.
        QCOMPARE(idsOf(store().notes()), QStringList({b.id, a.id}));
        QVERIFY(store().notes().first().pinned);
        QVERIFY(db().note(b.id)->pinned);
        // Now the copy says unpinned while the row is pinned, so the same rule is checked the
        // other way round.
        store().togglePin(b);
        QVERIFY(!db().note(b.id)->pinned);
        QCOMPARE(m_announced, QStringList({b.id, b.id}));
    }

    // A checklist that came from elsewhere with a line this device cannot read (no "id"): every
    // later save writes that line back as it was, beside the lines it can.
    void anUnreadChecklistLineSurvivesEverySave_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("pin") << QStringLiteral("pin");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("tag") << QStringLiteral("tag");
        QTest::newRow("append") << QStringLiteral("append");
        QTest::newRow("toggle the readable line") << QStringLiteral("toggle");
    }
    // Each operation reaches the row by another route: pin, save, tag, append, or a save that
    // changes the checklist itself. All of them must carry the unread line along.
    void anUnreadChecklistLineSurvivesEverySave()
    {
        QFETCH(QString, operation);
        const QString good = QStringLiteral(R"({"checked":false,"id":"c1","text":"milk"})");
        // Searched for later as plain text, so its exact form counts. The keys stand in
        // alphabetical order without spaces, the way QJsonDocument writes a compact object.
        const QString bad = QStringLiteral(R"({"checked":false,"text":"eggs","x":1})");
        const QString lines = QStringLiteral("[%1,%2]").arg(good, bad);
        const NoteItem imported = note(QStringLiteral("Shopping"), QString());
        // Written into the column directly, as the line must come from outside the normal saving
        // path. The same lines go into the blocks below, because both columns are checked.
        m_fixture->setColumn(imported.id, QStringLiteral("checklist_json"), lines);
        m_fixture->setColumn(imported.id, QStringLiteral("blocks_json"),
            QStringLiteral(R"([{"items":%1,"type":"checklist"}])").arg(lines));
        load({imported.id});
        const NoteItem stored = *db().note(imported.id);
        // The unread line still shows up as an item with its text, so the user sees both.
        QCOMPARE(stored.checklist.size(), 2);
        QCOMPARE(stored.checklist.at(1).text, QStringLiteral("eggs"));

        if (operation == QLatin1String("pin")) {
            store().togglePin(stored);
        } else if (operation == QLatin1String("edit")) {
            NoteItem edited = stored;
            edited.body = QStringLiteral("for Sunday");
            QVERIFY(store().saveNote(edited));
        } else if (operation == QLatin1String("tag")) {
            QVERIFY(runTask(store().addTagAsync(QStringLiteral("errands"), stored.id)));
        } else if (operation == QLatin1String("append")) {
            // appendToLastNote() takes no id and goes by the last edited note, which is therefore
            // set first.
            NotesLastEditedStore::setNoteID(stored.id);
            QVERIFY(db().appendToLastNote(QStringLiteral("and bread")));
        } else {
            NoteItem toggled = stored;
            // Only the readable line is changed, at index 0. The one beside it has to come through
            // untouched.
            toggled.checklist[0].checked = true;
            QVERIFY(store().saveNote(toggled));
        }

        // Read as raw text, because a note loaded through the database has already been parsed and
        // would not show what is really stored.
        const QString kept
            = m_fixture->raw()
                  .column(QStringLiteral("SELECT checklist_json FROM notes WHERE id = '%1'").arg(imported.id))
                  .value(0);
        QVERIFY2(kept.contains(bad), qPrintable(kept));
        QVERIFY2(kept.contains(QStringLiteral(R"("id":"c1")")), qPrintable(kept));
        const QString blocks
            = m_fixture->raw()
                  .column(QStringLiteral("SELECT blocks_json FROM notes WHERE id = '%1'").arg(imported.id))
                  .value(0);
        QVERIFY2(blocks.contains(bad), qPrintable(blocks));
        const NoteItem after = *db().note(imported.id);
        QCOMPARE(after.checklist.size(), 2);
        // The unread line also compares equal once loaded again, so repeated loading and saving
        // does not alter it.
        QCOMPARE(after.checklist.at(1), stored.checklist.at(1));
        QCOMPARE(after.checklist.at(0).checked, operation == QLatin1String("toggle"));
    }

    // The store reads folders and tags again after a change, which takes a while, hence the
    // waiting checks. The name is stored trimmed, and the tag is found by its lower-case slug.
    void foldersAndTagsReload()
    {
        load({});
        store().createFolder(QStringLiteral("  Trips "), kInbox);
        QTRY_VERIFY(hasFolder(QStringLiteral("Trips")));
        store().createFolder(QStringLiteral("   "), std::nullopt);
        store().createTag(QStringLiteral("Work"), kInbox);
        QTRY_VERIFY(hasTag(QStringLiteral("work")));
        QCOMPARE(db().folders().size(), store().folders().size());
        // A new folder or tag is no change of a note and is not announced as one.
        QVERIFY(m_announced.isEmpty());
    }

    void addingATag()
    {
        const NoteItem plain = note(QStringLiteral("Plain"));
        load({plain.id});
        // No tag of this name exists yet: the call creates it and puts it on the note.
        QVERIFY(runTask(store().addTagAsync(QStringLiteral("Ideas"), plain.id)));
        const NoteItem tagged = *db().note(plain.id);
        QCOMPARE(tagged.tagIDs.size(), 1);
        QTRY_VERIFY(hasTag(QStringLiteral("ideas")));
        QCOMPARE(m_announced, QStringList {plain.id});

        // Already there: nothing is saved again.
        QVERIFY(runTask(store().addTagAsync(QStringLiteral("ideas"), tagged.id)));
        QCOMPARE(m_announced.size(), 1);

        // A save that is refused is no tag added.
        QVERIFY(m_fixture->raw().exec(refuseWritesOf({})));
        QVERIFY(!runTask(store().addTagAsync(QStringLiteral("later"), tagged.id)));
        // The row keeps exactly the tags it had before the refused write.
        QCOMPARE(db().note(plain.id)->tagIDs, tagged.tagIDs);
    }

    // The selected note survives and takes over the texts and reminders of the other picked notes,
    // which go to the trash. A note that is not picked stays as it is.
    void combiningJoinsIntoTheSelectedNote()
    {
        const NoteItem survivor = note(QStringLiteral("Survivor"), QStringLiteral("one"));
        const NoteItem other = note(QStringLiteral("Other"), QStringLiteral("two"));
        const NoteItem third = note(QStringLiteral("Third"), QStringLiteral("three"));
        const NoteItem untouched = note(QStringLiteral("Untouched"), QStringLiteral("four"));
        QVERIFY(db().scheduleReminder(other.id, QStringLiteral("call"), QStringLiteral("2030-01-01T09:00:00Z")));
        load({untouched.id, third.id, other.id, survivor.id});
        // Empties the list of changes waiting to be pushed. Scheduling the reminder above may
        // already have marked it, and the count below is to show only what combining marks.
        QVERIFY(m_fixture->raw().exec("DELETE FROM notes_sync_dirty"));
        // The survivor is last in the list, so it is the selection that decides and not the
        // position.
        store().setSelectedNoteID(survivor.id);
        for (const NoteItem &picked : {survivor, other, third})
            store().setCombineSelected(picked.id, true);

        QVERIFY(runTask(store().combineSelectedNotesAsync()));
        const std::optional<NoteItem> merged = db().note(survivor.id);
        QVERIFY(merged);
        QVERIFY(merged->body.contains(QStringLiteral("one")));
        QVERIFY(merged->body.contains(QStringLiteral("two")));
        QVERIFY(merged->body.contains(QStringLiteral("three")));
        QCOMPARE(db().note(other.id), std::nullopt);
        QCOMPARE(db().note(third.id), std::nullopt);
        QVERIFY(db().note(untouched.id));
        QCOMPARE(db().reminders(survivor.id).size(), 1);
        QVERIFY(db().reminders(other.id).isEmpty());
        // The moved reminder goes to the service with the next push, like the notes.
        QCOMPARE(m_fixture->raw().scalar("SELECT count(*) FROM notes_sync_dirty WHERE entity_type = 'reminder'"), 1);
        QVERIFY(store().combineSelection().isEmpty());
        QCOMPARE(store().selectedNoteID(), std::optional(survivor.id));
        // One announcement for the whole operation, with the survivor's id. The two trashed notes
        // are not announced.
        QCOMPARE(m_announced, QStringList {survivor.id});
        // Waits, because the list is read again after combining. Compared as a set, as the order
        // does not matter here.
        QTRY_COMPARE(setOf(idsOf(store().notes())), QSet<QString>({survivor.id, untouched.id}));
    }

    // Two ids are picked, but only one belongs to a note in the loaded list. One note cannot be
    // combined, so the call gives up and leaves picks and notes alone.
    void combiningNeedsTwoLoadedNotes()
    {
        const NoteItem listed = note(QStringLiteral("Listed"));
        const NoteItem elsewhere = note(QStringLiteral("Elsewhere"), {}, kArchive);
        load({listed.id});
        store().setCombineSelected(listed.id, true);
        store().setCombineSelected(elsewhere.id, true);
        QVERIFY(!runTask(store().combineSelectedNotesAsync()));
        QCOMPARE(store().combineSelection(), QSet<QString>({listed.id, elsewhere.id}));
        QVERIFY(db().note(elsewhere.id));
        QVERIFY(m_announced.isEmpty());
    }

    // The merged note could not be stored: nothing goes to the trash, the reminders stay where
    // they are and the pick stays for another try.
    void aFailedCombineTrashesNothing()
    {
        const NoteItem a = note(QStringLiteral("A"), QStringLiteral("one"));
        const NoteItem b = note(QStringLiteral("B"), QStringLiteral("two"));
        QVERIFY(db().scheduleReminder(b.id, QStringLiteral("call"), QStringLiteral("2030-01-01T09:00:00Z")));
        load({b.id, a.id});
        store().setSelectedNoteID(a.id);
        store().selectAllVisibleNotes();
        // Only the survivor's row refuses writes. Trashing the other note would succeed, so
        // finding it still there proves that the store did not go on after the failed write.
        QVERIFY(m_fixture->raw().exec(refuseWritesOf(a.id)));

        QVERIFY(!runTask(store().combineSelectedNotesAsync()));
        QCOMPARE(db().note(a.id)->body, QStringLiteral("one"));
        QCOMPARE(db().note(b.id)->body, QStringLiteral("two"));
        // The reminder is still with its first note and was not moved ahead of the failed write.
        QCOMPARE(db().reminders(b.id).size(), 1);
        QCOMPARE(store().combineSelection(), QSet<QString>({a.id, b.id}));
        QCOMPARE(setOf(idsOf(store().notes())), QSet<QString>({a.id, b.id}));
        QVERIFY(m_announced.isEmpty());
    }

    // One note's row refuses every write: it is counted, not announced, and stays picked.
    void bulkMoveCountsFailures()
    {
        const NoteItem a = note(QStringLiteral("A"));
        const NoteItem b = note(QStringLiteral("B"));
        const NoteItem stuck = note(QStringLiteral("Stuck"));
        load({stuck.id, b.id, a.id});
        store().selectAllVisibleNotes();
        QVERIFY(m_fixture->raw().exec(refuseWritesOf(stuck.id)));
        // The result counts changed notes first and failed ones second: A and B moved, Stuck did
        // not.
        QCOMPARE(runTask(store().bulkMoveSelectedAsync(kArchive)), (NotesBulkResult {2, 1}));
        QCOMPARE(setOf(m_announced), QSet<QString>({a.id, b.id}));
        // The set above would hide a note that is announced twice.
        QCOMPARE(m_announced.size(), 2);
        QCOMPARE(store().combineSelection(), QSet<QString> {stuck.id});
        QTRY_COMPARE(idsOf(store().notes()), QStringList {stuck.id});
        QCOMPARE(db().note(a.id)->folderID, kArchive);
        QCOMPARE(db().note(stuck.id)->folderID, kInbox);
        // Works on what is still picked, the one refusing note, so the second try gives 0 changed
        // and 1 failed.
        QCOMPARE(runTask(store().bulkMoveSelectedAsync(kArchive)), (NotesBulkResult {0, 1}));
    }

    // Three of four notes are picked, and one of the three refuses. It must stay listed and picked
    // like a note that was not asked for, while the other two go.
    void bulkDeleteKeepsWhatWasNotTrashed()
    {
        const NoteItem a = note(QStringLiteral("A"));
        const NoteItem b = note(QStringLiteral("B"));
        const NoteItem stuck = note(QStringLiteral("Stuck"));
        const NoteItem kept = note(QStringLiteral("Kept"));
        setUpdated(a.id, QStringLiteral("2026-01-04T00:00:00Z"));
        setUpdated(b.id, QStringLiteral("2026-01-03T00:00:00Z"));
        setUpdated(stuck.id, QStringLiteral("2026-01-02T00:00:00Z"));
        setUpdated(kept.id, QStringLiteral("2026-01-01T00:00:00Z"));
        load({a.id, b.id, stuck.id, kept.id});
        // The selected note is among those that go, so the selection has to find a new place.
        store().setSelectedNoteID(b.id);
        for (const NoteItem &picked : {a, b, stuck})
            store().setCombineSelected(picked.id, true);
        QVERIFY(m_fixture->raw().exec(refuseWritesOf(stuck.id)));
        QCOMPARE(runTask(store().bulkDeleteSelectedAsync()), (NotesBulkResult {2, 1}));
        QCOMPARE(idsOf(store().notes()), QStringList({stuck.id, kept.id}));
        // A and B are gone, which makes Stuck the first of the remaining list and the new
        // selection.
        QCOMPARE(store().selectedNoteID(), std::optional(stuck.id));
        QCOMPARE(store().combineSelection(), QSet<QString> {stuck.id});
        QCOMPARE(setOf(m_announced), QSet<QString>({a.id, b.id}));
        QVERIFY(db().note(stuck.id));
    }

    void bulkTagging_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("refuseOne");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("failed");
        // A slug of white space does nothing, so the call counts neither changes nor failures.
        QTest::newRow("blank slug") << QStringLiteral(" \n ") << false << 0 << 0;
        // Three notes are picked and one has the tag already. That one counts neither as changed
        // nor as failed, which leaves 2 and 0.
        QTest::newRow("one already tagged") << QStringLiteral(" Work ") << false << 2 << 0;
        // Of the two notes without the tag one refuses the write: 1 changed, 1 failed.
        QTest::newRow("one refused") << QStringLiteral("work") << true << 1 << 1;
    }

    void bulkTagging()
    {
        QFETCH(QString, slug);
        QFETCH(bool, refuseOne);
        QFETCH(int, changed);
        QFETCH(int, failed);
        const std::optional<NoteTag> work = db().createTag(QStringLiteral("work"));
        QVERIFY(work);
        const NoteItem tagged = note(QStringLiteral("Tagged"), {}, kInbox, {work->id});
        const NoteItem a = note(QStringLiteral("A"));
        const NoteItem b = note(QStringLiteral("B"));
        load({b.id, a.id, tagged.id});
        store().selectAllVisibleNotes();
        // An old time serves as a marker. Any further write of this note would renew it, and the
        // check below would notice.
        setUpdated(tagged.id, QStringLiteral("2026-01-01T00:00:00Z"));
        if (refuseOne)
            QVERIFY(m_fixture->raw().exec(refuseWritesOf(b.id)));

        QCOMPARE(runTask(store().bulkAddTagAsync(slug)), (NotesBulkResult {changed, failed}));
        if (changed == 0 && failed == 0) {
            // With nothing done, all three picks stay for another try.
            QCOMPARE(store().combineSelection().size(), 3);
            return;
        }
        QVERIFY(db().note(a.id)->tagIDs.contains(work->id));
        QCOMPARE(db().note(b.id)->tagIDs.contains(work->id), !refuseOne);
        // The note that had the tag was not written again.
        QCOMPARE(NotesDatabase::timestampText(db().note(tagged.id)->updatedAt), QStringLiteral("2026-01-01T00:00:00Z"));
        // Notes that are done leave the pick, including the one that had the tag already. Only the
        // refused note remains.
        QCOMPARE(store().combineSelection(), refuseOne ? QSet<QString> {b.id} : QSet<QString>());
        QVERIFY(m_announced.isEmpty());
    }

    // The rows name notes and folders by role, as their ids exist only once the case has created
    // them.
    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("taken");
        QTest::newRow("note onto a folder")
            << QStringLiteral("note") << QStringLiteral("note") << QStringLiteral("parent") << true;
        QTest::newRow("folder onto another")
            << QStringLiteral("folder") << QStringLiteral("child") << QStringLiteral("other") << true;
        QTest::newRow("folder onto itself")
            << QStringLiteral("folder") << QStringLiteral("parent") << QStringLiteral("parent") << false;
        // Taking this drop would put a folder below its own grandchild and close a loop.
        QTest::newRow("folder onto its descendant")
            << QStringLiteral("folder") << QStringLiteral("parent") << QStringLiteral("grandchild") << false;
        QTest::newRow("system folder") << QStringLiteral("folder") << QStringLiteral("inbox")
                                       << QStringLiteral("parent") << false;
    }

    void dragAndDrop()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        QFETCH(QString, onto);
        QFETCH(bool, taken);
        // Turns the names used in the rows into ids. The folders form the line parent, child,
        // grandchild, with other standing beside it.
        QMap<QString, QString> ids {{QStringLiteral("inbox"), kInbox}, {QStringLiteral("archive"), kArchive}};
        ids.insert(QStringLiteral("parent"), db().createFolder(QStringLiteral("Parent"), std::nullopt)->id);
        ids.insert(QStringLiteral("other"), db().createFolder(QStringLiteral("Other"), std::nullopt)->id);
        ids.insert(QStringLiteral("child"),
            db().createFolder(QStringLiteral("Child"), ids.value(QStringLiteral("parent")))->id);
        ids.insert(QStringLiteral("grandchild"),
            db().createFolder(QStringLiteral("Grandchild"), ids.value(QStringLiteral("child")))->id);
        const NoteItem dragged = note(QStringLiteral("Dragged"));
        ids.insert(QStringLiteral("note"), dragged.id);
        load({dragged.id});
        // Compared as a whole after a refused drop, so that a change to any folder would be seen.
        const QList<NoteFolder> before = db().folders();

        const NotesDragPayload payload {
            kind == QLatin1String("note") ? NotesDragKind::note : NotesDragKind::folder, ids.value(what)};
        QCOMPARE(runTask(store().handleDragDropAsync(payload, ids.value(onto))), taken);
        if (!taken) {
            QCOMPARE(db().folders(), before);
            QVERIFY(m_announced.isEmpty());
            return;
        }
        if (kind == QLatin1String("note")) {
            QCOMPARE(db().note(dragged.id)->folderID, ids.value(onto));
            QCOMPARE(m_announced, QStringList {dragged.id});
            // The inbox is on show and its only note has moved out, so the list ends up empty once
            // it has been read again.
            QTRY_VERIFY(store().notes().isEmpty());
            return;
        }
        // Looks at the store's folders instead of the database: the new parent must also reach the
        // list that is shown.
        QTRY_VERIFY(std::any_of(store().folders().cbegin(), store().folders().cend(), [&](const NoteFolder &folder) {
            return folder.id == ids.value(what) && folder.parentID == ids.value(onto);
        }));
        // Moving a folder changes no note and announces none.
        QVERIFY(m_announced.isEmpty());
    }

    // Moves the store away from its plain inbox first, because the new note belongs in the inbox
    // whatever was selected before.
    void noteFromASnippet()
    {
        const std::optional<NoteTag> tag = db().createTag(QStringLiteral("t"));
        load({});
        store().selectFolder(kArchive);
        store().selectSmartCollection(NotesSmartCollection::pinned);
        store().selectTag(tag->id);
        // A blank title or a blank text gives no note, and the database is still empty after both
        // calls.
        QCOMPARE(store().createNoteFromSnippet(QStringLiteral("  "), QStringLiteral("text")), std::nullopt);
        QCOMPARE(store().createNoteFromSnippet(QStringLiteral("sig"), QStringLiteral("\n")), std::nullopt);
        QCOMPARE(db().notes(NotesDatabase::ListFilter {}).size(), 0);

        const std::optional<NoteItem> made
            = store().createNoteFromSnippet(QStringLiteral(" sig "), QStringLiteral(" Best regards\n"));
        QVERIFY(made);
        QCOMPARE(made->title, QStringLiteral("sig"));
        QCOMPARE(made->body, QStringLiteral("Best regards"));
        QCOMPARE(made->folderID, kInbox);
        QCOMPARE(store().selectedFolderID(), kInbox);
        QCOMPARE(store().selectedSmartCollection(), std::nullopt);
        // The tag filter is not the snippet's to clear.
        QCOMPARE(store().selectedTagID(), std::optional(tag->id));
        // The new note is selected even though it does not have the tag that still filters the
        // list.
        QCOMPARE(store().selectedNoteID(), std::optional(made->id));
        QCOMPARE(m_announced, QStringList {made->id});
    }

    void markdownExportIsNamedAfterTheFolder_data()
    {
        QTest::addColumn<bool>("knownFolder");
        QTest::addColumn<QString>("name");
        // The slash of "Trips/ 2026" cannot be part of a file name and becomes a dash, which gives
        // "Trips- 2026-export.md".
        QTest::newRow("selected folder") << true << QStringLiteral("Trips- 2026-export.md");
        QTest::newRow("folder not in the list") << false << QStringLiteral("notes-export.md");
    }

    void markdownExportIsNamedAfterTheFolder()
    {
        QFETCH(bool, knownFolder);
        QFETCH(QString, name);
        const QString folder = db().createFolder(QStringLiteral("Trips/ 2026"), std::nullopt)->id;
        const NoteItem a = note(QStringLiteral("A"), QStringLiteral("alpha"), folder);
        store(); // made, not loaded yet
        // The id "gone" belongs to no folder, so there is no name to take and the general one is
        // used.
        store().selectFolder(knownFolder ? folder : QStringLiteral("gone"));
        load(knownFolder ? QStringList {a.id} : QStringList {});
        QTemporaryDir out;
        m_dialogs.savePath = out.filePath(QStringLiteral("x.md"));
        const NotesExportOutcome outcome = store().exportVisibleNotesMarkdown();
        QCOMPARE(outcome.status, NotesExportOutcome::Status::saved);
        // The first recorded request holds the name offered to the user. The file itself goes to
        // savePath, whatever was offered.
        QCOMPARE(m_dialogs.saveRequests.value(0).first, name);
        QFile file(*m_dialogs.savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The export's own time, from its third line ("_Exported <time> — ..."), so that the second
        // of the export does not matter.
        const QDateTime exportedAt = QDateTime::fromString(text.section(u'\n', 2, 2).section(u' ', 1, 1), Qt::ISODate);
        QVERIFY(exportedAt.isValid());
        // Renders the same notes once more with the time found in the file. The export must equal
        // this text to the letter.
        QCOMPARE(
            text, NotesMarkdownExport::renderNotes(store().notes(), store().folders(), store().tags(), exportedAt));
    }

    void zipExports_data()
    {
        QTest::addColumn<bool>("vault");
        QTest::newRow("notes") << false;
        QTest::newRow("vault") << true;
    }

    void zipExports()
    {
        QFETCH(bool, vault);
        const NoteItem a = note(QStringLiteral("A"), QStringLiteral("alpha"));
        load({a.id});
        QTemporaryDir out;
        m_dialogs.savePath = out.filePath(QStringLiteral("n.zip"));
        const NotesExportOutcome outcome = vault ? store().exportObsidianVaultZip() : store().exportVisibleNotesZip();
        QCOMPARE(outcome.status, NotesExportOutcome::Status::saved);
        QCOMPARE(m_dialogs.saveRequests.value(0).first,
            vault ? QStringLiteral("murmela-notes-obsidian.zip") : QStringLiteral("murmela-notes.zip"));
        int error = 0;
        // Opens the written file with libzip, so the check rests on a real archive and not on the
        // store's own word.
        zip_t *archive = zip_open(QFile::encodeName(*m_dialogs.savePath).constData(), ZIP_RDONLY, &error);
        QVERIFY(archive);
        QCOMPARE(zip_get_num_entries(archive, 0), 1);
        // The vault keeps a root folder and the note's folder in the path, while the plain export
        // puts the note at the top level.
        QCOMPARE(QString::fromUtf8(zip_get_name(archive, 0, 0)),
            vault ? QStringLiteral("Murmela Vault/Inbox/A.md") : QStringLiteral("A.md"));
        zip_close(archive);

        // A folder that is not there: the failure comes back, nothing claims a saved file.
        m_dialogs.savePath = out.filePath(QStringLiteral("missing/n.zip"));
        QCOMPARE(store().exportVisibleNotesZip().status, NotesExportOutcome::Status::failed);
    }

    void exportsWithoutAPanelSaveNothing()
    {
        const NoteItem a = note(QStringLiteral("A"));
        // Must come before load(), which builds the store and decides there whether it gets the
        // choosers.
        m_withChoosers = false;
        load({a.id});
        // Without a chooser there is no path to write to or read from, and the outcome is the same
        // as when the user closes the dialog.
        QCOMPARE(store().exportVisibleNotesMarkdown().status, NotesExportOutcome::Status::cancelled);
        QCOMPARE(runTask(store().importObsidianVaultZip()).status, NotesImportOutcome::Status::cancelled);
        // Put back for the cases that follow, as init() does not do it.
        m_withChoosers = true;
    }

    // Follows the whole way of an import: choose the file, send it, sync once, then read the list
    // again.
    void importSendsSyncsAndReloads()
    {
        startService();
        m_service->addRoute("POST", kImportPath,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("version"), 7}, {QStringLiteral("imported"), 2},
                    {QStringLiteral("notes_count"), 9}}));
        load({});
        // Written behind the store's back after loading. It stands for a note that the sync brings
        // down, and it shows only if the import ends with a reload.
        const NoteItem arrived = note(QStringLiteral("Arrived"));
        // The quotation marks in the name have to be escaped in the multipart header, where it
        // must read filename="My \"vault\".zip".
        m_dialogs.openPath = writeArchive(QStringLiteral("My \"vault\".zip"), "PK-bytes");
        const NotesImportOutcome outcome = runTask(store().importObsidianVaultZip());
        QCOMPARE(outcome.status, NotesImportOutcome::Status::imported);
        QCOMPARE(m_dialogs.openRequests, 1);
        QCOMPARE(m_syncs, 1);
        const auto sent = m_service->requests("POST", kImportPath);
        QCOMPARE(sent.size(), 1);
        // The token is the one the accessToken service returned.
        QCOMPARE(sent.at(0).header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(sent.at(0).body.contains("filename=\"My \\\"vault\\\".zip\""));
        QVERIFY(sent.at(0).body.contains("PK-bytes"));
        // The reload shows what the sync brought down.
        QTRY_COMPARE(idsOf(store().notes()), QStringList {arrived.id});
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        // The expected status travels as an int, so the enum needs no metatype for the data table.
        QTest::newRow("cancelled") << QStringLiteral("cancel") << int(NotesImportOutcome::Status::cancelled);
        QTest::newRow("signed out") << QStringLiteral("signedOut") << int(NotesImportOutcome::Status::notSignedIn);
        QTest::newRow("too big") << QStringLiteral("tooBig") << int(NotesImportOutcome::Status::failed);
        QTest::newRow("refused") << QStringLiteral("refused") << int(NotesImportOutcome::Status::failed);
        // The service has taken the archive, but there is nothing to sync with. This outcome
        // differs from both a failure and a complete import.
        QTest::newRow("no sync yet") << QStringLiteral("noSync") << int(NotesImportOutcome::Status::importedNotSynced);
    }

    void importFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        startService();
        m_service->addRoute("POST", kImportPath,
            kind == QLatin1String("refused")
                ? FakeResponse::raw(500, "{}")
                : FakeResponse::json(200,
                    QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("imported"), 0},
                        {QStringLiteral("notes_count"), 0}}));
        m_signedIn = kind != QLatin1String("signedOut");
        // Read only while the store is built, so it is set ahead of load(). The signed-in flag is
        // looked at with each request for a token.
        m_withSync = kind != QLatin1String("noSync");
        load({});
        // Without a path the fake dialog acts like one that was closed.
        if (kind != QLatin1String("cancel"))
            m_dialogs.openPath = writeArchive(QStringLiteral("v.zip"), "PK");
        if (kind == QLatin1String("tooBig")) {
            QFile file(*m_dialogs.openPath);
            // One byte above the limit is the smallest size to be refused. Resizing gets there
            // without writing the content.
            QVERIFY(file.resize(NotesObsidianClient::kMaxArchiveBytes + 1));
        }
        const NotesImportOutcome outcome = runTask(store().importObsidianVaultZip());
        m_withSync = true;
        QCOMPARE(int(outcome.status), status);
        const int sent = m_service->count("POST", kImportPath);
        // Only two of the kinds get as far as the service. A closed dialog, a missing session and
        // an oversized file are all stopped before a request is sent.
        QCOMPARE(sent, (kind == QLatin1String("refused") || kind == QLatin1String("noSync")) ? 1 : 0);
        QCOMPARE(m_syncs, 0);
        if (kind == QLatin1String("noSync"))
            QCOMPARE(outcome.message, AppLanguageStore::shared().t(u"notes.syncUnavailable"));
        if (kind == QLatin1String("tooBig"))
            QVERIFY(outcome.message.contains(QStringLiteral("25")));
        // The message passes on the status the service answered with.
        if (kind == QLatin1String("refused"))
            QVERIFY(outcome.message.contains(QStringLiteral("500")));
    }

private:
    // Usable only between init() and cleanup(), while the fixture exists.
    NotesDatabase &db() { return *m_fixture->db; }

    // The default text is not blank, so a case that edits and saves such a note does not trash it
    // by accident as an emptied one.
    NoteItem note(const QString &title, const QString &body = QStringLiteral("text"), const QString &folder = kInbox,
        const QStringList &tags = {})
    {
        return m_fixture->note(title, body, folder, tags);
    }

    // Writes the column past the normal saving path, which would put in the current time instead.
    void setUpdated(const QString &id, const QString &stamp)
    {
        m_fixture->setColumn(id, QStringLiteral("updated_at"), stamp);
    }

    // Builds the store on the first call and returns the same one until cleanup(). The services
    // capture this object and read most members when they are called. m_withChoosers and
    // m_withSync are the exception: they decide here which services exist.
    NotesStore &store()
    {
        if (!m_store) {
            NotesStore::Services services;
            services.postNotesChanged = [this](const std::optional<QString> &id) {
                // An announcement without an id is recorded too, under a text that no note has as
                // its id, so it cannot slip past the comparisons.
                m_announced.append(id.value_or(QStringLiteral("<none>")));
            };
            // Has nothing to record in these cases, but the store gets something it can call.
            services.refreshSyncStatus = [] {};
            services.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
            if (m_withChoosers) {
                services.chooseSaveFile = [this](const QString &name, const QString &filter) {
                    return m_dialogs.askSavePath(name, filter);
                };
                services.chooseOpenFile = [this](const QString &) { return m_dialogs.askOpenZip(); };
            }
            services.baseURL = [this] {
                // Looked up with each call: there is an address only in the cases that ran
                // startService().
                return m_service ? std::optional(m_service->baseUrl(QStringLiteral("/v1")).toString()) : std::nullopt;
            };
            services.accessToken = [this](QString) -> QCoro::Task<QString> {
                // Thrown inside the coroutine, so the store meets it where it awaits the token.
                if (!m_signedIn)
                    throw Error(QStringLiteral("AuthError"), 1, QStringLiteral("signed out"));
                co_return QStringLiteral("tok-1");
            };
            services.syncNotes = [this](QString, QString) -> QCoro::Task<void> {
                ++m_syncs;
                co_return;
            };
            if (!m_withSync)
                services.syncNotes = nullptr;
            m_store = std::make_unique<NotesStore>(db(), services);
        }
        return *m_store;
    }

    // Loads the store and waits for the list to show `ids`.
    void load(const QStringList &ids)
    {
        // Starts the read, which ends later. The list and the folders are awaited separately, as
        // the exports need the folder names too.
        store().reload();
        QTRY_COMPARE(idsOf(store().notes()), ids);
        QTRY_VERIFY(!store().folders().isEmpty());
        // Forgets what was announced during the setup, so a case sees only the ids its own steps
        // announce.
        m_announced.clear();
    }

    // Asks the store's loaded folders and not the database, so it turns true only after the store
    // has read them again.
    bool hasFolder(const QString &name)
    {
        return std::any_of(store().folders().cbegin(), store().folders().cend(),
            [&](const NoteFolder &folder) { return folder.name == name; });
    }

    // Compares the slug, which is lower case, and not the name as it was typed.
    bool hasTag(const QString &slug)
    {
        return std::any_of(
            store().tags().cbegin(), store().tags().cend(), [&](const NoteTag &tag) { return tag.slug == slug; });
    }

    // Called before the import, as the store has no address to send to until m_service exists.
    void startService()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
    }

    // Puts the bytes into the fixture's home and returns the path, or an empty one if the file
    // cannot be opened. The bytes need not be a real archive, because the fake service does not
    // unpack them.
    QString writeArchive(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_fixture->home.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        // The file object is destroyed on return, which flushes and closes the file before the
        // store reads it.
        return path;
    }

    // Declared before the store that uses its database, so it would also be destroyed after it.
    std::unique_ptr<NotesFixture> m_fixture;
    std::unique_ptr<NotesStore> m_store;
    std::unique_ptr<FakeService> m_service;
    FakeNotesFileDialogs m_dialogs;
    // The announced note ids, in the order they came.
    QStringList m_announced;
    // Counts the calls of the syncNotes service. It stays 0 wherever an import stops before the
    // sync.
    int m_syncs = 0;
    bool m_signedIn = true;
    bool m_withChoosers = true;
    bool m_withSync = true;
};

} // namespace murmela

MURMELA_TEST_GUILESS_MAIN(murmela::TestNotesStoreOperations)
#include "tst_notesstoreoperations.moc"
