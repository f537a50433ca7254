#pragma once

#include <QByteArray>

#include "platform/SystemCalendar.h"

namespace murmela {

// The system reminders list and calendar of Evolution Data Server (the store GNOME's calendar and
// tasks applications share), through libecal on the session bus: a task in the default task list,
// an event in the default calendar. Each creation asks the store afresh; where it does not answer,
// none. The blocking library calls run on Qt's thread pool.
class EdsSystemCalendar final : public SystemCalendar
{
public:
    QCoro::Task<std::optional<QString>> createReminder(SystemReminderItem item) override;
    QCoro::Task<std::optional<QString>> createEvent(SystemCalendarEvent event) override;
    QCoro::Task<bool> hasEventAccess() override;
    // Every enabled calendar whose backend is not read-only; each is asked afresh.
    QCoro::Task<QList<SystemCalendarInfo>> writableCalendars() override;
    QCoro::Task<SavedCalendarEvent> saveEvent(SystemCalendarEvent event, std::optional<QString> calendarID) override;

    // The iCalendar components that the creations hand to the store, with `uid`; the saved event's
    // has no alarm.
    static QByteArray todoComponent(const SystemReminderItem &item, const QString &uid);
    static QByteArray eventComponent(const SystemCalendarEvent &event, const QString &uid);
    static QByteArray plainEventComponent(const SystemCalendarEvent &event, const QString &uid);
};

} // namespace murmela
