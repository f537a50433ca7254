/*
 * Reads calendar events from Evolution Data Server by running blocking library calls on Qt's
 * thread pool and awaiting them in coroutines. Both public methods list the enabled calendars
 * first: requestAccess() only asks whether there are any, while events() connects to them one
 * after another and has the library call collect() for the occurrences in the range. Registry and
 * clients are made anew for every call, so calls share no state.
 */
#include "platform/linux/EdsCalendarEventSource.h"
#include "base/FutureAwait.h"

#include <memory>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <libecal/libecal.h>

namespace murmela {

namespace {
namespace reading {

// Not waiting for a remote calendar to come online: what the store holds offline is read.
constexpr guint32 kDoNotWait = guint32(-1);

// Deleter that lets a std::unique_ptr own one GObject reference, so an early return or a continue
// still releases it.
struct Unref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

// The registry's enabled calendars; empty where no registry service answers.
GList *enabledCalendars(Ref<ESourceRegistry> &registry)
{
    GError *error = nullptr;
    registry.reset(e_source_registry_new_sync(nullptr, &error));
    g_clear_error(&error);
    if (!registry)
        return nullptr;
    // The list and a reference to each source pass to the caller, which releases both with
    // g_list_free_full().
    return e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
}

// Blocking; on a worker thread.
bool answers()
{
    Ref<ESourceRegistry> registry;
    GList *sources = enabledCalendars(registry);
    // GLib's empty list is a null pointer, so a registry without enabled calendars gives the same
    // false as no registry at all.
    const bool answered = sources != nullptr;
    g_list_free_full(sources, g_object_unref);
    return answered;
}

// Dates and floating times are wall-clock times of the user's zone; zoned ones are instants.
QDateTime instant(ICalTime *time)
{
    if (!time || i_cal_time_is_null_time(time))
        return {};
    ICalTimezone *zone = i_cal_time_get_timezone(time);
    if (i_cal_time_is_date(time) || !zone) {
        const QDate day(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
        const QTime clock = i_cal_time_is_date(time)
            ? QTime(0, 0)
            : QTime(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
        // Catches a time marked as UTC that has no zone object; otherwise 12:00 UTC would be taken
        // for 12:00 local time.
        if (i_cal_time_is_utc(time))
            return QDateTime(day, clock, Qt::UTC);
        return QDateTime(day, clock, Qt::LocalTime);
    }
    // The zone tells how to read the clock fields: 14:00 in a zone two hours ahead of UTC becomes
    // 12:00 UTC.
    return QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(time, zone)), Qt::UTC);
}

// Keeps a missing property (none) apart from one that is present but empty.
std::optional<QString> optionalText(const gchar *text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// Context handed to collect() through its untyped data pointer. The list belongs to read() and
// must outlive the enumeration.
struct Collecting
{
    QString calendarTitle;
    QList<CalendarEvent> *events;
};

// Runs once per occurrence, so a repeating event adds several entries that share one identifier
// and differ in their times.
gboolean collect(ICalComponent *component, ICalTime *start, ICalTime *end, gpointer data, GCancellable *, GError **)
{
    auto *collecting = static_cast<Collecting *>(data);
    CalendarEvent event;
    event.identifier = QString::fromUtf8(i_cal_component_get_uid(component));
    event.title = optionalText(i_cal_component_get_summary(component));
    event.notes = optionalText(i_cal_component_get_description(component));
    event.start = instant(start);
    event.end = instant(end);
    event.allDay = start && i_cal_time_is_date(start);
    event.cancelled = i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
    // The getter returns a reference of its own, hence the unref below. Without this property,
    // `free` keeps its default.
    if (ICalProperty *transp = i_cal_component_get_first_property(component, I_CAL_TRANSP_PROPERTY)) {
        const ICalPropertyTransp value = i_cal_property_get_transp(transp);
        event.free = value == I_CAL_TRANSP_TRANSPARENT || value == I_CAL_TRANSP_TRANSPARENTNOCONFLICT;
        g_object_unref(transp);
    }
    event.calendarTitle = collecting->calendarTitle;
    collecting->events->append(std::move(event));
    // FALSE would end the enumeration and lose the remaining occurrences.
    return TRUE;
}

// Blocking; on a worker thread. A calendar that does not answer is left out.
QList<CalendarEvent> read(const QDateTime &start, const QDateTime &end)
{
    QList<CalendarEvent> events;
    Ref<ESourceRegistry> registry;
    GList *sources = enabledCalendars(registry);
    for (GList *item = sources; item; item = item->next) {
        ESource *source = E_SOURCE(item->data);
        GError *error = nullptr;
        Ref<EClient> client(
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kDoNotWait, nullptr, &error));
        g_clear_error(&error);
        if (!client)
            continue;
        Collecting collecting {QString::fromUtf8(e_source_get_display_name(source)), &events};
        // Returns only after the last collect() call, which is why pointers to locals can be
        // passed. Both bounds are cut to whole seconds.
        e_cal_client_generate_instances_sync(E_CAL_CLIENT(client.get()), time_t(start.toSecsSinceEpoch()),
            time_t(end.toSecsSinceEpoch()), nullptr, &collect, &collecting);
    }
    g_list_free_full(sources, g_object_unref);
    return events;
}

} // namespace reading
} // namespace

// Each worker call is named before it is awaited (g++ 12 and temporaries in co_await).
QCoro::Task<CalendarEventSource::Access> EdsCalendarEventSource::requestAccess()
{
    QFuture<bool> running = QtConcurrent::run(&reading::answers);
    const bool answered = co_await awaitFromLoop(std::move(running));
    co_return answered ? Access::granted : Access::refused;
}

// The bounds are taken by value and copied again for the worker, so neither side depends on the
// caller's objects while the coroutine is suspended.
QCoro::Task<QList<CalendarEvent>> EdsCalendarEventSource::events(QDateTime start, QDateTime end)
{
    QFuture<QList<CalendarEvent>> running = QtConcurrent::run(&reading::read, start, end);
    co_return co_await awaitFromLoop(std::move(running));
}

} // namespace murmela
