// Sync snapshots of the notes database: the exports a push sends, the import of the server's
// whole set, and the journal clear after a confirmed push.
#include <algorithm>
#include <type_traits>

#include <QJsonArray>
#include <QJsonDocument>

#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseQueries.h"
#include "notes/database/NotesDatabaseSync.h"

namespace murmela {

namespace {

using NotesDatabaseSync::bindOrNull;
using NotesDatabaseSync::deletion;

QString trashCutOffText()
{
    return NotesDatabase::timestampText(QDateTime::currentDateTime().addDays(-NotesDatabase::kTrashDays));
}

QString channelsText(const std::optional<QStringList> &channels)
{
    const QStringList names = channels.value_or(QStringList {QStringLiteral("notification")});
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QStringLiteral("[\"notification\"]") : QString::fromUtf8(json);
}

constexpr const char *kInsertFolder
    = "INSERT INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at, deleted_at)\n"
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
      "ON CONFLICT(id) DO UPDATE SET\n"
      "    parent_id=excluded.parent_id, name=excluded.name, icon=excluded.icon,\n"
      "    sort_order=excluded.sort_order, is_system=excluded.is_system, updated_at=excluded.updated_at,\n"
      "    deleted_at=CASE WHEN note_folders.is_system = 1 THEN note_folders.deleted_at ELSE excluded.deleted_at END;";

constexpr const char *kInsertTag = "INSERT INTO note_tags (id, slug, display_name, anchor_folder_id, updated_at, "
                                   "deleted_at)\n"
                                   "VALUES (?, ?, ?, ?, ?, ?)\n"
                                   "ON CONFLICT(id) DO UPDATE SET slug=excluded.slug, "
                                   "display_name=excluded.display_name,\n"
                                   "    anchor_folder_id=excluded.anchor_folder_id, updated_at=excluded.updated_at, "
                                   "deleted_at=excluded.deleted_at;";

// The note row replaced whole in place: its rowid, which keys its full-text row, stays, and only
// the index entries whose columns change are rewritten.
constexpr const char *kUpsertNote
    = "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json, blocks_json, "
      "deleted_at)\n"
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
      "ON CONFLICT(id) DO UPDATE SET folder_id=excluded.folder_id, title=excluded.title, body=excluded.body,\n"
      "    pinned=excluded.pinned, created_at=excluded.created_at, updated_at=excluded.updated_at,\n"
      "    checklist_json=excluded.checklist_json, blocks_json=excluded.blocks_json, deleted_at=excluded.deleted_at\n"
      "RETURNING rowid;";

QList<SQLiteBind> noteBinds(const NotesSyncPayload::Note &note, const std::optional<QString> &deletedAt)
{
    return {note.id, note.folder_id, note.title, note.body, qint64(note.pinned ? 1 : 0), note.created_at,
        note.updated_at, note.checklist_json, note.blocks_json.value_or(QStringLiteral("[]")), bindOrNull(deletedAt)};
}

// Every stored folder or tag, deleted ones included, by id.
template <typename Row> QHash<QString, Row> storedSyncRows(NotesDatabase &db)
{
    QHash<QString, Row> rows;
    if constexpr (std::is_same_v<Row, NotesSyncPayload::Folder>) {
        db.query("SELECT id, parent_id, name, icon, sort_order, is_system, updated_at, deleted_at FROM note_folders;",
            {}, [&](const SQLiteRow &row) {
                rows.insert(row.text(0),
                    {row.text(0), row.optionalText(1), row.text(2), row.text(3), row.int64(4), row.int64(5) != 0,
                        row.text(6), row.optionalText(7)});
            });
    } else {
        db.query("SELECT id, slug, display_name, anchor_folder_id, updated_at, deleted_at FROM note_tags;", {},
            [&](const SQLiteRow &row) {
                rows.insert(row.text(0),
                    {row.text(0), row.text(1), row.text(2), row.optionalText(3), row.text(4), row.optionalText(5)});
            });
    }
    return rows;
}

// The folders or tags an import writes: per incoming record the one the sync rule keeps, then the
// journalled records the payload lacks, which wait for their push.
template <typename Row>
QList<Row> chosenSyncRows(
    const QList<Row> &incoming, const QHash<QString, Row> &stored, const QSet<QString> &journalled)
{
    QList<Row> chosen;
    chosen.reserve(incoming.size());
    QSet<QString> seen;
    for (const Row &row : incoming) {
        seen.insert(row.id);
        const auto held = stored.constFind(row.id);
        if (held != stored.cend()
            && !NotesDatabase::incomingSyncRecordWins(
                held->updated_at, row.updated_at, journalled.contains(row.id), false)) {
            chosen.append(*held);
            continue;
        }
        Row taken = row;
        taken.updated_at = NotesDatabaseSync::notLaterThanNow(taken.updated_at);
        chosen.append(std::move(taken));
    }
    for (const QString &id : journalled) {
        const auto held = stored.constFind(id);
        if (!seen.contains(id) && held != stored.cend())
            chosen.append(*held);
    }
    return chosen;
}

} // namespace

// Journal.

QList<NotesDatabase::SyncJournalEntry> NotesDatabase::readSyncJournal()
{
    return onGate([&] {
        QList<SyncJournalEntry> entries;
        m_db.query("SELECT entity_type, entity_id, seq FROM notes_sync_dirty;", {}, [&](const SQLiteRow &row) {
            entries.append({row.text(0), row.text(1), row.int64(2)});
        });
        return entries;
    });
}

QSet<QString> NotesDatabase::journalledIDs(const QString &entityType)
{
    return onGate([&] {
        QSet<QString> ids;
        m_db.query("SELECT entity_id FROM notes_sync_dirty WHERE entity_type = ?;", {entityType},
            [&](const SQLiteRow &row) { ids.insert(row.text(0)); });
        return ids;
    });
}

QSet<QString> NotesDatabase::pendingReminderTombstones()
{
    return onGate([&] {
        QSet<QString> ids;
        m_db.query("SELECT t.id FROM note_reminder_tombstones t\n"
                   "JOIN notes_sync_dirty d ON d.entity_type = 'reminder' AND d.entity_id = t.id;",
            {}, [&](const SQLiteRow &row) { ids.insert(row.text(0)); });
        return ids;
    });
}

QList<NotesSyncPayload::Reminder> NotesDatabase::pendingReminderTombstonePayloads()
{
    return onGate([&] {
        QList<NotesSyncPayload::Reminder> tombstones;
        m_db.query("SELECT t.id, t.note_id, t.remind_at, t.deleted_at FROM note_reminder_tombstones t\n"
                   "JOIN notes_sync_dirty d ON d.entity_type = 'reminder' AND d.entity_id = t.id;",
            {}, [&](const SQLiteRow &row) {
                NotesSyncPayload::Reminder tombstone;
                tombstone.id = row.text(0);
                tombstone.note_id = row.text(1);
                tombstone.remind_at = row.text(2);
                tombstone.deleted_at = row.text(3);
                tombstones.append(tombstone);
            });
        return tombstones;
    });
}

bool NotesDatabase::clearSentSyncJournal(const QList<SyncJournalEntry> &sent)
{
    return onGate([&] {
        return m_db.transaction([&] {
            for (const SyncJournalEntry &entry : sent) {
                if (!m_db.run("DELETE FROM notes_sync_dirty WHERE entity_type = ? AND entity_id = ? AND seq = ?;",
                        {entry.entityType, entry.entityID, entry.sequence}))
                    return false;
            }
            // A tombstone left behind is purged again at the next open.
            purgeSentReminderTombstones();
            return true;
        });
    });
}

// Records.

NotesSyncPayload::Note NotesDatabase::notePayload(const NoteItem &note)
{
    NotesSyncPayload::Note payload;
    payload.id = note.id;
    payload.folder_id = note.folderID;
    payload.title = note.title;
    payload.body = note.body;
    payload.checklist_json = NoteChecklistItem::encodeList(note.checklist);
    payload.blocks_json = NotesBlocksCodec::storedBlocksJSON(note.body, note.checklist, note.blocksJSON);
    payload.pinned = note.pinned;
    payload.created_at = timestampText(note.createdAt);
    payload.updated_at = timestampText(note.updatedAt);
    payload.tag_ids = note.tagIDs;
    return payload;
}

std::optional<NotesSyncPayload::Folder> NotesDatabase::syncFolderPayload(const QString &id)
{
    return onGate([&] {
        std::optional<NotesSyncPayload::Folder> result;
        m_db.query("SELECT id, parent_id, name, icon, sort_order, is_system, updated_at, deleted_at\n"
                   "FROM note_folders WHERE id = ? LIMIT 1;",
            {id}, [&](const SQLiteRow &row) {
                result = NotesSyncPayload::Folder {row.text(0), row.optionalText(1), row.text(2), row.text(3),
                    row.int64(4), row.int64(5) != 0, row.text(6), row.optionalText(7)};
            });
        return result;
    });
}

std::optional<NotesSyncPayload::Tag> NotesDatabase::syncTagPayload(const QString &id)
{
    return onGate([&] {
        std::optional<NotesSyncPayload::Tag> result;
        m_db.query("SELECT id, slug, display_name, anchor_folder_id, updated_at, deleted_at\n"
                   "FROM note_tags WHERE id = ? LIMIT 1;",
            {id}, [&](const SQLiteRow &row) {
                result = NotesSyncPayload::Tag {
                    row.text(0), row.text(1), row.text(2), row.optionalText(3), row.text(4), row.optionalText(5)};
            });
        return result;
    });
}

std::optional<NotesSyncPayload::Note> NotesDatabase::syncNotePayload(const QString &id)
{
    return onGate([&] {
        std::optional<NotesSyncPayload::Note> result;
        m_db.query("SELECT id, folder_id, title, body, checklist_json, blocks_json, pinned, created_at, updated_at, "
                   "deleted_at\n"
                   "FROM notes WHERE id = ? LIMIT 1;",
            {id}, [&](const SQLiteRow &row) {
                result = NotesSyncPayload::Note {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                    row.isNull(5) ? QStringLiteral("[]") : row.text(5), row.int64(6) != 0, row.text(7), row.text(8), {},
                    row.optionalText(9)};
            });
        if (result)
            result->tag_ids = tagIDs(id);
        return result;
    });
}

QList<NotesDatabase::TrashRow> NotesDatabase::fetchTrashRows()
{
    return onGate([&] {
        QList<TrashRow> rows;
        // The row reader's columns, then the deletion time.
        QString sql = NotesDatabaseQueries::selectNotes();
        sql.replace(QStringLiteral("\nFROM notes n"), QStringLiteral(", n.deleted_at\nFROM notes n"));
        sql += QStringLiteral("\nWHERE n.deleted_at IS NOT NULL AND n.deleted_at >= ?\nORDER BY n.deleted_at DESC");
        const QByteArray text = sql.toUtf8();
        m_db.query(text.constData(), {trashCutOffText()}, [&](const SQLiteRow &row) {
            rows.append({noteFrom(row), row.text(10)});
        });
        return rows;
    });
}

// Exports.

NotesSyncPayload NotesDatabase::exportSyncSnapshot(QList<SyncJournalEntry> *carried)
{
    // One block: the journal read and the rows it answers for are the same state.
    return onGate([&] {
        const QList<SyncJournalEntry> journal = readSyncJournal();
        NotesSyncPayload payload;
        for (const NoteFolder &folder : folders(false)) {
            payload.folders.append({folder.id, folder.parentID, folder.name, folder.icon, folder.sortOrder,
                folder.isSystem, timestampText(folder.updatedAt), std::nullopt});
        }
        for (const NoteTag &tag : tags(false)) {
            payload.tags.append(
                {tag.id, tag.slug, tag.displayName, tag.anchorFolderID, timestampText(tag.updatedAt), std::nullopt});
        }
        const QList<NoteItem> live = notes(ListFilter {});
        payload.notes.reserve(live.size());
        for (const NoteItem &note : live)
            payload.notes.append(notePayload(note));
        QList<NotesSyncPayload::Reminder> reminders;
        for (const StoredReminder &stored : fetchAllReminders())
            reminders.append(reminderPayload(stored));
        // A deleted reminder travels until a push has carried it: a full snapshot that left it out
        // would let the server's copy come back.
        reminders.append(pendingReminderTombstonePayloads());
        payload.reminders = std::move(reminders);
        if (carried) {
            // The snapshot answers only for what it holds: a trashed note or a deleted folder is not
            // in it, so its entry waits for a push that carries the tombstone.
            QSet<QString> sent[4];
            for (const auto &folder : payload.folders)
                sent[0].insert(folder.id);
            for (const auto &tag : payload.tags)
                sent[1].insert(tag.id);
            for (const auto &note : payload.notes)
                sent[2].insert(note.id);
            for (const auto &reminder : *payload.reminders)
                sent[3].insert(reminder.id);
            static const QString kTypes[4]
                = {QStringLiteral("folder"), QStringLiteral("tag"), QStringLiteral("note"), QStringLiteral("reminder")};
            carried->clear();
            for (const SyncJournalEntry &entry : journal) {
                const qsizetype type = std::find(std::begin(kTypes), std::end(kTypes), entry.entityType) - kTypes;
                if (type < 4 && sent[type].contains(entry.entityID))
                    carried->append(entry);
            }
        }
        return payload;
    });
}

NotesSyncPayload NotesDatabase::exportPartialSyncSnapshot(QList<SyncJournalEntry> *carried)
{
    return onGate([&] {
        const QList<SyncJournalEntry> journal = readSyncJournal();
        if (carried)
            *carried = journal;
        NotesSyncPayload payload;
        QList<NotesSyncPayload::Reminder> reminders;
        for (const SyncJournalEntry &entry : journal) {
            if (entry.entityType == QLatin1String("folder")) {
                if (auto folder = syncFolderPayload(entry.entityID))
                    payload.folders.append(std::move(*folder));
            } else if (entry.entityType == QLatin1String("tag")) {
                if (auto tag = syncTagPayload(entry.entityID))
                    payload.tags.append(std::move(*tag));
            } else if (entry.entityType == QLatin1String("note")) {
                if (auto note = syncNotePayload(entry.entityID))
                    payload.notes.append(std::move(*note));
            } else if (entry.entityType == QLatin1String("reminder")) {
                if (auto reminder = syncReminderPayload(entry.entityID))
                    reminders.append(std::move(*reminder));
            }
        }
        std::stable_sort(payload.folders.begin(), payload.folders.end(),
            [](const auto &a, const auto &b) { return a.sort_order < b.sort_order; });
        std::stable_sort(
            payload.tags.begin(), payload.tags.end(), [](const auto &a, const auto &b) { return a.slug < b.slug; });
        std::stable_sort(payload.notes.begin(), payload.notes.end(),
            [](const auto &a, const auto &b) { return a.updated_at > b.updated_at; });
        payload.reminders = std::move(reminders);
        return payload;
    });
}

// The asynchronous forms hand back the gate's own task, as the other wrappers do: a coroutine frame
// of their own would hold one more copy of a payload of 100,000 notes. A caller already on the gate
// uses the synchronous forms.
QCoro::Task<NotesSyncPayload> NotesDatabase::exportSyncSnapshotAsync()
{
    return MurmelaSQLiteGate::awaitSync([this] { return exportSyncSnapshot(); });
}

QCoro::Task<NotesDatabase::SyncPush> NotesDatabase::exportSyncPushAsync(bool partial)
{
    return MurmelaSQLiteGate::awaitSync([this, partial] {
        SyncPush push;
        push.payload = partial ? exportPartialSyncSnapshot(&push.carried) : exportSyncSnapshot(&push.carried);
        return push;
    });
}

// Row writers shared with the delta.

bool NotesDatabase::writeSyncNote(
    const NotesSyncPayload::Note &note, const std::optional<QString> &deletedAt, bool replaceLinks)
{
    return onGate([&] {
        // A row that already holds the record is left alone, and a full-text row whose text stays
        // the same is kept: a whole set taken in again then writes only what changed.
        bool wasLive = false;
        bool sameText = false;
        bool sameRow = false;
        const QList<SQLiteBind> binds = noteBinds(note, deletedAt);
        m_db.query("SELECT deleted_at IS NULL, title = ? AND body = ?,\n"
                   "    folder_id = ? AND pinned = ? AND created_at = ? AND updated_at = ? AND checklist_json = ?\n"
                   "    AND blocks_json = ? AND deleted_at IS ?\n"
                   "FROM notes WHERE id = ?;",
            {binds[2], binds[3], binds[1], binds[4], binds[5], binds[6], binds[7], binds[8], binds[9], note.id},
            [&](const SQLiteRow &row) {
                wasLive = row.int64(0) != 0;
                sameText = row.int64(1) != 0;
                sameRow = sameText && row.int64(2) != 0;
            });
        if (!sameRow) {
            // The body a synced copy replaces stays within reach, in the note's history.
            if (wasLive && !sameText && m_hooks.recordReplacedRevision) {
                if (const std::optional<NoteItem> stored = this->note(note.id))
                    m_hooks.recordReplacedRevision(*this, *stored);
            }
            // The row's rowid keys its full-text row: the index row is written from the values at
            // hand, with no read of the note back.
            const std::optional<QString> rowid = m_db.queryText(kUpsertNote, binds);
            if (!rowid)
                return false;
            if (!m_ftsReady) {
                // Indexed by the open's maintenance.
                m_ftsUnindexed.insert(note.id);
            } else if (m_ftsBatch) {
                if (!(wasLive && sameText && !deletedAt))
                    batchFullText(rowid->toLongLong(), wasLive);
            } else if (!(wasLive && sameText && !deletedAt)) {
                if (deletedAt ? (wasLive && !m_db.run("DELETE FROM notes_fts WHERE rowid = ?;", {rowid->toLongLong()}))
                              : !m_db.run("INSERT OR REPLACE INTO notes_fts(rowid, note_id, title, body) VALUES (?, ?, "
                                          "?, ?);",
                                  {rowid->toLongLong(), note.id, note.title, note.body}))
                    return false;
            }
            // The wiki references follow the text as the full-text row does.
            if (m_hooks.reindexWikiLinks && !(wasLive && sameText && !deletedAt)) {
                if (deletedAt)
                    m_db.run("DELETE FROM note_wiki_refs WHERE source_note_id = ?;", {note.id});
                else
                    indexWikiLinksOnGate(note.id, note.body);
            }
        }
        if (replaceLinks && !m_db.run("DELETE FROM note_tag_links WHERE note_id = ?;", {note.id}))
            return false;
        // A note in the trash has no tag links.
        return deletedAt || writeTagLinks(note.id, note.tag_ids, false);
    });
}

bool NotesDatabase::insertReminderFromSync(const NotesSyncPayload::Reminder &reminder)
{
    return onGate([&] {
        return m_db.run("INSERT OR REPLACE INTO note_reminders (\n"
                        "    id, note_id, item_id, remind_text, remind_at, completed_at,\n"
                        "    recurrence_kind, recurrence_cron, channels_json,\n"
                        "    location_lat, location_lng, location_radius_m, location_label,\n"
                        "    timezone, source, system_external_id, system_provider\n"
                        ")\n"
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
            {reminder.id, reminder.note_id, bindOrNull(reminder.item_id), reminder.remind_text, reminder.remind_at,
                bindOrNull(reminder.completed_at), reminder.recurrence_kind.value_or(QStringLiteral("once")),
                bindOrNull(reminder.recurrence_cron), channelsText(reminder.channels),
                bindOrNull(reminder.location_lat), bindOrNull(reminder.location_lng),
                bindOrNull(reminder.location_radius_m), bindOrNull(reminder.location_label),
                reminder.timezone.value_or(QStringLiteral("UTC")), reminder.source.value_or(QStringLiteral("sync")),
                bindOrNull(reminder.system_external_id), bindOrNull(reminder.system_provider)});
    });
}

bool NotesDatabase::restoreRemindersFromPayload(const QList<NotesSyncPayload::Reminder> &payload,
    const QList<StoredReminder> &fallback, const QSet<QString> &deletedHere)
{
    QList<NotesSyncPayload::Reminder> source;
    if (!payload.isEmpty()) {
        source = payload;
    } else {
        for (const StoredReminder &stored : fallback)
            source.append(reminderPayload(stored));
    }
    if (!m_db.run("DELETE FROM note_reminders;"))
        return false;
    QSet<QString> liveNotes;
    m_db.query("SELECT id FROM notes WHERE deleted_at IS NULL;", {},
        [&](const SQLiteRow &row) { liveNotes.insert(row.text(0)); });
    for (const NotesSyncPayload::Reminder &reminder : source) {
        // The server's tombstones and the deletions made here that it has not heard of yet.
        if (deletion(reminder.deleted_at) || deletedHere.contains(reminder.id) || !liveNotes.contains(reminder.note_id))
            continue;
        if (!insertReminderFromSync(reminder))
            return false;
    }
    return true;
}

// Import.

bool NotesDatabase::importOnGate(const NotesSyncPayload &payload, QList<NotesSyncPayload::Note> *keptIncoming)
{
    // The first copy of a repeated id or slug wins; every statement left can then fail only for a
    // reason that must undo the whole import.
    QList<const NotesSyncPayload::Note *> incoming;
    QSet<QString> incomingIDs;
    for (const NotesSyncPayload::Note &note : payload.notes) {
        if (!incomingIDs.contains(note.id)) {
            incomingIDs.insert(note.id);
            incoming.append(&note);
        }
    }
    // Each incoming note meets the stored one by the sync rule, decided before anything changes.
    // Only a journalled note and an incoming deletion need the stored row to decide.
    const QSet<QString> dirtyNotes = journalledIDs(QStringLiteral("note"));
    QList<SyncNoteLanding> landings;
    landings.reserve(incoming.size());
    // The stored notes that stay, with the tag links the clear below takes from them.
    QHash<QString, QStringList> staying;
    for (const NotesSyncPayload::Note *note : incoming) {
        const bool journalled = dirtyNotes.contains(note->id);
        const std::optional<StoredSyncTimes> stored
            = journalled || deletion(note->deleted_at) ? storedSyncTimes("notes", note->id) : std::nullopt;
        const SyncNoteLanding landing = syncNoteLanding(*note, stored, journalled);
        landings.append(landing);
        if (landing == SyncNoteLanding::write)
            continue;
        staying.insert(note->id, tagIDs(note->id));
        // A snapshot carries every note, changed there or not: only a copy later than the edit
        // made here can be an edit of its own.
        if (landing == SyncNoteLanding::keepStored && journalled && keptIncoming
            && syncInstant(note->updated_at) > syncInstant(stored->updatedAt) && syncNotePayload(note->id) != *note)
            keptIncoming->append(*note);
    }
    const QList<NotesSyncPayload::Folder> folders = chosenSyncRows(
        payload.folders, storedSyncRows<NotesSyncPayload::Folder>(*this), journalledIDs(QStringLiteral("folder")));
    const QList<NotesSyncPayload::Tag> tags = chosenSyncRows(
        payload.tags, storedSyncRows<NotesSyncPayload::Tag>(*this), journalledIDs(QStringLiteral("tag")));

    const QList<TrashRow> trash = fetchTrashRows();
    // The live notes the payload lacks, with their tag links: ids alone are read for the rest.
    QList<std::pair<QString, QStringList>> localOnly;
    m_db.query("SELECT id FROM notes WHERE deleted_at IS NULL;", {}, [&](const SQLiteRow &row) {
        QString id = row.text(0);
        if (!incomingIDs.contains(id))
            localOnly.append({std::move(id), {}});
    });
    for (auto &[id, tags] : localOnly)
        tags = tagIDs(id);
    const QList<StoredReminder> savedReminders = fetchAllReminders();
    const QSet<QString> deletedHere = pendingReminderTombstones();

    return m_db.transaction([&] {
        return withFullTextBatch([&] {
            if (!m_db.exec("DELETE FROM note_tag_links;") || !m_db.exec("DELETE FROM note_tags;")
                || !m_db.exec("DELETE FROM note_folders WHERE is_system = 0;"))
                return false;
            seedSystemFolders();

            for (const NotesSyncPayload::Folder &folder : folders) {
                if (!m_db.run(kInsertFolder,
                        {folder.id, bindOrNull(folder.parent_id), folder.name, folder.icon, folder.sort_order,
                            qint64(folder.is_system ? 1 : 0), folder.updated_at,
                            bindOrNull(folder.is_system ? std::nullopt : deletion(folder.deleted_at))}))
                    return false;
            }
            QHash<QString, QString> slugOwners;
            for (const NotesSyncPayload::Tag &tag : tags) {
                const auto owner = slugOwners.constFind(tag.slug);
                if (owner != slugOwners.cend() && *owner != tag.id)
                    continue;
                slugOwners.insert(tag.slug, tag.id);
                if (!m_db.run(kInsertTag,
                        {tag.id, tag.slug, tag.display_name, bindOrNull(tag.anchor_folder_id), tag.updated_at,
                            bindOrNull(deletion(tag.deleted_at))}))
                    return false;
            }

            int written = 0;
            for (qsizetype i = 0; i < incoming.size(); ++i) {
                const NotesSyncPayload::Note &note = *incoming.at(i);
                if (landings.at(i) != SyncNoteLanding::keepStored && !landSyncNote(note, landings.at(i), false))
                    return false;
                const auto stays = staying.constFind(note.id);
                if (stays != staying.cend() && !writeTagLinks(note.id, *stays, false))
                    return false;
                ++written;
                if (m_afterImportedNote && !m_afterImportedNote(written))
                    return false;
            }

            // The local trash of the last 30 days stays; a note the payload carries takes its version.
            for (const TrashRow &row : trash) {
                if (!incomingIDs.contains(row.note.id) && !writeTagLinks(row.note.id, row.note.tagIDs, false))
                    return false;
            }
            // Live notes the server does not know go to the trash, not away.
            const QString importTime = nowText();
            for (const auto &[id, tags] : localOnly) {
                if (!removeNoteFTS(id) || !m_db.run("UPDATE notes SET deleted_at = ? WHERE id = ?;", {importTime, id})
                    || !writeTagLinks(id, tags, false))
                    return false;
            }

            if (!restoreRemindersFromPayload(
                    payload.reminders.value_or(QList<NotesSyncPayload::Reminder> {}), savedReminders, deletedHere))
                return false;
            purgeExpiredDeletedNotes();
            return true;
        });
    });
}

bool NotesDatabase::importSyncSnapshot(const NotesSyncPayload &payload, QList<NotesSyncPayload::Note> *keptIncoming)
{
    return onGate([&] {
        // Before the open's maintenance the index rows would wait for it in memory only, and a
        // quit before it would leave a whole rebuild to the next open: the import writes them.
        if (!m_ftsReady)
            maintainOnGate();
        const QSet<QString> openReminders = openReminderIDs();
        const bool imported = importOnGate(payload, keptIncoming);
        if (imported) {
            removePendingOfClosed(openReminders);
            resumeFullTextBuild();
        }
        return imported;
    });
}

QCoro::Task<bool> NotesDatabase::importSyncSnapshotAsync(NotesSyncPayload payload)
{
    return MurmelaSQLiteGate::awaitSync([this, payload = std::move(payload)] { return importSyncSnapshot(payload); });
}

} // namespace murmela
