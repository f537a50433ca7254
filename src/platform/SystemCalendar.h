#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// A task for the user's system reminders list.
struct SystemReminderItem
{
    QString title;
    // Plain text for the item's notes field.
    QString notes;
    // Shown to the minute, in local time without a time zone; seconds are dropped.
    QDateTime due;
    // The alarm's exact time.
    QDateTime alarmAt;
};

// An event for the user's system calendar.
struct SystemCalendarEvent
{
    QString title;
    QString notes;
    QDateTime start;
    QDateTime end;
    QDateTime alarmAt;
};

// A calendar of the store that takes new events.
struct SystemCalendarInfo
{
    QString identifier;
    QString title;

    bool operator==(const SystemCalendarInfo &) const = default;
};

// An event as the store keeps it after saving: read back from the store.
struct SavedCalendarEvent
{
    // Empty when the store gave none.
    QString identifier;
    QString title;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};

// The desktop's own calendar and reminders store. Access counts as granted when the store answers.
// Nothing throws: an unanswered, refused or failed creation gives none, and the caller keeps its
// own delivery. Callable from the main thread; the work runs off it.
class SystemCalendar
{
public:
    virtual ~SystemCalendar();

    // The identifier the store gave the new task in the default reminders list, or none.
    virtual QCoro::Task<std::optional<QString>> createReminder(SystemReminderItem item) = 0;
    // The identifier the store gave the new event in the default calendar, or none.
    virtual QCoro::Task<std::optional<QString>> createEvent(SystemCalendarEvent event) = 0;

    // Whether the store answers for events. A store without events refuses.
    virtual QCoro::Task<bool> hasEventAccess();
    // The calendars that take new events, in the store's order; empty when the store does not answer.
    virtual QCoro::Task<QList<SystemCalendarInfo>> writableCalendars();
    // Saves `event` (its alarm is not used) in the calendar `calendarID` when the store has it, else
    // in the default calendar, and reads it back. Unlike the creations above this throws: an Error
    // of the store's own domain, code and message when it refuses or fails.
    virtual QCoro::Task<SavedCalendarEvent> saveEvent(SystemCalendarEvent event, std::optional<QString> calendarID);
};

// Where there is no calendar store at all: every creation is refused.
class NoSystemCalendar final : public SystemCalendar
{
public:
    QCoro::Task<std::optional<QString>> createReminder(SystemReminderItem item) override;
    QCoro::Task<std::optional<QString>> createEvent(SystemCalendarEvent event) override;
};

} // namespace murmela
