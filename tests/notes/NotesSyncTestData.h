/*
 * Builds a sync payload from a count and a label alone, with fixed timestamps and no clock or
 * randomness, so equal arguments give equal snapshots in every process.
 */
#pragma once

#include <QString>

#include "notes/records/NotesSyncPayload.h"

namespace murmela::test {

// A generated server snapshot: one folder, one tag on every tenth note, `count` notes titled
// "<label> <n>", ids of their own for each label so that two snapshots share none.
inline NotesSyncPayload generatedSnapshot(int count, const QString &label)
{
    const QString folderID = QStringLiteral("folder-") + label;
    const QString tagID = QStringLiteral("tag-") + label;
    NotesSyncPayload payload;
    payload.folders.append({folderID, std::nullopt, label + QStringLiteral(" folder"), QStringLiteral("folder"), 5,
        false, QStringLiteral("2026-01-02T03:04:05Z"), std::nullopt});
    payload.tags.append(
        {tagID, label + QStringLiteral("-tag"), label, std::nullopt, QStringLiteral("2026-01-02T03:04:05Z"), {}});
    payload.notes.reserve(count);
    for (int i = 0; i < count; ++i) {
        NotesSyncPayload::Note note;
        // Padded to eight digits, so ids sort as text in the order of creation: label "new" and i
        // = 42 give "new-00000042".
        note.id = QStringLiteral("%1-%2").arg(label).arg(i, 8, 10, QLatin1Char('0'));
        note.folder_id = folderID;
        note.title = QStringLiteral("%1 %2").arg(label).arg(i);
        note.body = QStringLiteral("%1 body of note %2 with a few words to index").arg(label).arg(i);
        note.checklist_json = QStringLiteral("[]");
        note.blocks_json = QStringLiteral("[]");
        note.pinned = i % 100 == 0;
        note.created_at = QStringLiteral("2026-01-01T00:00:00Z");
        // One minute per note, wrapping after a day: note 75 gets 01:15, and note 1440 gets 00:00
        // again like note 0, so larger snapshots hold equal times.
        note.updated_at = QStringLiteral("2026-01-02T%1:%2:00Z")
                              .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                              .arg(i % 60, 2, 10, QLatin1Char('0'));
        // Starts at note 0, so 25 notes leave three tagged: 0, 10 and 20.
        if (i % 10 == 0)
            note.tag_ids = {tagID};
        payload.notes.append(note);
    }
    payload.reminders = QList<NotesSyncPayload::Reminder> {};
    return payload;
}

} // namespace murmela::test
