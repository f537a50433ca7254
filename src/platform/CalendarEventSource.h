#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// One occurrence of an event of the desktop's calendar, as the store gives it.
struct CalendarEvent
{
    // The store's identifier of the event; empty when it gave none. Every occurrence of a repeating
    // event shares it.
    QString identifier;
    // None when the event has no title at all; an empty title stays empty.
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    // The event's notes field; none when it has none.
    std::optional<QString> notes;
    QString calendarTitle;
    bool allDay = false;
    // STATUS:CANCELLED.
    bool cancelled = false;
    // TRANSP:TRANSPARENT: the time shows as free.
    bool free = false;

    bool operator==(const CalendarEvent &) const = default;
};

// Reads the events of the desktop's calendars. Callable from the main thread; the work runs off it.
class CalendarEventSource
{
public:
    enum class Access { granted, refused };

    virtual ~CalendarEventSource();

    // Asks for read access: granted when the store answers, refused when it does not. Throws an Error
    // when the request itself failed.
    virtual QCoro::Task<Access> requestAccess() = 0;
    // Every occurrence of every calendar's events overlapping [start, end), all-day events included,
    // in the store's order; empty when the store does not answer.
    virtual QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end) = 0;
};

// Where there is no calendar store: access is refused.
class NoCalendarEventSource final : public CalendarEventSource
{
public:
    QCoro::Task<Access> requestAccess() override;
    QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end) override;
};

} // namespace murmela
