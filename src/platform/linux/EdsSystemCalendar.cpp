#include "platform/linux/EdsSystemCalendar.h"

#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <libecal/libecal.h>

namespace murmela {

namespace {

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
        if (character == u'\r')
            continue;
        escaped += character;
    }
    return escaped;
}

QString utc(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Local time of day without a zone, to the minute.
QString floatingMinute(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmm'00'"));
}

QString alarm(const QString &title, const QDateTime &at)
{
    return QStringLiteral("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:%1\r\nTRIGGER;VALUE=DATE-TIME:%2\r\n"
                          "END:VALARM\r\n")
        .arg(text(title), utc(at));
}

struct Unref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

// Blocking; on a worker thread.
std::optional<QString> create(Store store, const QByteArray &component)
{
    GError *error = nullptr;
    Ref<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // A registry is made even where no registry service answers; it then lists nothing.
    GList *lists = e_source_registry_list_sources(
        registry.get(), store == Store::tasks ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR);
    const bool answered = lists != nullptr;
    g_list_free_full(lists, g_object_unref);
    if (!answered)
        return std::nullopt;
    Ref<ESource> source(store == Store::tasks ? e_source_registry_ref_default_task_list(registry.get())
                                              : e_source_registry_ref_default_calendar(registry.get()));
    if (!source)
        return std::nullopt;
    Ref<EClient> client(e_cal_client_connect_sync(source.get(),
        store == Store::tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kDoNotWait, nullptr,
        &error));
    if (!client) {
        g_clear_error(&error);
        return std::nullopt;
    }
    Ref<ICalComponent> parsed(i_cal_component_new_from_string(component.constData()));
    if (!parsed)
        return std::nullopt;
    gchar *uid = nullptr;
    const gboolean created = e_cal_client_create_object_sync(
        E_CAL_CLIENT(client.get()), parsed.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error);
    if (!created || !uid) {
        g_clear_error(&error);
        g_free(uid);
        return std::nullopt;
    }
    const QString identifier = QString::fromUtf8(uid);
    g_free(uid);
    return identifier;
}

QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@murmela");
}

} // namespace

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
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nSUMMARY:%3\r\nDESCRIPTION:%4\r\nDTSTART:%5\r\n"
                          "DTEND:%6\r\n%7END:VEVENT\r\n")
        .arg(uid, utc(QDateTime::currentDateTimeUtc()), text(event.title), text(event.notes), utc(event.start),
            utc(event.end), alarm(event.title, event.alarmAt))
        .toUtf8();
}

QCoro::Task<std::optional<QString>> EdsSystemCalendar::createReminder(SystemReminderItem item)
{
    const QByteArray component = todoComponent(item, newUid());
    co_return co_await QtConcurrent::run([component] { return create(Store::tasks, component); });
}

QCoro::Task<std::optional<QString>> EdsSystemCalendar::createEvent(SystemCalendarEvent event)
{
    const QByteArray component = eventComponent(event, newUid());
    co_return co_await QtConcurrent::run([component] { return create(Store::events, component); });
}

} // namespace murmela
