/*
 * Carries out the edits that the notes window asks for, from saving and pinning to bulk moves,
 * drag and drop, exports and the Obsidian import. A typical edit has two halves: a database write,
 * made directly or as a job handed to MurmelaSQLiteGate::awaitSync, and a take… method that
 * applies the answer to the listed notes, the selection and the picks. The free functions at the
 * top hold database work with no access to the store, so a queued job can run them. An async
 * method copies what its job needs and takes alive() before it suspends; afterwards it must ask
 * live() before it touches a member, because the store may be gone by then. State changes go
 * through setters, and lists are replaced as a whole, so a reference into m_notes does not survive
 * them.
 */
#include "notes/store/NotesStore.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/store/NotesCombine.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesFileDialogs.h"
#include "notes/services/NotesObsidianClient.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/services/NotesTelemetry.h"
#include "storage/MurmelaSQLiteGate.h"

// The editing operations of the notes store: each writes through the database, then brings the
// published state up to date itself and announces the changed note.

namespace murmela {

namespace {

using Event = NotesTelemetry::Event;

// The stored note with its pin flipped, as written; none when it is gone or the write failed.
std::optional<NoteItem> flipPin(NotesDatabase &db, const QString &id)
{
    // Starts from the stored note, not from a caller's copy, so an outdated listed note cannot
    // write its old text back along with the pin. The second read hands back the row as the
    // database holds it after the write.
    std::optional<NoteItem> stored = db.note(id);
    if (!stored)
        return std::nullopt;
    stored->pinned = !stored->pinned;
    if (!db.updateNote(*stored))
        return std::nullopt;
    return db.note(id);
}

// The note taken out of the trash, as stored; none when it is gone or the write failed.
std::optional<NoteItem> restoreAndRead(NotesDatabase &db, const QString &id)
{
    if (!db.restoreNote(id))
        return std::nullopt;
    return db.note(id);
}

// The merge of `listed` written: the survivor stored and read back first, then each other
// note's reminders moved to it and the note trashed. A note listed without its blocks is read
// whole, so the merge keeps every note's images and canvases. None when the survivor could not
// be stored; nothing is trashed then.
std::optional<QString> writeCombined(
    NotesDatabase &db, const QList<NoteItem> &listed, const std::optional<QString> &primaryID)
{
    // A note without its blocks that can no longer be read is left out here, so `chosen` may be
    // shorter than `listed`.
    QList<NoteItem> chosen;
    for (const NoteItem &note : listed) {
        if (note.blocksRead)
            chosen.append(note);
        else if (std::optional<NoteItem> whole = db.note(note.id))
            chosen.append(std::move(*whole));
    }
    // Counted again after the reads: of three listed notes with one gone, the other two are still
    // merged; of two with one gone, nothing is written.
    if (chosen.size() < 2)
        return std::nullopt;
    const std::optional<NoteItem> merged = NotesCombine::merge(chosen, primaryID);
    if (!merged)
        return std::nullopt;
    // The others go to the trash only once their content is safe in the survivor.
    if (!db.updateNote(*merged) || !db.note(merged->id))
        return std::nullopt;
    for (const NoteItem &note : chosen) {
        if (note.id == merged->id)
            continue;
        // The ids are collected before the UPDATE. Afterwards no row carries the old note id, and
        // a search by the survivor's id would also return reminders it had from the start.
        QStringList reminderIDs;
        db.query("SELECT id FROM note_reminders WHERE note_id = ?;", {note.id},
            [&](const SQLiteRow &row) { reminderIDs.append(row.text(0)); });
        // A note whose reminders did not move keeps them, and stays out of the trash.
        if (!db.run("UPDATE note_reminders SET note_id = ? WHERE note_id = ?;", {merged->id, note.id}))
            continue;
        // The service learns of the reminders' new note with the next push.
        for (const QString &reminderID : reminderIDs)
            db.markSyncDirty(QStringLiteral("reminder"), reminderID);
        db.deleteNote(note.id);
    }
    // The id says that the survivor was stored. It is returned even when another note was skipped
    // above because its reminders did not move.
    return merged->id;
}

// The picked notes that moved.
QStringList moveNotes(NotesDatabase &db, const QStringList &ids, const QString &folderID)
{
    // A note that fails to move does not stop the rest. Callers get the number of failures by
    // subtracting this list's size from the number picked.
    QStringList moved;
    for (const QString &id : ids)
        if (db.moveNote(id, folderID))
            moved.append(id);
    return moved;
}

// The picked notes that went to the trash.
QStringList trashNotes(NotesDatabase &db, const QStringList &ids)
{
    // Works through the whole list like moveNotes, leaving out the ids whose delete failed; notes
    // trashed earlier in the loop stay trashed.
    QStringList trashed;
    for (const QString &id : ids)
        if (db.deleteNote(id))
            trashed.append(id);
    return trashed;
}

// The picked notes tagged now and those left untagged (gone from the live notes, or not saved);
// a note that carried the tag already is neither. None when the tag itself could not be written.
std::optional<NotesTagged> tagNotes(
    NotesDatabase &db, const QString &slug, const QString &folderID, const QStringList &ids)
{
    // The tag comes first because notes refer to it by id. Without it no note is read or changed.
    const std::optional<NoteTag> tag = db.createTag(slug, std::nullopt, folderID);
    if (!tag)
        return std::nullopt;
    NotesTagged done;
    for (const QString &id : ids) {
        std::optional<NoteItem> note = db.note(id);
        // No write is made for a note that has the tag, which also keeps its id from being
        // appended twice. Of five ids with one tagged before and one gone, the result is three
        // tagged, one already and one untagged.
        if (note && note->tagIDs.contains(tag->id)) {
            done.already.append(id);
            continue;
        }
        if (note) {
            note->tagIDs.append(tag->id);
            if (db.updateNote(*note)) {
                done.tagged.append(id);
                continue;
            }
        }
        // Reached in two ways: the note could not be read, or its update failed.
        done.untagged.append(id);
    }
    return done;
}

// The payload's kind decides what its id means: a note to move into the folder, or otherwise a
// folder that gets `folderID` as its new parent.
bool dropOnFolder(NotesDatabase &db, const NotesDragPayload &payload, const QString &folderID)
{
    return payload.kind == NotesDragKind::note ? db.moveNote(payload.id, folderID)
                                               : db.reparentFolder(payload.id, folderID);
}

// Asks for the depth only after a creation under a parent has failed, to tell the caller why. A
// parent already at kMaxFolderDepth has no room for another level; a failure without a parent sets
// no reason.
NotesFolderMade makeFolder(NotesDatabase &db, const QString &name, const std::optional<QString> &parentID)
{
    NotesFolderMade made;
    made.folder = db.createFolder(name, parentID, QStringLiteral("folder"));
    if (!made.folder && parentID)
        made.tooDeep = db.folderDepth(*parentID) >= NotesDatabase::kMaxFolderDepth;
    return made;
}

// The store's file choosers as panels; a chooser that is not there answers a cancel.
class ChooserDialogs final : public NotesFileDialogs
{
public:
    explicit ChooserDialogs(const NotesStore::Services &services)
        : m_services(services)
    {
    }

