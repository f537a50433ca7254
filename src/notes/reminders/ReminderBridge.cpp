/*
 * Creates a reminder or an event through the environment's calendar and turns the id it answers
 * into a prefixed external id. The prefix records which of the two kinds was made.
 */
#include "notes/reminders/ReminderBridge.h"

#include "notes/reminders/ReminderEnvironment.h"
#include "platform/SystemCalendar.h"

namespace murmela::ReminderBridge {

QString noteLink(const QString &noteID)
{
    return QStringLiteral("murmela://notes/") + noteID;
}

// Arguments come by value so that the coroutine's frame owns them; references could dangle once it
// is suspended.
QCoro::Task<std::optional<QString>> createSystemReminder(QString, QString noteID, QString title, QDateTime date)
{
    SystemCalendar *calendar = ReminderEnvironment::current().calendar;
    if (!calendar)
        co_return std::nullopt;
    // Named first: g++ 12 mishandles temporaries inside a co_await expression.
    SystemReminderItem item {title, noteLink(noteID), date, date};
    auto pendingCreateReminder = calendar->createReminder(std::move(item));
    const std::optional<QString> id = co_await std::move(pendingCreateReminder);
    if (!id)
        co_return std::nullopt;
    const QString external = QLatin1String(kReminderPrefix) + *id;
    co_return external;
}

QCoro::Task<std::optional<QString>> createCalendarEvent(
    QString reminderID, QString noteID, QString title, QDateTime date)
{
    SystemCalendar *calendar = ReminderEnvironment::current().calendar;
    if (!calendar)
        co_return std::nullopt;
    // An event at 10:00 ends at 11:00.
    SystemCalendarEvent event {title, noteLink(noteID), date, date.addSecs(3600), date};
    auto pendingCreateEvent = calendar->createEvent(std::move(event));
    const std::optional<QString> id = co_await std::move(pendingCreateEvent);
    if (!id)
        co_return std::nullopt;
    // An empty id still counts as a created event, so the reminder's own id stands in to keep the
    // external id distinct.
    const QString external = QLatin1String(kEventPrefix) + (id->isEmpty() ? reminderID : *id);
    co_return external;
}

} // namespace murmela::ReminderBridge
