#pragma once

#include <QString>

namespace murmela {

// Postpones one note reminder by an hour from now. Main thread.
namespace NotesReminderSnooze {

inline constexpr qint64 kSnoozeSeconds = 3600;

// Stores the new time (which also reopens a completed reminder), then arms the reminder's own
// local notification ("murmela-note-" and its id, replacing a pending one) for that minute with
// `text`, whatever the delivery target; the gate is tested when it is due. Nothing is armed when
// the store refuses the update.
void snoozeOneHour(const QString &reminderID, const QString &text);

} // namespace NotesReminderSnooze

} // namespace murmela