    std::optional<QString> askSavePath(const QString &suggestedName, const QString &filter) override
    {
        return m_services.chooseSaveFile ? m_services.chooseSaveFile(suggestedName, filter) : std::nullopt;
    }

    std::optional<QString> askOpenZip() override
    {
        return m_services.chooseOpenFile ? m_services.chooseOpenFile(zipFilter()) : std::nullopt;
    }

    // Qt's form for a file filter: a label followed by the pattern in brackets. The label is
    // looked up at each call, so it is in the language set at that moment.
    static QString zipFilter() { return AppLanguageStore::shared().t(u"notes.filterZip") + QStringLiteral(" (*.zip)"); }

private:
    // Held by reference, so this object must not outlive the services it was given. The store's
    // methods create it as a local from m_services.
    const NotesStore::Services &m_services;
};

// Works on its own copy, so the caller's list stays as it is until the result goes through
// setNotes. An id that is not in the list gives back the same notes.
QList<NoteItem> withoutNote(QList<NoteItem> notes, const QString &noteID)
{
    notes.removeIf([&](const NoteItem &note) { return note.id == noteID; });
    return notes;
}

// Also used when the sync after a finished upload fails, so this log prefix alone does not tell
// which of the two steps went wrong.
void logImportFailure(const QString &cause)
{
    MurmelaLog::error(QStringLiteral("Obsidian import failed: ") + cause);
}

} // namespace

// The fallback when the selected note leaves the list. With no notes listed it is none, which
// clears the selection.
std::optional<QString> NotesStore::firstListedID() const
{
    return m_notes.isEmpty() ? std::nullopt : std::optional(m_notes.first().id);
}

// The list is replaced before the selection is looked at, otherwise firstListedID could return the
// note being dropped. `noteID` must not refer into m_notes, since setNotes replaces what it would
// point at.
void NotesStore::dropListedNote(const QString &noteID)
{
    setNotes(withoutNote(m_notes, noteID));
    QSet<QString> picked = m_combineSelection;
    picked.remove(noteID);
    setCombineSelection(picked);
    if (m_selectedNoteID == noteID)
        setSelectedNoteID(firstListedID());
}

// Writes on the calling thread and returns when the list is up to date. The timer covers the
// database write alone, not the work on the list that follows.
bool NotesStore::saveNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    QElapsedTimer started;
    started.start();
    // The note is read back as stored in the save's transaction; none when the database's own
    // rule sent an emptied note to the trash instead.
    const NotesDatabase::SavedNote saved = m_db.updateNoteReadingBack(note);
    return takeSaved(id, saved, started.elapsed());
}

