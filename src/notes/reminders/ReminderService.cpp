/*
 * Carries a reminder from draft to delivery. schedule() stores the row and then arms it; arm()
 * starts the due-time delivery and the server mirror as detached coroutines, and in between posts
 * the self message and arms the place. pendingReminderRemover() gives a callback that takes
 * pending deliveries away again, and restoreAtLaunch() brings scheduled notifications and places
 * back after a restart. The services all come from the current ReminderEnvironment, so one has to
 * be installed first, and a missing service skips its own step.
 */
#include "notes/reminders/ReminderService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimeZone>

#include "account/AccountHttp.h"
#include "base/Coro.h"
#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderLocationMonitor.h"
#include "notes/reminders/ReminderSchedulingService.h"
#include "platform/NotificationScheduler.h"

namespace murmela {

namespace {

QString timeZoneID()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

// Optional fields are left out of the JSON rather than sent empty. Coordinates are tested for
// presence, not value, so a latitude of 0 is still sent, while a radius is sent only when above 0.
QByteArray mirrorBody(const QString &noteID, const QString &reminderID, const ReminderDraft &draft, const QString &iso)
{
    QJsonArray channels;
    for (ReminderChannel channel : draft.channels)
        channels.append(toRaw(channel));
    QJsonObject body {
        {QStringLiteral("id"), reminderID},
        {QStringLiteral("note_id"), noteID},
        {QStringLiteral("remind_text"), draft.text},
        {QStringLiteral("remind_at"), iso},
        {QStringLiteral("recurrence_kind"), toRaw(draft.recurrence)},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("timezone"), timeZoneID()},
    };
    if (!draft.cron.isEmpty())
        body.insert(QStringLiteral("recurrence_cron"), draft.cron);
    if (draft.locationLat)
        body.insert(QStringLiteral("location_lat"), *draft.locationLat);
    if (draft.locationLng)
        body.insert(QStringLiteral("location_lng"), *draft.locationLng);
    if (draft.locationRadiusM > 0)
        body.insert(QStringLiteral("location_radius_m"), draft.locationRadiusM);
    if (!draft.locationLabel.isEmpty())
        body.insert(QStringLiteral("location_label"), draft.locationLabel);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Runs detached, so the parameters are taken by value: they live in the coroutine's frame, whereas
// references would dangle once arm() and its caller return.
QCoro::Task<void> syncCloudIfNeeded(QString noteID, QString reminderID, ReminderDraft draft, QString iso)
{
    // A one-time reminder without the email channel makes no request; a recurring one does,
    // whatever its channels.
    if (!draft.channels.contains(ReminderChannel::email) && draft.recurrence == ReminderRecurrenceKind::once)
        co_return;
    const ReminderEnvironment &environment = ReminderEnvironment::current();
    // Calling an empty std::function throws, and the base address is asked for outside the try
    // block below.
    if (!environment.apiBaseURL || !environment.validAccessToken)
        co_return;
    const QString baseURL = environment.apiBaseURL();
    QString token;
    try {
        auto pendingValidAccessToken = environment.validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (...) {
        // Signed out: the notes sync carries the stored row on its own.
        co_return;
    }
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/reminders"));
    if (!url.isValid())
        co_return;
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody = mirrorBody(noteID, reminderID, draft, iso);
    request.bearerToken = token;
    request.timeoutMs = 60000;
    // A failed request ends here, so the mirror cannot disturb the stored reminder or its local
    // delivery.
    try {
        // One attempt; the answer is not looked at.
        auto pendingExchange = AccountHttp::exchange(std::move(request));
        co_await std::move(pendingExchange);
    } catch (...) {
    }
}

// Waits for the scheduling result and writes to the row who delivers the reminder. By value for
// the same reason as the mirror above.
QCoro::Task<void> arrangeDelivery(QString noteID, QString reminderID, QString text, QString iso)
{
    auto pendingSchedule = ReminderSchedulingService::schedule(noteID, reminderID, text, iso);
    const ReminderScheduleResult result = co_await std::move(pendingSchedule);
    // Looked up after the wait, since the environment may have been replaced while the coroutine
    // was suspended.
    NotesDatabase *database = ReminderEnvironment::current().notes();
    if (!database || !result.provider)
        co_return;
    // A local notification has a provider but no outside id, so it is linked with an empty one.
    // Without a provider nothing was arranged and the row stays untouched.
    if (result.externalID || *result.provider == QLatin1String(ReminderSchedulingService::kProviderPush))
        database->updateReminderSystemLink(reminderID, result.externalID, *result.provider);
}

// Must run on the thread of the scheduler and the monitor. The scheduler takes the whole
// identifier, the monitor the bare reminder id: the prefix followed by "abc" disarms "abc".
void removePending(const QString &identifier)
{
    const ReminderEnvironment &environment = ReminderEnvironment::current();
    if (environment.scheduler)
        environment.scheduler->remove(identifier);
    const QString prefix = QLatin1String(NotesDatabase::kReminderNotificationPrefix);
    if (environment.locations && identifier.startsWith(prefix))
        environment.locations->disarm(identifier.mid(prefix.size()));
}

} // namespace

// True means the row is stored. Delivery is still under way then, and its outcome shows only in
// the row's link and the log.
bool ReminderService::schedule(const QString &noteID, const QString &reminderID, const ReminderDraft &draft)
{
    NotesDatabase *database = ReminderEnvironment::current().notes();
    if (!database || !store(*database, noteID, reminderID, draft))
        return false;
    arm(noteID, reminderID, draft);
    return true;
}

bool ReminderService::store(
    NotesDatabase &database, const QString &noteID, const QString &reminderID, const ReminderDraft &draft)
{
    // Nothing is armed for a reminder that is not stored: nothing could show, complete or delete it.
    if (!database.scheduleReminderV2(
            noteID, reminderID, draft, Dates::toIso8601(draft.date), QStringLiteral("manual"))) {
        MurmelaLog::error(QStringLiteral("Reminder not stored; nothing armed"));
        return false;
    }
    return true;
}

// Does not check that the row exists, so store() has to have succeeded before. Returns without
// waiting for the delivery or the mirror.
void ReminderService::arm(const QString &noteID, const QString &reminderID, const ReminderDraft &draft)
{
    const QString iso = Dates::toIso8601(draft.date);
    detach(arrangeDelivery(noteID, reminderID, draft.text, iso), QStringLiteral("reminder delivery"));

    // Posted at once, not at the due time, and subject to the notification gate like any other.
    if (draft.channels.contains(ReminderChannel::selfMessage)) {
        UserNotificationRequest request;
        request.identifier = QLatin1String(kSelfMessagePrefix) + reminderID;
        request.title = AppLanguageStore::shared().t(u"reminders.selfBubbleTitle");
        request.body = draft.text;
        ReminderNotificationGate::post(request);
    }

    ReminderLocationMonitor *locations = ReminderEnvironment::current().locations;
    // Coordinates of (0, 0) count as no place, the same rule rearm() follows at launch.
    if (locations && draft.locationLat && draft.locationLng && !(*draft.locationLat == 0 && *draft.locationLng == 0))
        locations->arm(reminderID, noteID, draft.text, *draft.locationLat, *draft.locationLng, draft.locationRadiusM);

    detach(syncCloudIfNeeded(noteID, reminderID, draft, iso), QStringLiteral("reminder mirror"));
}

// The callback captures nothing and reads the environment at each call, so it may be made before
// the services are installed and follows a later install().
NotesDatabase::PendingReminderRemover ReminderService::pendingReminderRemover()
{
    return [](const QString &identifier) {
        const ReminderEnvironment &environment = ReminderEnvironment::current();
        // Either service can serve as the home object, which supplies the thread to run on; with
        // neither there is nothing to remove.
        QObject *home = environment.scheduler ? static_cast<QObject *>(environment.scheduler)
                                              : static_cast<QObject *>(environment.locations);
        if (!home)
            return;
        // The scheduler and the monitor live on the main thread; a deletion may come from another.
        if (QThread::currentThread() == home->thread())
            removePending(identifier);
        else
            QMetaObject::invokeMethod(
                home, [identifier] { removePending(identifier); }, Qt::QueuedConnection);
    };
}

// Needs the environment and its database in place: without a database, pending notifications are
// kept unchecked and no place is armed.
void ReminderService::restoreAtLaunch()
{
    const ReminderEnvironment &environment = ReminderEnvironment::current();
    NotesDatabase *database = environment.notes();
    if (environment.scheduler) {
        environment.scheduler->restore([database](const NotificationScheduler::Pending &pending) {
            const QString prefix = QLatin1String(NotesDatabase::kReminderNotificationPrefix);
            // Only identifiers with the reminder prefix have a row to check; notifications under a
            // caller's own identifier are kept.
            if (!database || !pending.request.identifier.startsWith(prefix))
                return true;
            const QString reminderID = pending.request.identifier.mid(prefix.size());
            const QString noteID = pending.request.userInfo.value(QStringLiteral("note_id")).toString();
            // Completed or deleted meanwhile (another device, an older version): not shown.
            const QList<NoteReminderRow> rows = database->reminders(noteID);
            // A row that is missing from the note's list counts the same as a completed one.
            return std::any_of(rows.cbegin(), rows.cend(),
                [&](const NoteReminderRow &row) { return row.id == reminderID && !row.completedAt; });
        });
    }
    if (environment.locations && database)
        environment.locations->rearm(*database);
}

} // namespace murmela
