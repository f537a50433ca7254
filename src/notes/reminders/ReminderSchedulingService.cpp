#include "notes/reminders/ReminderSchedulingService.h"

#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifyPressureGate.h"
#include "foundation/NotifySettingsStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderBridge.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "platform/NotificationScheduler.h"

namespace murmela {

namespace {

// The next end of the quiet hours after `now`, in local time; none without quiet hours.
std::optional<QDateTime> quietHoursEnd(const QDateTime &now)
{
    const QString start = NotifySettingsStore::quietStart();
    const QString end = NotifySettingsStore::quietEnd();
    if (!NotifyPressureGate::inQuietHours(start, end, now))
        return std::nullopt;
    const int minutes = NotifyPressureGate::hhmmToMins(NotifySettingsStore::normalizeHHMM(end));
    QDateTime at = now.toLocalTime();
    at.setTime(QTime(minutes / 60, minutes % 60));
    return at > now ? at : at.addDays(1);
}

} // namespace

bool ReminderNotificationGate::post(const UserNotificationRequest &request)
{
    return MurmelaNotifier::post(MurmelaNotificationCategory::Notes, request, ReminderEnvironment::current().now());
}

void ReminderNotificationGate::deliverScheduled(const UserNotificationRequest &request, bool late)
{
    // A reminder whose row went (deleted, its note deleted for good, completed, or so synced from
    // another device) by a way that did not take its notification away is not shown; a store that
    // cannot say lets it through rather than lose it.
    const QString prefix = QLatin1String(NotesDatabase::kReminderNotificationPrefix);
    if (request.identifier.startsWith(prefix)) {
        if (NotesDatabase *database = ReminderEnvironment::current().notes()) {
            if (database->isReminderOpen(request.identifier.mid(prefix.size())) == false) {
                MurmelaLog::info(QStringLiteral("Reminder not shown: its row is gone or completed"));
                return;
            }
        }
    }
    UserNotificationRequest shown = request;
    shown.title = AppLanguageStore::shared().t(late ? u"notes.reminderLateTitle" : u"notes.reminderTitle");
    // Due in the quiet hours (and the notes switched on): held, not dropped, and shown when they
    // end. The switch and the quiet pressure have no end: what they hold back is dropped.
    const ReminderEnvironment &environment = ReminderEnvironment::current();
    const QDateTime now = environment.now();
    if (environment.scheduler && MurmelaNotifier::preferencesProvider()().notes) {
        if (const std::optional<QDateTime> end = quietHoursEnd(now)) {
            environment.scheduler->add(request, *end);
            return;
        }
    }
    post(shown);
}

bool ReminderSchedulingService::scheduleNotification(
    const QString &noteID, const QString &reminderID, const QString &text, const QDateTime &date)
{
    return scheduleNotificationAs(NotesDatabase::reminderNotificationIdentifier(reminderID), noteID, text, date);
}

bool ReminderSchedulingService::scheduleNotificationAs(
    const QString &identifier, const QString &noteID, const QString &text, const QDateTime &date)
{
    NotificationScheduler *scheduler = ReminderEnvironment::current().scheduler;
    if (!scheduler) {
        MurmelaLog::error(QStringLiteral("Reminder notification not armed: no scheduler"));
        return false;
    }
    // A whole minute in local time, as a calendar trigger fires: the due time's, or the next one
    // when the due time has seconds, so that no reminder comes before its time.
    QDateTime minute = date.toLocalTime();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    if (minute < date)
        minute = minute.addSecs(60);
    UserNotificationRequest request;
    request.identifier = identifier;
    request.title = AppLanguageStore::shared().t(u"notes.reminderTitle");
    request.body = text;
    if (!noteID.isEmpty())
        request.userInfo = {{QStringLiteral("note_id"), noteID}};
    request.playsDefaultSound = true;
    scheduler->add(request, minute);
    return true;
}

QCoro::Task<ReminderScheduleResult> ReminderSchedulingService::schedule(
    QString noteID, QString reminderID, QString text, QString iso)
{
    const std::optional<QDateTime> date = Dates::fromIso8601(iso);
    if (!date || *date <= ReminderEnvironment::current().now())
        co_return ReminderScheduleResult {};

    const ReminderTarget target = ReminderPreferencesStore::target();
    ReminderScheduleResult result;
    if (usesSystemReminders(target)) {
        auto pendingCreateSystemReminder = ReminderBridge::createSystemReminder(reminderID, noteID, text, *date);
        result.externalID = co_await std::move(pendingCreateSystemReminder);
        if (result.externalID)
            result.provider = QLatin1String(kProviderReminders);
    } else if (usesSystemCalendar(target)) {
        auto pendingCreateCalendarEvent = ReminderBridge::createCalendarEvent(reminderID, noteID, text, *date);
        result.externalID = co_await std::move(pendingCreateCalendarEvent);
        if (result.externalID)
            result.provider = QLatin1String(kProviderCalendar);
    }
    // The local notification also stands in for a system item that was not made.
    if (usesMurmelaNotification(target) || !result.externalID) {
        if (scheduleNotification(noteID, reminderID, text, *date) && !result.externalID)
            result.provider = QLatin1String(kProviderPush);
    }
    co_return result;
}

} // namespace murmela