// The save comes in two stages. The returned function is the job that writes; what it returns in
// turn is to be called after the job, where the store's state may be changed. The store's pointer
// travels through the first stage without being followed, and the second follows it only once
// live() has said yes.
std::function<std::function<bool()>(const NoteItem &)> NotesStore::queuedSave()
{
    // Run on the database's queue, maybe after the store went (a window closed with a draft on
    // its way): nothing of the store is read there, its announcer taken now.
    return [this, db = &m_db, live = alive(), post = m_services.postNotesChanged](
               const NoteItem &note) -> std::function<bool()> {
        QElapsedTimer started;
        started.start();
        NotesDatabase::SavedNote saved;
        // A note that was deleted before its queued save came up is not written again.
        if (db->note(note.id))
            saved = db->updateNoteReadingBack(note);
        // A store gone meanwhile has no list to bring up to date: the database's answer stands,
        // and is announced all the same.
        return [this, live, post, id = note.id, saved, ms = started.elapsed()] {
            // Passes false for `select`, so a save that finishes late does not pull the user back
            // from a note they have opened since.
            if (live())
                return takeSaved(id, saved, ms, false);
            if (saved.saved && post)
                post(id);
            return saved.saved;
        };
    };
}

// The note is taken by value: a caller's reference could be dead by the time the job runs.
QCoro::Task<bool> NotesStore::saveNoteAsync(NoteItem note)
{
    // queuedSave() is called here, before the coroutine suspends, so it reads the store's members
    // while the store is surely there.
    auto saving = MurmelaSQLiteGate::awaitSync([write = queuedSave(), note]() -> std::function<bool()> {
        try {
            return write(note);
        } catch (...) {
            // What the database says may quote the note: only the fact is logged.
            MurmelaLog::error(QStringLiteral("Note save failed with an exception"));
            // An empty function stands for the failure. The last line tests it before the call and
            // turns it into false, so the list and the selection stay as they were.
            return nullptr;
        }
    });
    const std::function<bool()> answer = co_await std::move(saving);
    // The second stage runs here, after the await and outside the queued job, and its answer is
    // the method's result.
    co_return answer &&answer();
}

// Applies a save's answer in one of three ways: a failure is only recorded, a save without a note
// drops it from the list, and a save with one updates it there. Despite its name, `startedMs` is
// the time taken in milliseconds, not a starting point.
bool NotesStore::takeSaved(const QString &id, const NotesDatabase::SavedNote &saved, qint64 startedMs, bool select)
{
    if (!saved.saved) {
        NotesTelemetry::record(Event::autosaveFail);
        return false;
    }
    const std::optional<NoteItem> &fresh = saved.note;
    NotesTelemetry::record(Event::autosaveOk);
    NotesTelemetry::recordLatency(Event::autosaveOk, startedMs);
    if (!fresh) {
        // The user emptied the note and the trash took it: that was the change they made.
        dropListedNote(id);
        announce(id);
        return true;
    }
    NotesLastEditedStore::setNoteID(id);
    // Replacing the one listed note is the cheap way; when patchListedNote reports false, the
    // whole list is read anew.
    if (!patchListedNote(*fresh))
        refreshNotes();
    if (select)
        setSelectedNoteID(id);
    // Announced last, so whoever reacts to it finds the list and the selection already up to date.
    announce(id);
    return true;
}

void NotesStore::deleteNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    // Noted before the delete so that takeDeleted can tell whether the selection has changed
    // since.
    const std::optional<QString> selected = m_selectedNoteID;
    if (m_db.deleteNote(id))
        takeDeleted(id, selected);
}

// The result tells what the database did, so it is true for a trashed note even if the store went
// before the answer came.
QCoro::Task<bool> NotesStore::deleteNoteAsync(QString noteID)
{
    const Live live = alive();
    const std::optional<QString> selected = m_selectedNoteID;
    auto deleting = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return db->deleteNote(noteID); });
    const bool trashed = co_await std::move(deleting);
    if (trashed && live())
        takeDeleted(noteID, selected);
    co_return trashed;
}

