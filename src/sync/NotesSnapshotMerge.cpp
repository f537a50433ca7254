// The merge of the local and the service's notes snapshots, and the rows of a push.
#include <algorithm>

#include <QHash>
#include <QJsonArray>

#include "notes/database/NotesDatabase.h"
#include "sync/NotesSync.h"

namespace murmela::SyncService::Notes {

namespace {

// The rows by id, first seen first, a later row of an id taking the place of the earlier.
template <typename Row> struct RowMap
{
    // The hash has no order of its own, so this list gives the rows theirs. Both hold the same
    // ids, each once.
    QList<QString> order;
    QHash<QString, Row> rows;

    void put(const Row &row)
    {
        // A replaced row keeps its place: putting a, b and then a newer a gives the newer a, then
        // b.
        if (!rows.contains(row.id))
            order.append(row.id);
        rows.insert(row.id, row);
    }
    QList<Row> values() const
    {
        QList<Row> list;
        list.reserve(order.size());
        for (const QString &id : order)
            list.append(rows.value(id));
        return list;
    }
};

// Per id the record the notes database's sync rule keeps; `keptIncoming` receives the incoming
// records left to a journalled local one that differs.
template <typename Row>
QList<Row> mergeRows(
    const QList<Row> &local, const QList<Row> &remote, const QSet<QString> &journalled, QList<Row> *keptIncoming)
{
    // The local rows go in first, so every incoming row meets the local one of its id, and rows
    // known only to the service follow at the end.
    RowMap<Row> map;
    for (const Row &row : local)
        map.put(row);
    for (const Row &row : remote) {
        const auto held = map.rows.constFind(row.id);
        // An id unknown here is taken as it comes, with no comparison of times.
        if (held == map.rows.cend()) {
            map.put(row);
            continue;
        }
        // True when the local row still waits in the journal to be sent; the sync rule is told, so
        // that it can treat such an edit differently from a settled row.
        const bool unsent = journalled.contains(row.id);
        // Where the rule keeps a journalled row edited at 100, a differing copy from 200 goes to
        // keptIncoming, while one from 90 is left out. The iterator is not used after put(), which
        // may change the hash.
        if (NotesDatabase::incomingSyncRecordWins(held->updated_at, row.updated_at, unsent, true))
            map.put(row);
        // A snapshot carries every row, changed there or not: only a copy later than the edit made
        // here can be an edit of its own.
        else if (unsent && keptIncoming && instant(row.updated_at) > instant(held->updated_at) && *held != row)
            keptIncoming->append(row);
    }
    return map.values();
}

// Every kind of record carries its deletion: a folder, tag or reminder deleted here would
// otherwise never be deleted on the service.
void putDeletion(QJsonObject &object, const std::optional<QString> &deletedAt)
{
    // An empty text counts as not deleted, and the key is then left out.
    if (deletedAt && !deletedAt->isEmpty())
        object.insert(QStringLiteral("deleted_at"), *deletedAt);
}

QJsonArray texts(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

qint64 instant(const QString &text)
{
    // The database's own conversion is used, so the merge reads a time as the store does.
    return NotesDatabase::syncInstant(text);
}

// An incoming note takes the place of the existing one of its id without a look at their times, so
// the order of the two arguments decides. The result is sorted newest first.
QList<NotesSyncPayload::Note> mergeNoteRows(
    const QList<NotesSyncPayload::Note> &existing, const QList<NotesSyncPayload::Note> &incoming)
{
    RowMap<NotesSyncPayload::Note> map;
    for (const NotesSyncPayload::Note &note : existing)
        map.put(note);
    for (const NotesSyncPayload::Note &note : incoming)
        map.put(note);
    QList<NotesSyncPayload::Note> merged = map.values();
    // The times are compared as text, which orders them rightly as long as they share one format.
    // Notes with equal times keep the order in which they were first seen.
    std::stable_sort(merged.begin(), merged.end(),
        [](const NotesSyncPayload::Note &a, const NotesSyncPayload::Note &b) { return a.updated_at > b.updated_at; });
    return merged;
}

// The remote copy of a reminder replaces the local one whatever their contents, since nothing here
// weighs one against the other. The result is sorted by the text of remind_at, lowest first.
QList<NotesSyncPayload::Reminder> mergeReminders(
    const QList<NotesSyncPayload::Reminder> &local, const QList<NotesSyncPayload::Reminder> &remote)
{
    RowMap<NotesSyncPayload::Reminder> map;
    for (const NotesSyncPayload::Reminder &reminder : local)
        map.put(reminder);
    for (const NotesSyncPayload::Reminder &reminder : remote)
        map.put(reminder);
    QList<NotesSyncPayload::Reminder> merged = map.values();
    std::stable_sort(
        merged.begin(), merged.end(), [](const auto &a, const auto &b) { return a.remind_at < b.remind_at; });
    return merged;
}

// Folders, tags and notes go through the sync rule with the ids that wait in the journal;
// reminders do not and take the remote copy. Each list gets its own order afterwards.
NotesSyncPayload mergeNotesSnapshots(const NotesSyncPayload &local, const NotesSyncPayload &remote,
    const Journalled &journalled, QList<NotesSyncPayload::Note> *keptIncoming)
{
    NotesSyncPayload merged;
    // No list is passed for folders and tags: an incoming copy that loses to a journalled one is
    // not reported as a conflict.
    merged.folders = mergeRows<NotesSyncPayload::Folder>(local.folders, remote.folders, journalled.folders, nullptr);
    std::stable_sort(merged.folders.begin(), merged.folders.end(),
        [](const auto &a, const auto &b) { return a.sort_order < b.sort_order; });
    merged.tags = mergeRows<NotesSyncPayload::Tag>(local.tags, remote.tags, journalled.tags, nullptr);
    std::stable_sort(
        merged.tags.begin(), merged.tags.end(), [](const auto &a, const auto &b) { return a.slug < b.slug; });
    merged.notes = mergeRows(local.notes, remote.notes, journalled.notes, keptIncoming);
    // The instants are worked out once per note before the sort, so that the comparisons only look
    // them up instead of reading the text again.
    QHash<QString, qint64> at;
    for (const NotesSyncPayload::Note &note : merged.notes)
        at.insert(note.id, instant(note.updated_at));
    std::stable_sort(merged.notes.begin(), merged.notes.end(),
        [&at](const auto &a, const auto &b) { return at.value(a.id) > at.value(b.id); });
    // A side without a reminders list counts as an empty one, and the merged snapshot always has a
    // list.
    merged.reminders = mergeReminders(local.reminders.value_or(QList<NotesSyncPayload::Reminder> {}),
        remote.reminders.value_or(QList<NotesSyncPayload::Reminder> {}));
    return merged;
}

QJsonObject folderDict(const NotesSyncPayload::Folder &folder)
{
    QJsonObject object {{QStringLiteral("id"), folder.id}, {QStringLiteral("name"), folder.name},
        {QStringLiteral("icon"), folder.icon}, {QStringLiteral("sort_order"), folder.sort_order},
        {QStringLiteral("is_system"), folder.is_system}, {QStringLiteral("updated_at"), folder.updated_at}};
    // A folder without a parent goes out without the key, not with a null.
    if (folder.parent_id)
        object.insert(QStringLiteral("parent_id"), *folder.parent_id);
    putDeletion(object, folder.deleted_at);
    return object;
}

QJsonObject tagDict(const NotesSyncPayload::Tag &tag)
{
    QJsonObject object {{QStringLiteral("id"), tag.id}, {QStringLiteral("slug"), tag.slug},
        {QStringLiteral("display_name"), tag.display_name}, {QStringLiteral("updated_at"), tag.updated_at}};
    if (tag.anchor_folder_id)
        object.insert(QStringLiteral("anchor_folder_id"), *tag.anchor_folder_id);
    putDeletion(object, tag.deleted_at);
    return object;
}

QJsonObject noteDict(const NotesSyncPayload::Note &note)
{
    // Missing blocks are sent as the text "[]", so the key is present for every note.
    QJsonObject object {{QStringLiteral("id"), note.id}, {QStringLiteral("folder_id"), note.folder_id},
        {QStringLiteral("title"), note.title}, {QStringLiteral("body"), note.body},
        {QStringLiteral("checklist_json"), note.checklist_json},
        {QStringLiteral("blocks_json"), note.blocks_json.value_or(QStringLiteral("[]"))},
        {QStringLiteral("pinned"), note.pinned}, {QStringLiteral("created_at"), note.created_at},
        {QStringLiteral("updated_at"), note.updated_at}, {QStringLiteral("tag_ids"), texts(note.tag_ids)}};
    putDeletion(object, note.deleted_at);
    return object;
}

QJsonObject reminderDict(const NotesSyncPayload::Reminder &reminder)
{
    QJsonObject object {{QStringLiteral("id"), reminder.id}, {QStringLiteral("note_id"), reminder.note_id},
        {QStringLiteral("remind_text"), reminder.remind_text}, {QStringLiteral("remind_at"), reminder.remind_at}};
    // Writes an optional text only when it is set. Unlike the deletion time, a text that is set
    // but empty is still sent.
    const auto text = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    text("item_id", reminder.item_id);
    text("completed_at", reminder.completed_at);
    text("recurrence_kind", reminder.recurrence_kind);
    text("recurrence_cron", reminder.recurrence_cron);
    if (reminder.channels)
        object.insert(QStringLiteral("channels"), texts(*reminder.channels));
    // The test is whether a value is set, not whether it differs from zero, so a latitude of 0 is
    // sent.
    if (reminder.location_lat)
        object.insert(QStringLiteral("location_lat"), *reminder.location_lat);
    if (reminder.location_lng)
        object.insert(QStringLiteral("location_lng"), *reminder.location_lng);
    if (reminder.location_radius_m)
        object.insert(QStringLiteral("location_radius_m"), *reminder.location_radius_m);
    text("location_label", reminder.location_label);
    text("timezone", reminder.timezone);
    text("source", reminder.source);
    text("system_external_id", reminder.system_external_id);
    text("system_provider", reminder.system_provider);
    putDeletion(object, reminder.deleted_at);
    return object;
}

} // namespace murmela::SyncService::Notes
