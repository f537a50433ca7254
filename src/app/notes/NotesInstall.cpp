#include "app/notes/NotesInstall.h"

#include <memory>

#include <QCoreApplication>

#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "base/Paths.h"
#include "notes/NotesDatabaseStartup.h"
#include "notes/ReminderEnvironment.h"
#include "notes/ReminderLocationMonitor.h"
#include "notes/ReminderSchedulingService.h"
#include "notes/ReminderService.h"
#include "platform/Clock.h"
#include "platform/LocationSource.h"
#include "platform/NotificationScheduler.h"
#include "platform/SystemCalendar.h"
#include "startup/StartupMigration.h"

namespace murmela {

namespace {

// What delivers reminders, for as long as the application runs.
class ReminderDelivery final : public QObject
{
public:
    ReminderDelivery(std::shared_ptr<SystemCalendar> calendar, std::unique_ptr<LocationSource> places)
        : QObject(QCoreApplication::instance())
        , calendar(std::move(calendar))
        , places(std::move(places))
        , scheduler(clock, Paths::dataDir() + QStringLiteral("/pending-notifications.json"),
              &ReminderNotificationGate::deliverScheduled)
    {
        if (this->places)
            monitor = std::make_unique<ReminderLocationMonitor>(*this->places);
    }
    ~ReminderDelivery() override
    {
        if (NotesDatabase::hasShared())
            NotesDatabase::shared().setPendingReminderRemover({});
        ReminderEnvironment::install({});
    }

    SystemClock clock;
    std::shared_ptr<SystemCalendar> calendar;
    std::unique_ptr<LocationSource> places;
    NotificationScheduler scheduler;
    std::unique_ptr<ReminderLocationMonitor> monitor;
};

} // namespace

void installNotesStore()
{
    StartupMigration::setNotesStartup(std::make_shared<NotesDatabaseStartup>());
}

void installVoiceDestinations(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.folderIDForVoiceSlot = [](int slot) { return NotesDatabase::shared().folderIDForVoiceSlot(slot); };
    hooks.voiceDestinations = [] { return NotesDatabase::shared().voiceDestinations(); };
}

QObject *installReminderDelivery(
    AppDelegate &delegate, std::shared_ptr<SystemCalendar> calendar, std::unique_ptr<LocationSource> places)
{
    if (!NotesDatabase::hasShared())
        return nullptr;
    auto *delivery = new ReminderDelivery(std::move(calendar), std::move(places));
    ReminderEnvironment environment;
    environment.clock = &delivery->clock;
    environment.scheduler = &delivery->scheduler;
    environment.calendar = delivery->calendar.get();
    environment.locations = delivery->monitor.get();
    environment.apiBaseURL = [&delegate] { return delegate.configStore().config().apiBaseURL; };
    environment.validAccessToken
        = [&delegate](QString baseURL) { return delegate.authStore().validAccessToken(std::move(baseURL)); };
    ReminderEnvironment::install(std::move(environment));
    NotesDatabase::shared().setPendingReminderRemover(ReminderService::pendingReminderRemover());
    ReminderService::restoreAtLaunch();
    return delivery;
}

} // namespace murmela