// With B selected and C deleted, the selection goes to the first listed note if B is still
// selected when the answer comes. If the user has gone on to D, D stays, unless D is the deleted
// note itself. The list is replaced first, so the first note is one that remains.
void NotesStore::takeDeleted(const QString &id, const std::optional<QString> &selectedAtCall)
{
    setNotes(withoutNote(m_notes, id));
    // Another note chosen while the delete was on its way stays chosen.
    if (m_selectedNoteID == selectedAtCall || m_selectedNoteID == id)
        setSelectedNoteID(firstListedID());
    announce(id);
}

void NotesStore::restoreNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    takeRestored(id, restoreAndRead(m_db, id));
}

// None has two meanings for the caller: the restore failed, or the store went while it ran. In the
// second case the note may well be out of the trash.
QCoro::Task<std::optional<NoteItem>> NotesStore::restoreNoteAsync(QString noteID)
{
    const Live live = alive();
    auto restoring = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return restoreAndRead(*db, noteID); });
    const std::optional<NoteItem> fresh = co_await std::move(restoring);
    if (!live())
        co_return std::nullopt;
    takeRestored(noteID, fresh);
    co_return fresh;
}

void NotesStore::takeRestored(const QString &id, const std::optional<NoteItem> &fresh)
{
    if (!fresh)
        return;
    patchListedNote(*fresh);
    announce(id);
}

void NotesStore::permanentlyDeleteNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    if (m_db.permanentlyDeleteNote(id))
        takeDeletedForever(id);
}

QCoro::Task<void> NotesStore::permanentlyDeleteNoteAsync(QString noteID)
{
    const Live live = alive();
    auto deleting = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return db->permanentlyDeleteNote(noteID); });
    if (co_await std::move(deleting) && live())
        takeDeletedForever(noteID);
}

// Unlike takeDeleted, this moves the selection only when it was on the deleted note; any other
// selected note stays selected.
void NotesStore::takeDeletedForever(const QString &id)
{
    setNotes(withoutNote(m_notes, id));
    if (m_selectedNoteID == id)
        setSelectedNoteID(firstListedID());
    announce(id);
}

void NotesStore::togglePin(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the patch below replaces.
    const QString id = note.id;
    // Only the id of the passed note counts. The pin that gets flipped is the stored one, whatever
    // the listed copy shows.
    const std::optional<NoteItem> fresh = flipPin(m_db, id);
    if (!fresh)
        return;
    patchListedNote(*fresh);
    announce(id);
}

// The new pin state is worked out inside the job, not taken from the caller. Two toggles that run
// one after the other therefore bring the note back to where it began.
QCoro::Task<void> NotesStore::togglePinAsync(QString noteID)
{
    const Live live = alive();
    auto flipping = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return flipPin(*db, noteID); });
    const std::optional<NoteItem> fresh = co_await std::move(flipping);
    if (!fresh || !live())
        co_return;
    patchListedNote(*fresh);
    announce(noteID);
}

// The folder is written first and the published folders are then read again, not extended by hand.
// After a failure they are left alone.
std::optional<NoteFolder> NotesStore::createFolder(const QString &name, const std::optional<QString> &parentID)
{
    std::optional<NoteFolder> folder = m_db.createFolder(name, parentID, QStringLiteral("folder"));
    if (folder)
        reloadMetadata();
    return folder;
}

// Uses makeFolder where the direct version calls the database itself, so its caller also learns
// whether the depth limit was the reason for a failure.
QCoro::Task<NotesFolderMade> NotesStore::createFolderAsync(QString name, std::optional<QString> parentID)
{
    const Live live = alive();
    auto making
        = MurmelaSQLiteGate::awaitSync([db = &m_db, name, parentID] { return makeFolder(*db, name, parentID); });
    NotesFolderMade made = co_await std::move(making);
    if (made.folder && live())
        reloadMetadata();
    co_return made;
}

std::optional<NoteTag> NotesStore::createTag(const QString &slug, const std::optional<QString> &anchorFolderID)
{
    std::optional<NoteTag> tag = m_db.createTag(slug, std::nullopt, anchorFolderID);
    if (tag)
        reloadMetadata();
    return tag;
}

QCoro::Task<std::optional<NoteTag>> NotesStore::createTagAsync(QString slug, std::optional<QString> anchorFolderID)
{
    const Live live = alive();
    auto making = MurmelaSQLiteGate::awaitSync(
        [db = &m_db, slug, anchorFolderID] { return db->createTag(slug, std::nullopt, anchorFolderID); });
    std::optional<NoteTag> tag = co_await std::move(making);
    if (tag && live())
        reloadMetadata();
    co_return tag;
}

