// The server's incremental changes and a single cloud copy of a note, written into the notes
// database.
#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseSync.h"

namespace murmela {

namespace {

using NotesDatabaseSync::bindOrNull;
using NotesDatabaseSync::notLaterThanNow;

// A set field is not by itself a deletion: NotesDatabaseSync::deletion decides whether its text
// counts as one.
bool isTombstone(const std::optional<QString> &deletedAt)
{
    return NotesDatabaseSync::deletion(deletedAt).has_value();
}

// Text that does not parse gives the current UTC time, so a note always gets a usable date.
QDateTime timeOrNow(const QString &text)
{
    return NotesDatabase::parseTimestamp(text).value_or(QDateTime::currentDateTimeUtc());
}

} // namespace

// Writes folders, tags, notes and reminders, in that order, inside one transaction. The first step
// that fails returns false through both lambdas, and the result is then nullopt instead of counts.
// It does not enter the gate itself; applyIncrementalDelta calls it from there.
std::optional<NotesDatabase::DeltaTombstones> NotesDatabase::deltaOnGate(const QList<NotesSyncPayload::Folder> &folders,
    const QList<NotesSyncPayload::Tag> &tags, const QList<NotesSyncPayload::Note> &notes,
    const QList<NotesSyncPayload::Reminder> &reminders)
{
    // A folder, tag or note changed here and not yet pushed keeps its content (reminders take the
    // server's copy): the next push carries it, and overwriting it now would lose the edit while
    // its journal entry sends the server's copy back.
    const QSet<QString> dirtyFolders = journalledIDs(QStringLiteral("folder"));
    const QSet<QString> dirtyTags = journalledIDs(QStringLiteral("tag"));
    const QSet<QString> dirtyNotes = journalledIDs(QStringLiteral("note"));
    // Read once before the loops, like the journalled ids, so each record costs a set lookup and
    // not a query.
    const QSet<QString> deletedHere = pendingReminderTombstones();
    // True when the stored row must stay. A record that is not journalled is never held back and
    // costs no query. A journalled one with no stored row is written as well, since there is
    // nothing to keep; only when both exist do the two update times decide.
    const auto storedWins = [this](const char *table, const QString &id, const QString &updatedAt, bool journalled) {
        if (!journalled)
            return false;
        const std::optional<StoredSyncTimes> stored = storedSyncTimes(table, id);
        return stored && !incomingSyncRecordWins(stored->updatedAt, updatedAt, journalled, false);
    };
    // Filled while the transaction runs but returned only after it commits, so counts from a
    // failed attempt never reach the caller.
    DeltaTombstones applied;
    const bool committed = m_db.transaction([&] {
        return withFullTextBatch([&] {
            for (const NotesSyncPayload::Folder &folder : folders) {
                if (storedWins("note_folders", folder.id, folder.updated_at, dirtyFolders.contains(folder.id)))
                    continue;
                // The limit applies to the value being stored; storedWins above compared the
                // server's own time.
                const QString updatedAt = notLaterThanNow(folder.updated_at);
                if (isTombstone(folder.deleted_at)) {
                    // System folders are left out by the WHERE clause, so a deletion sent for one
                    // changes no row.
                    if (!m_db.run(
                            "UPDATE note_folders SET deleted_at = ?, updated_at = ?\nWHERE id = ? AND is_system = 0;",
                            {notLaterThanNow(*folder.deleted_at), updatedAt, folder.id}))
                        return false;
                    // Counts deletions carried out without error, not rows changed: one for an
                    // unknown id is counted too.
                    ++applied.folders;
                    continue;
                }
                // A known id is updated in place and not replaced, and clearing deleted_at brings
                // a folder back from the trash when the server sends it as live.
                if (!m_db.run("INSERT INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at, "
                              "deleted_at)\n"
                              "VALUES (?, ?, ?, ?, ?, ?, ?, NULL)\n"
                              "ON CONFLICT(id) DO UPDATE SET\n"
                              "    parent_id=excluded.parent_id, name=excluded.name, icon=excluded.icon,\n"
                              "    sort_order=excluded.sort_order, is_system=excluded.is_system,\n"
                              "    updated_at=excluded.updated_at, deleted_at=NULL;",
                        {folder.id, bindOrNull(folder.parent_id), folder.name, folder.icon, folder.sort_order,
                            qint64(folder.is_system ? 1 : 0), updatedAt}))
                    return false;
            }

            for (const NotesSyncPayload::Tag &tag : tags) {
                if (storedWins("note_tags", tag.id, tag.updated_at, dirtyTags.contains(tag.id)))
                    continue;
                const QString updatedAt = notLaterThanNow(tag.updated_at);
                if (isTombstone(tag.deleted_at)) {
                    // Only the tag row is marked here; its rows in note_tag_links stay, and
                    // readers such as tagsUsedInFolder filter on deleted_at.
                    if (!m_db.run("UPDATE note_tags SET deleted_at = ?, updated_at = ? WHERE id = ?;",
                            {notLaterThanNow(*tag.deleted_at), updatedAt, tag.id}))
                        return false;
                    ++applied.tags;
                    continue;
                }
                // A slug another tag holds is left to that tag, as the unique slug demands; the
                // check keeps that case from reading as a failed write.
                if (m_db.queryText("SELECT id FROM note_tags WHERE slug = ? AND id <> ? LIMIT 1;", {tag.slug, tag.id}))
                    continue;
                // The slug check above ignores deleted_at, so a tag in the trash still holds its
                // slug. If tag A has "work" and the server sends tag B with "work", B is skipped
                // whole and A stays as it was.
                if (!m_db.run(
                        "INSERT INTO note_tags (id, slug, display_name, anchor_folder_id, updated_at, deleted_at)\n"
                        "VALUES (?, ?, ?, ?, ?, NULL)\n"
                        "ON CONFLICT(id) DO UPDATE SET slug=excluded.slug, display_name=excluded.display_name,\n"
                        "    anchor_folder_id=excluded.anchor_folder_id, updated_at=excluded.updated_at, "
                        "deleted_at=NULL;",
                        {tag.id, tag.slug, tag.display_name, bindOrNull(tag.anchor_folder_id), updatedAt}))
                    return false;
            }

            for (const NotesSyncPayload::Note &note : notes) {
                // A live note with no journal entry takes the short way: it is written without
                // reading its stored times first.
                const bool journalled = dirtyNotes.contains(note.id);
                // Only a journalled note and a deletion need the stored row to decide.
                const SyncNoteLanding landing = journalled || isTombstone(note.deleted_at)
                    ? syncNoteLanding(note, storedSyncTimes("notes", note.id), journalled)
                    : SyncNoteLanding::write;
                // A kept note is reported only if it is journalled and its payload, rebuilt from
                // the store, differs from the server's. A deletion that loses to a note without a
                // journal entry is passed over without a report.
                if (landing == SyncNoteLanding::keepStored) {
                    // The service's copy of what this store sent is no conflict.
                    if (journalled && syncNotePayload(note.id) != note)
                        applied.keptLocalNotes.append(note.id);
                    continue;
                }
                // The record replaces the note whole, links included; a deletion puts it in the trash.
                if (!landSyncNote(note, landing, true))
                    return false;
                // Reached only after the note has landed, so a deletion that was turned down above
                // is not counted.
                if (isTombstone(note.deleted_at))
                    ++applied.notes;
            }

            for (const NotesSyncPayload::Reminder &reminder : reminders) {
                // Reminders have no trash here: a deletion removes the row outright. It is tested
                // before deletedHere, so a reminder deleted on both sides still goes through the
                // delete and is counted.
                if (isTombstone(reminder.deleted_at)) {
                    if (!m_db.run("DELETE FROM note_reminders WHERE id = ?;", {reminder.id}))
                        return false;
                    ++applied.reminders;
                    continue;
                }
                // Deleted here and not yet pushed: the server's copy must not bring it back.
                if (deletedHere.contains(reminder.id))
                    continue;
                if (!insertReminderFromSync(reminder))
                    return false;
            }
            return true;
        });
    });
    // The caller can tell failure from an empty result: nullopt means nothing was committed, while
    // zero counts mean the delta held no deletions.
    if (!committed)
        return std::nullopt;
    // Runs after the transaction has ended, and only when it was committed.
    resumeFullTextBuild();
    return applied;
}

std::optional<NotesDatabase::DeltaTombstones> NotesDatabase::applyIncrementalDelta(
    const std::optional<QList<NotesSyncPayload::Folder>> &folders,
    const std::optional<QList<NotesSyncPayload::Tag>> &tags, const std::optional<QList<NotesSyncPayload::Note>> &notes,
    const std::optional<QList<NotesSyncPayload::Reminder>> &reminders)
{
    // An absent list and an empty one mean the same. With nothing in any of the four, the call
    // returns zero counts without entering the gate or opening a transaction.
    if ((!folders || folders->isEmpty()) && (!tags || tags->isEmpty()) && (!notes || notes->isEmpty())
        && (!reminders || reminders->isEmpty()))
        return DeltaTombstones {};
    return onGate([&] {
        // Must be read before the delta is applied: a reminder the delta closes is no longer open
        // afterwards, and this earlier set is what lets removePendingOfClosed find it.
        const QSet<QString> openReminders = openReminderIDs();
        std::optional<DeltaTombstones> applied = deltaOnGate(folders.value_or(QList<NotesSyncPayload::Folder> {}),
            tags.value_or(QList<NotesSyncPayload::Tag> {}), notes.value_or(QList<NotesSyncPayload::Note> {}),
            reminders.value_or(QList<NotesSyncPayload::Reminder> {}));
        // A reminder another device deleted or completed is not shown here either.
        if (applied)
            removePendingOfClosed(openReminders);
        return applied;
    });
}

QCoro::Task<std::optional<NotesDatabase::DeltaTombstones>> NotesDatabase::applyIncrementalDeltaAsync(
    std::optional<QList<NotesSyncPayload::Folder>> folders, std::optional<QList<NotesSyncPayload::Tag>> tags,
    std::optional<QList<NotesSyncPayload::Note>> notes, std::optional<QList<NotesSyncPayload::Reminder>> reminders)
{
    // The lists are moved into the closure, so the work owns its data and does not depend on the
    // caller's copies. The database itself is captured by pointer and has to live until the task
    // is done.
    return MurmelaSQLiteGate::awaitSync(
        [this, folders = std::move(folders), tags = std::move(tags), notes = std::move(notes),
            reminders = std::move(reminders)] { return applyIncrementalDelta(folders, tags, notes, reminders); });
}

// Builds the item from the plain fields first and applies the blocks last, on top of the body and
// checklist already set.
NoteItem NotesDatabase::noteItem(const NotesSyncPayload::Note &note)
{
    NoteItem item;
    item.id = note.id;
    item.folderID = note.folder_id;
    item.title = note.title;
    item.body = note.body;
    item.pinned = note.pinned;
    // A checklist that cannot be decoded becomes an empty one; the note itself is still accepted.
    item.checklist = NoteChecklistItem::decodeList(note.checklist_json).value_or(NoteChecklist {});
    item.createdAt = timeOrNow(note.created_at);
    item.updatedAt = timeOrNow(note.updated_at);
    item.tagIDs = note.tag_ids;
    item.blocksJSON = note.blocks_json.value_or(QStringLiteral("[]"));
    // Absent, empty and "[]" blocks all skip the codec, which leaves the body and checklist from
    // the plain fields in place.
    if (note.blocks_json && !note.blocks_json->isEmpty() && *note.blocks_json != QLatin1String("[]"))
        NotesBlocksCodec::apply(*note.blocks_json, item);
    return item;
}

// Writes the given copy without asking the journal or comparing times, unlike deltaOnGate, so a
// caller must already have decided that this copy wins. The note and its tag links share one
// transaction: if the links fail, the note is not left changed without them.
bool NotesDatabase::applySyncNote(const NotesSyncPayload::Note &note)
{
    const NoteItem item = noteItem(note);
    return onGate([&] {
        return m_db.transaction([&] { return writeNote(item, true) && writeTagLinks(item.id, item.tagIDs, true); });
    });
}

} // namespace murmela
