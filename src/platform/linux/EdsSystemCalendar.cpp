/*
 * Stores reminders and events in Evolution Data Server as iCalendar text. The component builders
 * turn an item into a VTODO or VEVENT, and the coroutines pass that text to blocking helpers on
 * Qt's thread pool, which pick a source from the registry, connect a client, parse the text and
 * create the object. createReminder() and createEvent() use the default source and report failure
 * as an empty optional; saveEvent() can be given a calendar, reads the stored event back and
 * throws the store's error. Nothing is kept between calls.
 */
#include "platform/linux/EdsSystemCalendar.h"

#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <libecal/libecal.h>

#include "base/Error.h"
#include "base/FutureAwait.h"

namespace murmela {

namespace {

// Chooses the registry extension, the default source and the client type together; the component
// passed along must be of the same kind, VTODO for tasks and VEVENT for events.
enum class Store { tasks, events };

// Not waiting for a remote calendar to come online: the store then takes the item offline and
// carries it over itself.
constexpr guint32 kDoNotWait = guint32(-1);

// TEXT values escape backslash, semicolon, comma and line breaks (RFC 5545, 3.3.11).
QString text(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar character : value) {
        if (character == u'\\' || character == u';' || character == u',')
            escaped += u'\\';
        if (character == u'\n') {
            escaped += QStringLiteral("\\n");
            continue;
        }
        // Dropped so that a CRLF pair leaves just the escaped break: "Tea, milk" and CRLF become
        // "Tea\, milk\n", with the break as two visible characters.
        if (character == u'\r')
            continue;
        escaped += character;
    }
    return escaped;
}

// 14:30:05 in a zone two hours ahead of UTC is written with the time part T123005Z.
QString utc(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Local time of day without a zone, to the minute.
QString floatingMinute(const QDateTime &time)
{
    // The seconds are a literal 00, so 09:05:42 becomes T090500. With no Z at the end, the value
    // means that clock time in whatever zone it is read.
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmm'00'"));
}

QString alarm(const QString &title, const QDateTime &at)
{
    // The trigger is an absolute instant, so it does not move with the item's start or due time.
    // Both values go into one arg() call, which replaces in a single pass; chained calls would
    // also expand a "%2" typed in the title.
    return QStringLiteral("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:%1\r\nTRIGGER;VALUE=DATE-TIME:%2\r\n"
                          "END:VALARM\r\n")
        .arg(text(title), utc(at));
}

// Lets a std::unique_ptr hold one GObject reference, so the many early returns below release
// registry, source, client and component.
struct Unref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

constexpr const char *kDomain = "EvolutionDataServer";

// Takes over `error` and frees it once its contents are copied, so the caller must not use its
// pointer afterwards. With null, the result has the domain above, code 0 and the fallback text.
Error storeError(GError *error, const char *fallback)
{
    Error thrown(QLatin1String(error ? g_quark_to_string(error->domain) : kDomain), error ? error->code : 0,
        error ? QString::fromUtf8(error->message) : QString::fromLatin1(fallback));
    g_clear_error(&error);
    return thrown;
}

// A registry that lists sources of `store`, or none: one is made even where no registry service
// answers, and then lists nothing.
Ref<ESourceRegistry> answeringRegistry(Store store)
{
    GError *error = nullptr;
    Ref<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        g_clear_error(&error);
        return nullptr;
    }
    // Disabled sources count here too, unlike in listWritable(), which asks for the enabled ones.
    GList *lists = e_source_registry_list_sources(
        registry.get(), store == Store::tasks ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR);
    const bool answered = lists != nullptr;
    g_list_free_full(lists, g_object_unref);
    if (!answered)
        registry.reset();
    return registry;
}

bool answers(Store store)
{
    return answeringRegistry(store) != nullptr;
}

// Returns a new reference, or null with `error` set; the callers put it straight into a Ref.
EClient *connectClient(ESource *source, Store store, GError **error)
{
    return e_cal_client_connect_sync(source,
        store == Store::tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kDoNotWait, nullptr,
        error);
}

// The store's uid of the new object, or none with `error` set.
std::optional<QString> createIn(EClient *client, const QByteArray &component, GError **error)
{
    Ref<ICalComponent> parsed(i_cal_component_new_from_string(component.constData()));
    if (!parsed)
        return std::nullopt;
    gchar *uid = nullptr;
    const gboolean created = e_cal_client_create_object_sync(
        E_CAL_CLIENT(client), parsed.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, error);
    std::optional<QString> identifier;
    if (created && uid)
        identifier = QString::fromUtf8(uid);
    // The uid was copied above and is the caller's to free; g_free() accepts null, so failure
    // needs no branch.
    g_free(uid);
    return identifier;
}

// Blocking; on a worker thread.
std::optional<QString> create(Store store, const QByteArray &component)
{
    Ref<ESourceRegistry> registry = answeringRegistry(store);
    if (!registry)
        return std::nullopt;
    // Both calls return a reference of their own, which the Ref takes over, or null when there is
    // no default.
    Ref<ESource> source(store == Store::tasks ? e_source_registry_ref_default_task_list(registry.get())
                                              : e_source_registry_ref_default_calendar(registry.get()));
    if (!source)
        return std::nullopt;
    GError *error = nullptr;
    Ref<EClient> client(connectClient(source.get(), store, &error));
    std::optional<QString> identifier;
    if (client)
        identifier = createIn(client.get(), component, &error);
    // Frees an error from either connecting or creating; the caller learns only that there is no
    // identifier.
    g_clear_error(&error);
    return identifier;
}

// Blocking; on a worker thread.
QList<SystemCalendarInfo> listWritable()
{
    // Connects to the enabled calendars one after another, so the time taken grows with their
    // number.
    Ref<ESourceRegistry> registry = answeringRegistry(Store::events);
    if (!registry)
        return {};
    QList<SystemCalendarInfo> calendars;
    GList *sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList *item = sources; item; item = item->next) {
        ESource *source = E_SOURCE(item->data);
        GError *error = nullptr;
        // Whether a calendar takes changes is known only to its backend.
        Ref<EClient> client(connectClient(source, Store::events, &error));
        g_clear_error(&error);
        // A calendar that cannot be reached is left out just like a read-only one.
        if (!client || e_client_is_readonly(client.get()))
            continue;
        // The uid given here is what saveEvent() accepts as its calendarID.
        calendars.append(
            {QString::fromUtf8(e_source_get_uid(source)), QString::fromUtf8(e_source_get_display_name(source))});
    }
    g_list_free_full(sources, g_object_unref);
    return calendars;
}