// The created note is returned even when the store has gone, because it is in the database either
// way. Just the listing is skipped then.
QCoro::Task<std::optional<NoteItem>> NotesStore::createNoteAsync(QString folderID, QString title, QString body)
{
    const Live live = alive();
    auto creating = MurmelaSQLiteGate::awaitSync(
        [db = &m_db, folderID, title, body] { return db->createNote(folderID, title, body); });
    std::optional<NoteItem> created = co_await std::move(creating);
    if (created && live())
        prependNoteIfVisible(*created);
    co_return created;
}

QCoro::Task<bool> NotesStore::addTagAsync(QString slug, QString noteID)
{
    const Live live = alive();
    QElapsedTimer started;
    started.start();
    // Keeps the steps apart because they can end differently: for a note that is gone, the tag is
    // made but `tagged` stays false, and the published tags still have to be reloaded.
    struct Tagged
    {
        bool tagMade = false;
        // The stored note carries the tag afterwards.
        bool tagged = false;
        // None when the stored note carries the tag already (or is gone).
        std::optional<NotesDatabase::SavedNote> saved;
    };
    // Tag, read and write share one job, so the note is read right before it is changed. The
    // selected folder is copied into the capture, as the job must not read the store.
    auto tagging = MurmelaSQLiteGate::awaitSync([db = &m_db, slug, noteID, folderID = m_selectedFolderID] {
        Tagged made;
        const std::optional<NoteTag> tag = db->createTag(slug, std::nullopt, folderID);
        if (!tag)
            return made;
        made.tagMade = true;
        std::optional<NoteItem> stored = db->note(noteID);
        if (!stored)
            return made;
        if (!stored->tagIDs.contains(tag->id)) {
            stored->tagIDs.append(tag->id);
            made.saved = db->updateNoteReadingBack(*stored);
            made.tagged = made.saved->saved;
        } else {
            made.tagged = true;
        }
        return made;
    });
    const Tagged made = co_await std::move(tagging);
    // Without a tag nothing was written, so there is nothing to bring up to date. With the store
    // gone, the database's answer is still passed on.
    if (!made.tagMade || !live())
        co_return made.tagged;
    // The timer was started before the job was handed over, so the recorded latency includes any
    // wait for its turn, unlike that of a queued save.
    if (made.saved)
        takeSaved(noteID, *made.saved, started.elapsed());
    reloadMetadata();
    co_return made.tagged;
}

// Changes a copy and hands it to the setter, so m_combineSelection is not altered behind the
// setter's back. Picking a note twice or dropping one not picked leaves the set as it was.
void NotesStore::setCombineSelected(const QString &noteID, bool selected)
{
    QSet<QString> picked = m_combineSelection;
    if (selected)
        picked.insert(noteID);
    else
        picked.remove(noteID);
    setCombineSelection(picked);
}

// Builds the set from nothing, so earlier picks that are not in the list now are gone afterwards.
void NotesStore::selectAllVisibleNotes()
{
    QSet<QString> picked;
    for (const NoteItem &note : m_notes)
        picked.insert(note.id);
    setCombineSelection(picked);
}

// The notes come in the order of the list, since a set keeps no order of picking. The size is
// checked twice because a picked id need not be listed: with A and B picked and A alone in the
// list, the answer is empty. Callers can thus take any non-empty answer as two notes or more.
QList<NoteItem> NotesStore::combineChoice() const
{
    if (m_combineSelection.size() < 2)
        return {};
    QList<NoteItem> chosen;
    for (const NoteItem &note : m_notes)
        if (m_combineSelection.contains(note.id))
            chosen.append(note);
    return chosen.size() < 2 ? QList<NoteItem>() : chosen;
}

QCoro::Task<bool> NotesStore::combineSelectedNotesAsync()
{
    const QList<NoteItem> chosen = combineChoice();
    if (chosen.isEmpty())
        co_return false;
    const Live live = alive();
    auto combining = MurmelaSQLiteGate::awaitSync(
        [db = &m_db, chosen, primaryID = m_selectedNoteID] { return writeCombined(*db, chosen, primaryID); });
    const std::optional<QString> mergedID = co_await std::move(combining);
    // live() has to stand first: takeCombined is not called when it says no. False can therefore
    // also mean that the merge was written but the store was gone.
    co_return live() && takeCombined(mergedID);
}

// The refresh comes before the selection, as the merge changed the survivor and trashed others. A
// failed merge leaves the picks in place, so the user can try again.
bool NotesStore::takeCombined(const std::optional<QString> &mergedID)
{
    if (!mergedID)
        return false;
    setCombineSelection({});
    refreshNotes();
    setSelectedNoteID(*mergedID);
    announce(*mergedID);
    return true;
}

