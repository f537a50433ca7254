/*
 * Stands in where no calendar store exists: both coroutines finish without awaiting anything,
 * giving refusal and an empty list.
 */
#include "platform/CalendarEventSource.h"

namespace murmela {

CalendarEventSource::~CalendarEventSource() = default;

QCoro::Task<CalendarEventSource::Access> NoCalendarEventSource::requestAccess()
{
    co_return Access::refused;
}

QCoro::Task<QList<CalendarEvent>> NoCalendarEventSource::events(QDateTime, QDateTime)
{
    co_return QList<CalendarEvent> {};
}

} // namespace murmela
