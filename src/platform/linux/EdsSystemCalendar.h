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

    // The iCalendar components that the two creations hand to the store, with `uid`.
    static QByteArray todoComponent(const SystemReminderItem &item, const QString &uid);
    static QByteArray eventComponent(const SystemCalendarEvent &event, const QString &uid);
};

} // namespace murmela
