#pragma once

#include <memory>
#include <mutex>

#include <QList>

#include "base/Error.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderLocationMonitor.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/reminders/ReminderSchedulingService.h"
#include "notes/reminders/ReminderService.h"
#include "platform/LocationSource.h"
#include "platform/NotificationScheduler.h"
#include "platform/SystemCalendar.h"
#include "platform/UserNotificationCenter.h"
#include "support/FakeClock.h"

#include "NotesTestSupport.h"

namespace murmela::test {

// What reached the desktop.
class RecordingNotificationCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override
    {
        std::lock_guard lock(mutex);
        shown.append(request);
    }
    QList<UserNotificationRequest> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(shown, {});
    }

    std::mutex mutex;
    QList<UserNotificationRequest> shown;
};

// A system store that takes items or refuses them, as the test says.
class FakeSystemCalendar final : public SystemCalendar
{
public:
    QCoro::Task<std::optional<QString>> createReminder(SystemReminderItem item) override
    {
        reminders.append(item);
        std::optional<QString> id;
        if (!refuses)
            id = QStringLiteral("task-1");
        co_return id;
    }
    QCoro::Task<std::optional<QString>> createEvent(SystemCalendarEvent event) override
    {
        events.append(event);
        std::optional<QString> id;
        if (!refuses)
            id = QStringLiteral("event-1");
        co_return id;
    }

    QCoro::Task<bool> hasEventAccess() override { co_return !refuses; }
    QCoro::Task<QList<SystemCalendarInfo>> writableCalendars() override
    {
        // A copy: g++ 12 may move from a member named in a co_return.
        QList<SystemCalendarInfo> copy = calendars;
        co_return copy;
    }
    // Saved under "saved-" and a count, as the store keeps it; `savedTitle` stands for the store's
    // own title when set.
    QCoro::Task<SavedCalendarEvent> saveEvent(SystemCalendarEvent event, std::optional<QString> calendarID) override
    {
        if (saveError)
            throw *saveError;
        saved.append({event, calendarID});
        SavedCalendarEvent stored;
        if (givesIdentifiers)
            stored.identifier = QStringLiteral("saved-") + QString::number(saved.size());
        stored.title = savedTitle.value_or(event.title);
        stored.start = event.start;
        stored.end = event.end;
        co_return stored;
    }

    bool refuses = false;
    QList<SystemReminderItem> reminders;
    QList<SystemCalendarEvent> events;
    QList<SystemCalendarInfo> calendars;
    std::optional<Error> saveError;
    bool givesIdentifiers = true;
    std::optional<QString> savedTitle;
    QList<std::pair<SystemCalendarEvent, std::optional<QString>>> saved;
};

// Positions the test gives.
class FakeLocationSource final : public LocationSource
{
public:
    void start() override { running = true; }
    void stop() override { running = false; }
    void moveTo(double latitude, double longitude)
    {
        if (running)
            Q_EMIT positionChanged(GeoPosition {latitude, longitude, 10});
    }

    bool running = false;
};

// The notes database, a fake clock, the scheduler with the reminder gate at delivery, a system
// store and a place source, installed as the application installs them.
struct ReminderRig : NotesFixture
{
    explicit ReminderRig(const QDateTime &start)
        : clock(start)
    {
        MurmelaNotifier::setCenter(center);
        launch();
    }
    ~ReminderRig()
    {
        ReminderEnvironment::install({});
        MurmelaNotifier::setCenter(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
    }

    // A new run of the application on the same files, at the clock's time.
    void launch()
    {
        monitor.reset();
        scheduler.reset();
        scheduler = std::make_unique<NotificationScheduler>(clock,
            home.path() + QStringLiteral("/pending-notifications.json"), &ReminderNotificationGate::deliverScheduled);
        monitor = std::make_unique<ReminderLocationMonitor>(places);
        ReminderEnvironment environment;
        environment.clock = &clock;
        environment.scheduler = scheduler.get();
        environment.calendar = &calendar;
        environment.locations = monitor.get();
        environment.database = db.get();
        environment.apiBaseURL = [this] { return apiBaseURL; };
        environment.validAccessToken = [this](QString) { return tokenFor(token); };
        ReminderEnvironment::install(std::move(environment));
        db->setPendingReminderRemover(ReminderService::pendingReminderRemover());
    }

    // A plain coroutine, not a lambda one: its state holds a copy, whatever happens to the lambda.
    static QCoro::Task<QString> tokenFor(QString token)
    {
        if (token.isEmpty())
            throw std::runtime_error("signed out");
        co_return token;
    }

    FakeClock clock;
    std::shared_ptr<RecordingNotificationCenter> center = std::make_shared<RecordingNotificationCenter>();
    FakeSystemCalendar calendar;
    FakeLocationSource places;
    std::unique_ptr<NotificationScheduler> scheduler;
    std::unique_ptr<ReminderLocationMonitor> monitor;
    QString apiBaseURL;
    QString token;
};

} // namespace murmela::test
