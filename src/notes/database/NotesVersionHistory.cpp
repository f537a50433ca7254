#include "notes/database/NotesVersionHistory.h"

#include "base/NotificationCenter.h"
#include "foundation/UUIDv7.h"
#include "notes/records/NotesBlocksCodec.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela::NotesVersionHistory {

namespace {

constexpr const char *kRevisionColumns = "SELECT id, note_id, title, body, checklist_json, blocks_json, saved_at\n"
                                         "FROM note_revisions ";

QDateTime now(const Clock &clock)
{
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

Revision revisionFrom(const SQLiteRow &row)
{
    Revision revision;
    revision.id = row.text(0);
    revision.noteID = row.text(1);
    revision.title = row.text(2);
    revision.body = row.text(3);
    revision.checklist = NoteChecklistItem::decodeList(row.text(4)).value_or(NoteChecklist());
    revision.blocksJSON = row.isNull(5) ? QStringLiteral("[]") : row.text(5);
    revision.savedAt = NotesDatabase::parseTimestamp(row.text(6)).value_or(QDateTime::currentDateTimeUtc());
    return revision;
}

std::optional<Revision> fetchRevision(NotesDatabase &db, const QString &id)
{
    std::optional<Revision> revision;
    const QByteArray sql = QByteArray(kRevisionColumns) + "WHERE id = ? LIMIT 1;";
    db.query(sql.constData(), {id}, [&](const SQLiteRow &row) { revision = revisionFrom(row); });
    return revision;
}

// Reminder times are no content of their own: a change of them alone takes no revision.
bool checklistEquals(const NoteChecklist &a, const NoteChecklist &b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const NoteChecklistItem &x, const NoteChecklistItem &y) {
            return x.id == y.id && x.text == y.text && x.checked == y.checked;
        });
}

void take(NotesDatabase &db, const NoteItem &note, const Clock &clock, bool spaced)
{
    const QDateTime time = now(clock);
    // A newest revision younger than the spacing (or dated ahead of the clock) holds the next one
    // back whatever it holds: its content is compared only when it is old enough to matter.
    std::optional<QDateTime> newestAt;
    if (spaced) {
        db.query("SELECT saved_at FROM note_revisions WHERE note_id = ?\nORDER BY saved_at DESC LIMIT 1;", {note.id},
            [&](const SQLiteRow &row) {
                newestAt = NotesDatabase::parseTimestamp(row.text(0)).value_or(QDateTime::currentDateTimeUtc());
            });
        if (newestAt && newestAt->secsTo(time) < kMinimumSpacingSeconds)
            return;
    }
    // Whether the newest revision holds the note's content: title, body and blocks compared in
    // place (a long body is not read), the checklist decoded only when they agree.
    bool same = false;
    if (!spaced || newestAt) {
        db.query("SELECT title = ? AND body = ? AND COALESCE(blocks_json, '[]') = ?, checklist_json\n"
                 "FROM note_revisions WHERE note_id = ?\nORDER BY saved_at DESC LIMIT 1;",
            {note.title, note.body, note.blocksJSON, note.id}, [&](const SQLiteRow &row) {
                same = row.int64(0) != 0
                    && checklistEquals(
                        NoteChecklistItem::decodeList(row.text(1)).value_or(NoteChecklist()), note.checklist);
            });
    }
    if (same)
        return;
    const bool inserted
        = db.run("INSERT INTO note_revisions (id, note_id, title, body, checklist_json, blocks_json, saved_at)\n"
                 "VALUES (?, ?, ?, ?, ?, ?, ?);",
            {UUIDv7::generate(time), note.id, note.title, note.body, NoteChecklistItem::encodeList(note.checklist),
                note.blocksJSON, NotesDatabase::timestampText(time)});
    if (inserted)
        prune(db, note.id);
}

} // namespace

void record(NotesDatabase &db, const NoteItem &note, const Clock &clock)
{
    take(db, note, clock, true);
}

void recordReplaced(NotesDatabase &db, const NoteItem &note, const Clock &clock)
{
    take(db, note, clock, false);
}

QList<Revision> list(NotesDatabase &db, const QString &noteID, int limit)
{
    QList<Revision> revisions;
    const QByteArray sql = QByteArray(kRevisionColumns) + "WHERE note_id = ?\nORDER BY saved_at DESC LIMIT ?;";
    db.query(
        sql.constData(), {noteID, qint64(limit)}, [&](const SQLiteRow &row) { revisions.append(revisionFrom(row)); });
    return revisions;
}

void prune(NotesDatabase &db, const QString &noteID)
{
    QStringList older;
    db.query("SELECT id FROM note_revisions WHERE note_id = ?\nORDER BY saved_at DESC LIMIT -1 OFFSET ?;",
        {noteID, qint64(kKeptRevisions)}, [&](const SQLiteRow &row) { older.append(row.text(0)); });
    for (const QString &id : older)
        db.run("DELETE FROM note_revisions WHERE id = ?;", {id});
}

std::optional<NoteItem> restore(NotesDatabase &db, const QString &revisionID, const Clock &clock)
{
    // The gate is held from reading the revision to writing the note: nothing slips in between.
    const std::optional<NoteItem> restored = MurmelaSQLiteGate::sync([&]() -> std::optional<NoteItem> {
        const std::optional<Revision> revision = fetchRevision(db, revisionID);
        if (!revision)
            return std::nullopt;
        std::optional<NoteItem> note = db.note(revision->noteID);
        if (!note)
            return std::nullopt;
        record(db, *note, clock);
        note->title = revision->title;
        note->body = revision->body;
        note->checklist = revision->checklist;
        NotesBlocksCodec::apply(revision->blocksJSON, *note);
        if (!db.updateNote(*note))
            return std::nullopt;
        // A restored blank state goes to the trash like any emptied note; it is still what was saved.
        return db.note(note->id).value_or(*note);
    });
    // Posted on the caller's thread, once the gate is free again.
    if (restored)
        NotificationCenter::shared().post(
            QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), restored->id}});
    return restored;
}

void install(NotesDatabaseHooks &hooks, Clock clock)
{
    hooks.recordRevision = [clock](NotesDatabase &db, const NoteItem &stored) { record(db, stored, clock); };
    hooks.recordReplacedRevision
        = [clock = std::move(clock)](NotesDatabase &db, const NoteItem &stored) { recordReplaced(db, stored, clock); };
}

} // namespace murmela::NotesVersionHistory