QCoro::Task<NotesBulkResult> NotesStore::bulkMoveSelectedAsync(QString folderID)
{
    // A snapshot of the picks, in no particular order. Notes picked or dropped during the move do
    // not change what the job works on or what is counted.
    const QStringList picked(m_combineSelection.cbegin(), m_combineSelection.cend());
    if (picked.isEmpty())
        co_return NotesBulkResult {};
    const Live live = alive();
    auto moving
        = MurmelaSQLiteGate::awaitSync([db = &m_db, picked, folderID] { return moveNotes(*db, picked, folderID); });
    const QStringList moved = co_await std::move(moving);
    // Both counts come from local lists, so they can be given without the store. Five picked and
    // three moved make 3 done and 2 failed.
    if (!live())
        co_return NotesBulkResult {int(moved.size()), int(picked.size() - moved.size())};
    co_return takeBulkMoved(picked, moved);
}

// Starts from the picks as they are now, not from `picked`, so notes picked during the move remain
// picked. Those that failed to move remain too.
NotesBulkResult NotesStore::takeBulkMoved(const QStringList &picked, const QStringList &moved)
{
    QSet<QString> left = m_combineSelection;
    for (const QString &id : moved)
        left.remove(id);
    setCombineSelection(left);
    refreshNotes();
    for (const QString &id : moved)
        announce(id);
    return {int(moved.size()), int(picked.size() - moved.size())};
}

// Not a coroutine itself: it copies the picks into the argument at once and passes on the other
// method's task.
QCoro::Task<NotesBulkResult> NotesStore::bulkDeleteSelectedAsync()
{
    return bulkDeleteAsync(QStringList(m_combineSelection.cbegin(), m_combineSelection.cend()));
}

QCoro::Task<NotesBulkResult> NotesStore::bulkDeleteAsync(QStringList picked)
{
    if (picked.isEmpty())
        co_return NotesBulkResult {};
    const Live live = alive();
    auto trashing = MurmelaSQLiteGate::awaitSync([db = &m_db, picked] { return trashNotes(*db, picked); });
    const QStringList trashed = co_await std::move(trashing);
    if (!live())
        co_return NotesBulkResult {int(trashed.size()), int(picked.size() - trashed.size())};
    co_return takeBulkDeleted(picked, trashed);
}

NotesBulkResult NotesStore::takeBulkDeleted(const QStringList &picked, const QStringList &trashed)
{
    QSet<QString> left = m_combineSelection;
    for (const QString &id : trashed) {
        setNotes(withoutNote(m_notes, id));
        left.remove(id);
        announce(id);
    }
    setCombineSelection(left);
    // Asks whether the selected note is still listed instead of comparing it with the trashed ids.
    // A selection made during the delete is kept as long as its note is there.
    if (m_selectedNoteID && std::none_of(m_notes.cbegin(), m_notes.cend(), [&](const NoteItem &note) {
            return note.id == *m_selectedNoteID;
        }))
        setSelectedNoteID(firstListedID());
    return {int(trashed.size()), int(picked.size() - trashed.size())};
}

QCoro::Task<NotesBulkResult> NotesStore::bulkAddTagAsync(QString slug)
{
    // Trimmed before the test, so a slug of nothing but spaces counts as empty and makes no tag.
    const QString trimmed = NotesEmptyGuard::trimmed(slug);
    const QStringList picked(m_combineSelection.cbegin(), m_combineSelection.cend());
    if (trimmed.isEmpty() || picked.isEmpty())
        co_return NotesBulkResult {};
    const Live live = alive();
    auto tagging = MurmelaSQLiteGate::awaitSync([db = &m_db, trimmed, folderID = m_selectedFolderID, picked] {
        return tagNotes(*db, trimmed, folderID, picked);
    });
    const std::optional<NotesTagged> done = co_await std::move(tagging);
    if (!live())
        co_return NotesBulkResult {};
    co_return takeBulkTagged(done);
}

// Tagged notes and those that had the tag leave the picks; untagged ones stay picked. With three
// tagged, one already tagged and one gone, four picks are removed and the counts are 3 and 1: the
// note that had the tag is in neither.
NotesBulkResult NotesStore::takeBulkTagged(const std::optional<NotesTagged> &done)
{
    if (!done)
        return {};
    QSet<QString> left = m_combineSelection;
    for (const QStringList *ids : {&done->tagged, &done->already})
        for (const QString &id : *ids)
            left.remove(id);
    setCombineSelection(left);
    reloadMetadata();
    refreshNotes();
    return {int(done->tagged.size()), int(done->untagged.size())};
}

