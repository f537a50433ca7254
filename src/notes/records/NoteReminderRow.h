#pragma once

#include <optional>

#include <QString>

namespace murmela {

// One reminder of a note as the note editor lists it.
struct NoteReminderRow
{
    QString id;
    QString noteID;
    QString text;
    // The due time as the scheduler gave it (ISO 8601 text).
    QString remindAt;
    // Absent while the reminder is open.
    std::optional<QString> completedAt;

    bool operator==(const NoteReminderRow &) const = default;
};

} // namespace murmela