// Consumes the reference to `time`, so a getter's result can be passed in directly. A null or
// invalid time gives none.
std::optional<QDateTime> timeOf(ICalTime *time)
{
    if (!time)
        return std::nullopt;
    std::optional<QDateTime> result;
    if (!i_cal_time_is_null_time(time) && i_cal_time_is_valid_time(time)) {
        // The zone stays the library's.
        ICalTimezone *zone = i_cal_time_get_timezone(time);
        result = QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(time, zone)), Qt::UTC);
    }
    g_object_unref(time);
    return result;
}

// With `error` set, the event is empty. An event holding just an identifier was saved but could
// not be read back.
struct SaveOutcome
{
    SavedCalendarEvent event;
    std::optional<Error> error;
};

// Blocking; on a worker thread. Errors are carried back, not thrown across the thread pool.
SaveOutcome save(const QByteArray &component, const std::optional<QString> &calendarID)
{
    Ref<ESourceRegistry> registry = answeringRegistry(Store::events);
    if (!registry)
        return {{}, storeError(nullptr, "The calendar store does not answer")};
    GError *error = nullptr;
    Ref<ESource> source;
    if (calendarID) {
        source.reset(e_source_registry_ref_source(registry.get(), calendarID->toUtf8().constData()));
        // A uid can belong to a source of another kind, such as an address book; that is treated
        // like an unknown uid.
        if (source && !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_CALENDAR))
            source.reset();
    }
    // Reached without a calendarID and also when the given one was not usable, so the event may
    // land in a different calendar than the one asked for.
    if (!source)
        source.reset(e_source_registry_ref_default_calendar(registry.get()));
    if (!source)
        return {{}, storeError(nullptr, "No default calendar")};
    Ref<EClient> client(connectClient(source.get(), Store::events, &error));
    if (!client)
        return {{}, storeError(error, "The calendar does not answer")};
    const std::optional<QString> uid = createIn(client.get(), component, &error);
    // Tested before the uid because storeError() also has to free it; the fallback text stays
    // unused, as `error` is set here.
    if (error)
        return {{}, storeError(error, "")};
    // Neither error nor uid, as when the text does not parse: saveEvent() then returns an empty
    // event and does not throw.
    if (!uid)
        return {};
    SaveOutcome outcome;
    outcome.event.identifier = *uid;
    ICalComponent *stored = nullptr;
    // The event already exists at this point, so a failed read must not be reported as a failed
    // save; a caller trying again would create a second one.
    if (!e_cal_client_get_object_sync(
            E_CAL_CLIENT(client.get()), uid->toUtf8().constData(), nullptr, &stored, nullptr, &error)) {
        // Saved, as the store said; what it holds stays unknown.
        g_clear_error(&error);
        return outcome;
    }
    // Taken from the store's copy, not from what was sent, so any change the backend made shows up
    // in the result.
    outcome.event.title = QString::fromUtf8(i_cal_component_get_summary(stored));
    outcome.event.start = timeOf(i_cal_component_get_dtstart(stored));
    outcome.event.end = timeOf(i_cal_component_get_dtend(stored));
    g_object_unref(stored);
    return outcome;
}