QCoro::Task<bool> NotesStore::handleDragDropAsync(NotesDragPayload payload, QString folderID)
{
    const Live live = alive();
    auto dropping = MurmelaSQLiteGate::awaitSync(
        [db = &m_db, payload, folderID] { return dropOnFolder(*db, payload, folderID); });
    const bool moved = co_await std::move(dropping);
    co_return live() && takeDropped(payload, moved);
}

// Answers from the published folders without asking the database. A note is accepted for whatever
// folder is given; the checks below concern folders.
bool NotesStore::takesDrop(const NotesDragPayload &payload, const QString &folderID) const
{
    if (payload.kind == NotesDragKind::note)
        return true;
    // The pointer leads into m_folders and is good only while that list is unchanged, which holds
    // within this const method.
    const auto folderOf = [this](const QString &id) -> const NoteFolder * {
        const auto found = std::find_if(
            m_folders.cbegin(), m_folders.cend(), [&](const NoteFolder &folder) { return folder.id == id; });
        return found == m_folders.cend() ? nullptr : &*found;
    };
    const NoteFolder *dragged = folderOf(payload.id);
    if (!dragged || dragged->isSystem || payload.id == QLatin1String(NotesDatabase::kInboxID)
        || payload.id == QLatin1String(NotesDatabase::kArchiveID))
        return false;
    // Up from the target: the dragged folder on the way is a cycle; the steps are its depth,
    // and a chain longer than the limit (a loop from sync) reads as too deep.
    int depth = 0;
    // With a limit of 3, a target on the top level takes one step and one on the second level two,
    // so both accept; a target on the third reaches 3 and refuses. Dropping a folder on itself is
    // refused at the first step. A parent that is not among the published folders ends the climb.
    for (const NoteFolder *at = folderOf(folderID); at; at = at->parentID ? folderOf(*at->parentID) : nullptr) {
        if (at->id == payload.id || ++depth >= NotesDatabase::kMaxFolderDepth)
            return false;
    }
    return true;
}

bool NotesStore::takeDropped(const NotesDragPayload &payload, bool moved)
{
    if (!moved)
        return false;
    if (payload.kind == NotesDragKind::note) {
        refreshNotes();
        announce(payload.id);
        return true;
    }
    // Moving a folder changes the folder tree, so the metadata is reloaded before the notes.
    // Nothing is announced here, as the payload's id is a folder's and not a note's.
    reloadMetadata();
    refreshNotes();
    return true;
}

std::optional<NoteItem> NotesStore::createNoteFromSnippet(const QString &trigger, const QString &expansion)
{
    const std::optional<std::pair<QString, QString>> text = snippetText(trigger, expansion);
    if (!text)
        return std::nullopt;
    return takeSnippetNote(m_db.createNote(QString::fromLatin1(NotesDatabase::kInboxID), text->first, text->second));
}

QCoro::Task<std::optional<NoteItem>> NotesStore::createNoteFromSnippetAsync(QString trigger, QString expansion)
{
    const std::optional<std::pair<QString, QString>> text = snippetText(trigger, expansion);
    if (!text)
        co_return std::nullopt;
    const Live live = alive();
    auto creating = MurmelaSQLiteGate::awaitSync([db = &m_db, text] {
        return db->createNote(QString::fromLatin1(NotesDatabase::kInboxID), text->first, text->second);
    });
    const std::optional<NoteItem> created = co_await std::move(creating);
    if (!live()) {
        if (created)
            m_services.postNotesChanged(created->id);
        co_return created;
    }
    co_return takeSnippetNote(created);
}

// Gives the title first and the body second, both trimmed, and that is how they are stored. If
// either is blank there is no pair, and the callers stop before they reach the database.
std::optional<std::pair<QString, QString>> NotesStore::snippetText(const QString &trigger, const QString &expansion)
{
    const QString title = NotesEmptyGuard::trimmed(trigger);
    const QString body = NotesEmptyGuard::trimmed(expansion);
    if (title.isEmpty() || body.isEmpty())
        return std::nullopt;
    return std::pair(title, body);
}

std::optional<NoteItem> NotesStore::takeSnippetNote(const std::optional<NoteItem> &created)
{
    if (!created)
        return std::nullopt;
    // The inbox is put on show before the note is added, because prependNoteIfVisible depends on
    // what is being shown. The new note is then selected once it has had its chance to be listed.
    setSelectedFolderID(QString::fromLatin1(NotesDatabase::kInboxID));
    setSelectedSmartCollection(std::nullopt);
    prependNoteIfVisible(*created);
    setSelectedNoteID(created->id);
    announce(created->id);
    return created;
}

