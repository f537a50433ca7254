#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class CalendarEventSource;

// When the user is busy in the coming hours, without titles: the desktop calendar's events
// reduced to sorted, non-overlapping intervals.
class SelfCalendarService final
{
public:
    struct BusySlot
    {
        // The first event's own start and end (before clamping) in seconds since 1970, joined
        // by "-": "1700000000.0-1700003600.0".
        QString id;
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;

        bool operator==(const BusySlot &) const = default;
    };

    // `source` not owned.
    explicit SelfCalendarService(CalendarEventSource &source);

    // True when the store grants reading; false when refused or the request fails.
    QCoro::Task<bool> requestAccess();
    // The busy intervals of [now, now + nextHours): cancelled and free events left out, each event
    // clamped to the window, touching or overlapping ones merged. Empty without access, and
    // for 0 hours or fewer (then access is not asked).
    QCoro::Task<QList<BusySlot>> busySlots(int nextHours, QDateTime now);

    // Seconds since 1970 in the shortest form that reads back the same, always with a fraction.
    static QString secondsText(const QDateTime &time);

private:
    CalendarEventSource &m_source;
};

} // namespace murmela
