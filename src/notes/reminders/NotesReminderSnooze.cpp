/*
 * Stores the new time first and arms the notification second, so that none is armed for a time the
 * database did not take.
 */
#include "notes/reminders/NotesReminderSnooze.h"

#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderSchedulingService.h"

namespace murmela {

void NotesReminderSnooze::snoozeOneHour(const QString &reminderID, const QString &text)
{
    const ReminderEnvironment &environment = ReminderEnvironment::current();
    // Counted from now, not from the reminder's old time: at 14:20 it gives 15:20.
    const QDateTime until = environment.now().addSecs(kSnoozeSeconds);
    NotesDatabase *database = environment.notes();
    if (!database || !database->snoozeReminder(reminderID, until))
        return;
    // No note id with it: the snooze knows only the reminder.
    ReminderSchedulingService::scheduleNotification(QString(), reminderID, text, until);
}

} // namespace murmela