NotesExportOutcome NotesStore::exportVisibleNotesMarkdown()
{
    const QString text = NotesMarkdownExport::renderNotes(m_notes, m_folders, m_tags);
    // The name used when the selected folder is not among the published ones. Otherwise a folder
    // called Work suggests Work-export.md; the folder's name goes through sanitizeFilename, as it
    // may hold characters a file name cannot.
    QString base = QStringLiteral("notes");
    for (const NoteFolder &folder : m_folders) {
        if (folder.id == m_selectedFolderID) {
            base = folder.name;
            break;
        }
    }
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::savePanel(
        dialogs, text, NotesMarkdownExport::sanitizeFilename(base) + QStringLiteral("-export.md"));
}

// Exports m_notes, so the archive holds the notes listed at this moment.
NotesExportOutcome NotesStore::exportVisibleNotesZip()
{
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::exportNotesZip(dialogs, m_notes, m_folders, m_tags, QStringLiteral("murmela-notes"));
}

// Takes the same listed notes as the plain zip export; what differs is the exporter they are
// handed to.
NotesExportOutcome NotesStore::exportObsidianVaultZip()
{
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::exportObsidianVaultZip(
        dialogs, m_notes, m_folders, m_tags, QStringLiteral("murmela-notes"));
}

// The chooser is asked before anything is awaited, so `dialogs` uses the store's services while
// they are there. An empty path counts as a cancel, like none.
QCoro::Task<NotesImportOutcome> NotesStore::importObsidianVaultZip()
{
    ChooserDialogs dialogs(m_services);
    const std::optional<QString> path = dialogs.askOpenZip();
    if (!path || path->isEmpty())
        co_return NotesImportOutcome {NotesImportOutcome::Status::cancelled, {}};
    auto pendingImportArchive = importArchive(*path);
    co_return co_await std::move(pendingImportArchive);
}

// Goes through sign-in, upload and sync in turn, and the status names the step that stopped it:
// notSignedIn, failed or importedNotSynced. The path is taken by value because it is read after
// the first await.
QCoro::Task<NotesImportOutcome> NotesStore::importArchive(QString path)
{
    using Status = NotesImportOutcome::Status;
    // The store may be gone when an await returns: the task keeps what it needs of it.
    const Live live = alive();
    const Services services = m_services;
    const std::optional<QString> baseURL = services.baseURL();
    if (!baseURL)
        co_return NotesImportOutcome {Status::notSignedIn, {}};
    QString token;
    // Whatever std::exception the token request throws is reported as not signed in. It has its
    // own try block so that it is not mistaken for a failed upload.
    try {
        auto pendingAccessToken = services.accessToken(*baseURL);
        token = co_await std::move(pendingAccessToken);
    } catch (const std::exception &) {
        co_return NotesImportOutcome {Status::notSignedIn, {}};
    }
    try {
        // Read inside the try block, so a file that cannot be read ends as a failed import. Only
        // the last part of the path goes along as the file name: for /home/me/vault.zip that is
        // vault.zip.
        QByteArray data = NotesObsidianClient::readArchive(path);
        const QString filename = QFileInfo(path).fileName();
        if (services.importVaultZip) {
            auto pendingImportVaultZip2 = services.importVaultZip(*baseURL, token, std::move(data), filename);
            co_await std::move(pendingImportVaultZip2);
        } else {
            auto pendingImportVaultZip
                = NotesObsidianClient::importVaultZip(*baseURL, token, std::move(data), filename);
            co_await std::move(pendingImportVaultZip);
        }
    } catch (const std::exception &error) {
        logImportFailure(describe(error));
        co_return NotesImportOutcome {Status::failed, describe(error)};
    }
    // Kept apart from the upload because the archive has been handed over by now. A failure here
    // means that the notes have yet to arrive locally, and reporting it as a failed import would
    // invite a second upload.
    try {
        if (services.syncNotes) {
            auto pendingSyncNotes2 = services.syncNotes(*baseURL, token);
            co_await std::move(pendingSyncNotes2);
        } else {
            auto pendingSyncNotes = NotesSyncUnavailable().syncNotes(*baseURL, token);
            co_await std::move(pendingSyncNotes);
        }
    } catch (const std::exception &error) {
        logImportFailure(describe(error));
        co_return NotesImportOutcome {Status::importedNotSynced, describe(error)};
    }
    // The sync writes to the database, not to the published lists, so a store that is still there
    // reads everything again. Without one the import still counts as done.
    if (live())
        reload();
    co_return NotesImportOutcome {Status::imported, {}};
}

} // namespace murmela
