#pragma once

#include <optional>

#include <QDateTime>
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
};

// Where there is no calendar store at all: every creation is refused.
class NoSystemCalendar final : public SystemCalendar
{
public:
    QCoro::Task<std::optional<QString>> createReminder(SystemReminderItem item) override;
    QCoro::Task<std::optional<QString>> createEvent(SystemCalendarEvent event) override;
};

} // namespace murmela
