/*
 * Supplies the answers of a store without events (no access, no calendars, a refused save) as
 * defaults for subclasses, and the backend whose creations give no identifier.
 */
#include "platform/SystemCalendar.h"

#include "base/Error.h"

namespace murmela {

SystemCalendar::~SystemCalendar() = default;

QCoro::Task<bool> SystemCalendar::hasEventAccess()
{
    co_return false;
}

QCoro::Task<QList<SystemCalendarInfo>> SystemCalendar::writableCalendars()
{
    co_return QList<SystemCalendarInfo> {};
}

QCoro::Task<SavedCalendarEvent> SystemCalendar::saveEvent(SystemCalendarEvent, std::optional<QString>)
{
    throw Error(QStringLiteral("SystemCalendar"), 0, QStringLiteral("No calendar store"));
    // Never reached, but it makes the function a coroutine: the error is kept in the task and
    // thrown where the caller awaits it, not at the call.
    co_return SavedCalendarEvent {};
}

QCoro::Task<std::optional<QString>> NoSystemCalendar::createReminder(SystemReminderItem)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NoSystemCalendar::createEvent(SystemCalendarEvent)
{
    co_return std::nullopt;
}

} // namespace murmela