// `alarmBlock` must be empty or whole lines ending in CRLF, because END:VEVENT follows it
// directly. All seven values are filled in by one arg() call, so percent signs in titles, notes or
// the alarm are left alone.
QByteArray eventWithAlarm(const SystemCalendarEvent &event, const QString &uid, const QString &alarmBlock)
{
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nSUMMARY:%3\r\nDESCRIPTION:%4\r\nDTSTART:%5\r\n"
                          "DTEND:%6\r\n%7END:VEVENT\r\n")
        .arg(uid, utc(QDateTime::currentDateTimeUtc()), text(event.title), text(event.notes), utc(event.start),
            utc(event.end), alarmBlock)
        .toUtf8();
}

// Random for each call, so saving the same item twice creates two separate objects.
QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@murmela");
}

} // namespace

// DUE is a clock time without a zone while the alarm is a UTC instant: after a change of time
// zone, a reminder due at 09:00 still reads 09:00, but its alarm fires at the original moment.
QByteArray EdsSystemCalendar::todoComponent(const SystemReminderItem &item, const QString &uid)
{
    return QStringLiteral("BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:%2\r\nSUMMARY:%3\r\nDESCRIPTION:%4\r\nDUE:%5\r\n%6"
                          "END:VTODO\r\n")
        .arg(uid, utc(QDateTime::currentDateTimeUtc()), text(item.title), text(item.notes), floatingMinute(item.due),
            alarm(item.title, item.alarmAt))
        .toUtf8();
}

QByteArray EdsSystemCalendar::eventComponent(const SystemCalendarEvent &event, const QString &uid)
{
    return eventWithAlarm(event, uid, alarm(event.title, event.alarmAt));
}

// The variant saveEvent() stores: the event's alarmAt is ignored.
QByteArray EdsSystemCalendar::plainEventComponent(const SystemCalendarEvent &event, const QString &uid)
{
    return eventWithAlarm(event, uid, QString());
}

// Each worker call is named before it is awaited: g++ 12 frees the captures of a lambda made
// inside a co_await expression twice.
QCoro::Task<std::optional<QString>> EdsSystemCalendar::createReminder(SystemReminderItem item)
{
    // The component text is built here, before the worker starts, and handed over as a copy, so
    // the worker never touches `item`.
    QFuture<std::optional<QString>> running = QtConcurrent::run(&create, Store::tasks, todoComponent(item, newUid()));
    co_return co_await awaitFromLoop(std::move(running));
}

QCoro::Task<std::optional<QString>> EdsSystemCalendar::createEvent(SystemCalendarEvent event)
{
    QFuture<std::optional<QString>> running
        = QtConcurrent::run(&create, Store::events, eventComponent(event, newUid()));
    co_return co_await awaitFromLoop(std::move(running));
}

// True once the registry lists a calendar, enabled or not; whether one accepts changes is found
// out only by writableCalendars().
QCoro::Task<bool> EdsSystemCalendar::hasEventAccess()
{
    QFuture<bool> running = QtConcurrent::run(&answers, Store::events);
    co_return co_await awaitFromLoop(std::move(running));
}

QCoro::Task<QList<SystemCalendarInfo>> EdsSystemCalendar::writableCalendars()
{
    QFuture<QList<SystemCalendarInfo>> running = QtConcurrent::run(&listWritable);
    co_return co_await awaitFromLoop(std::move(running));
}

QCoro::Task<SavedCalendarEvent> EdsSystemCalendar::saveEvent(
    SystemCalendarEvent event, std::optional<QString> calendarID)
{
    QFuture<SaveOutcome> running = QtConcurrent::run(&save, plainEventComponent(event, newUid()), calendarID);
    SaveOutcome outcome = co_await awaitFromLoop(std::move(running));
    // Thrown after the await, so it reaches whoever awaits saveEvent().
    if (outcome.error)
        throw *outcome.error;
    co_return outcome.event;
}

} // namespace murmela
