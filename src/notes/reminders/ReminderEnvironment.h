#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class Clock;
class NotesDatabase;
class NotificationScheduler;
class ReminderLocationCapture;
class ReminderLocationMonitor;
class SystemCalendar;

// What the reminder services reach of the running application. The application installs one at
// launch, once the notes database is open; what is missing behaves as refused (no system store,
// no scheduled notification, no places, signed out). Main thread.
struct ReminderEnvironment
{
    // The time of scheduling and of every notification test; the system's when none.
    Clock *clock = nullptr;
    NotificationScheduler *scheduler = nullptr;
    SystemCalendar *calendar = nullptr;
    ReminderLocationMonitor *locations = nullptr;
    // The current position for the reminder form; none: location is unavailable there.
    ReminderLocationCapture *placeCapture = nullptr;
    // The shared notes database when none.
    NotesDatabase *database = nullptr;
    // The configured API base address.
    std::function<QString()> apiBaseURL;
    // A valid access token for the base address; throws when signed out.
    std::function<QCoro::Task<QString>(QString baseURL)> validAccessToken;

    QDateTime now() const;
    // The database in use, or nullptr when none is open.
    NotesDatabase *notes() const;

    static const ReminderEnvironment &current();
    static void install(ReminderEnvironment environment);
};

} // namespace murmela
