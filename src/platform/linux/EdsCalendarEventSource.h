#pragma once

#include "platform/CalendarEventSource.h"

namespace murmela {

// The events of Evolution Data Server's enabled calendars (GNOME's calendar store), through
// libecal on the session bus. Access counts as granted when the registry lists a calendar;
// repeating events are expanded to their occurrences by the library. The blocking calls run on
// Qt's thread pool, every call asks the store afresh.
class EdsCalendarEventSource final : public CalendarEventSource
{
public:
    QCoro::Task<Access> requestAccess() override;
    QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end) override;
};

} // namespace murmela
