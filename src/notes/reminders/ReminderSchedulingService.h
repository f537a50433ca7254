#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "platform/UserNotificationCenter.h"

namespace murmela {

// Which outside item, if any, now stands for a scheduled reminder, and who delivers it.
struct ReminderScheduleResult
{
    // Begins "eventkit:" or "eventkit-cal:".
    std::optional<QString> externalID;
    // "apple_reminders", "apple_calendar" or "murmela_push".
    std::optional<QString> provider;

    bool operator==(const ReminderScheduleResult &) const = default;
};

// Every notification of the reminder features: an optional notification of the notes category,
// tested (the notes switch, quiet hours, pressure) at the moment it is shown, also for one that
// was scheduled earlier. A dropped notification is not retried.
namespace ReminderNotificationGate {

// Shows `request` now when the gate lets it through; true when it was handed to the desktop.
bool post(const UserNotificationRequest &request);
// What the scheduler calls at a reminder's time: the title is looked up now, and a reminder that
// comes late (Murmela was not running at its time) says so in its title.
void deliverScheduled(const UserNotificationRequest &request, bool late);

} // namespace ReminderNotificationGate

// Arranges the due-time delivery of one stored reminder by the delivery target. Main thread.
namespace ReminderSchedulingService {

inline constexpr const char *kProviderReminders = "apple_reminders";
inline constexpr const char *kProviderCalendar = "apple_calendar";
inline constexpr const char *kProviderPush = "murmela_push";

// A past or unreadable `iso` does nothing. A system target whose store does not take the
// reminder falls back to the local notification, so that it reaches the user all the same.
QCoro::Task<ReminderScheduleResult> schedule(QString noteID, QString reminderID, QString text, QString iso);

// Arms the local notification of a reminder ("murmela-note-" and its id) for the minute of
// `date`, replacing a pending one of the same reminder; an empty `noteID` leaves the note out of
// its user info. False when there is no scheduler.
bool scheduleNotification(const QString &noteID, const QString &reminderID, const QString &text, const QDateTime &date);
// The same for a notification of the caller's own `identifier`, which no note's reminder row
// stands behind: it is kept across restarts and shown at its time.
bool scheduleNotificationAs(
    const QString &identifier, const QString &noteID, const QString &text, const QDateTime &date);

} // namespace ReminderSchedulingService

} // namespace murmela
