#pragma once

#include <QString>

#include "notes/database/NotesDatabase.h"
#include "notes/records/ReminderDraft.h"

namespace murmela {

// The one way a new note reminder comes into being: it is stored, and only once its row is
// stored is its delivery armed (the due-time delivery, the immediate self message, the place),
// and it is mirrored to the account service when the service has work to do for it (e-mail,
// repetition). Main thread; returns before the delivery is arranged.
namespace ReminderService {

// The identifier of the immediate self message is this prefix followed by the reminder id.
inline constexpr const char *kSelfMessagePrefix = "murmela-reminder-self-";

// False when the reminder could not be stored; nothing is armed then.
bool schedule(const QString &noteID, const QString &reminderID, const ReminderDraft &draft);
// The same in its two halves, for a caller that writes on the database's queue: the row alone
// (any thread; false when not stored), then, once stored, the delivery (main thread).
bool store(NotesDatabase &database, const QString &noteID, const QString &reminderID, const ReminderDraft &draft);
void arm(const QString &noteID, const QString &reminderID, const ReminderDraft &draft);

// What the notes database calls when a reminder is completed or deleted: its pending notification
// goes and its place is no longer watched.
NotesDatabase::PendingReminderRemover pendingReminderRemover();

// At launch, once the database is open and the environment installed: the pending notifications
// of reminders no longer open are dropped, the rest are armed again (those whose time passed while
// Murmela was not running go out at once, marked late), and the open reminders with a place are
// watched again.
void restoreAtLaunch();

} // namespace ReminderService

} // namespace murmela
