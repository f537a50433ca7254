/*
 * Drives EdsSystemCalendar and EdsCalendarEventSource against a real Evolution Data Server on a
 * private session bus, and checks what was stored through libecal calls of its own, so the classes
 * are not their own witnesses. readBack fetches a component as text, storeEvent puts one in, and
 * runTask turns an asynchronous call into its result. Home and bus serve the whole class, while
 * the server is local to the tests that need it. Order matters: Qt Test runs the slots as
 * declared, and the first one needs a bus the store has not joined.
 */
#include <QtTest>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QStandardPaths>

#include <unistd.h>

#include <libecal/libecal.h>

#include "platform/linux/EdsCalendarEventSource.h"
#include "platform/linux/EdsSystemCalendar.h"
#include "support/ChildProcess.h"
#include "support/DBusSession.h"
#include "support/EvolutionDataServer.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/ThrownError.h"

using murmela::EdsSystemCalendar;
using murmela::SystemCalendarEvent;
using murmela::SystemReminderItem;
using murmela::test::EvolutionDataServer;
using murmela::test::runTask;

namespace {

// The stored component of `uid` in the default task list or calendar, as iCalendar text.
QString readBack(bool tasks, const QString &uid)
{
    // Failures come back as the error's message in place of a component, so the QVERIFY2 of a
    // caller prints why the text it looked for is not there.
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry)
        return QString::fromUtf8(error->message);
    // Both calls hand over a reference of the caller's own, which is why the source is released at
    // the end together with the registry and the client.
    ESource *source
        = tasks ? e_source_registry_ref_default_task_list(registry) : e_source_registry_ref_default_calendar(registry);
    EClient *client = e_cal_client_connect_sync(
        source, tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error);
    QString text;
    ICalComponent *component = nullptr;
    // The client is tested first: after a failed connection the lookup is skipped, and the else
    // branch reports the connection's error.
    if (client
        && e_cal_client_get_object_sync(
            E_CAL_CLIENT(client), uid.toUtf8().constData(), nullptr, &component, nullptr, &error)) {
        gchar *ical = i_cal_component_as_ical_string(component);
        text = QString::fromUtf8(ical);
        g_free(ical);
        g_object_unref(component);
    } else if (error) {
        text = QString::fromUtf8(error->message);
    }
    g_clear_error(&error);
    if (client)
        g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
    return text;
}

// Lines unfolded, so that a long value reads as one line.
QString unfolded(QString text)
{
    // The folds have to go first: once CRLF has become LF, no "\r\n " is left to find.
    // "DESCRIPTION:mur\r\n mela\r\n" becomes "DESCRIPTION:murmela\n", the space of the fold being
    // dropped with it.
    return text.replace(QStringLiteral("\r\n "), QString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Stores `ical` (one VEVENT) in the default calendar; the uid it got, or an empty text.
QString storeEvent(const QString &ical)
{
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        g_clear_error(&error);
        return {};
    }
    ESource *source = e_source_registry_ref_default_calendar(registry);
    EClient *client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error);
    QString uid;
    // Null when the text cannot be parsed, so the component is tested both before the create call
    // and before its release.
    ICalComponent *component = i_cal_component_new_from_string(ical.toUtf8().constData());
    gchar *created = nullptr;
    if (client && component
        && e_cal_client_create_object_sync(
            E_CAL_CLIENT(client), component, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error)) {
        // The uid is the one the store reports, not the one written in the text, so that a caller
        // looks the event up under the name it is kept by.
        uid = QString::fromUtf8(created);
    }
    // Still null when nothing was created, which g_free accepts.
    g_free(created);
    g_clear_error(&error);
    if (component)
        g_object_unref(component);
    if (client)
        g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
    return uid;
}

} // namespace

class TestEdsSystemCalendar : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<murmela::test::DBusSession> m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        // The library binds to the session bus once per process: one private bus for the lot.
        m_home = std::make_unique<murmela::test::TempHome>();
        m_bus = std::make_unique<murmela::test::DBusSession>();
        // A failure here makes Qt Test skip the test functions, so none of them runs without the
        // private bus.
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    }

    void cleanupTestCase()
    {
        // The bus was started with the temporary home in place, so it is taken down first, in the
        // reverse of the order of creation.
        m_bus.reset();
        m_home.reset();
    }

    // First: the store is not on the bus yet.
    void withoutTheStoreNothingIsCreated()
    {
        // No EvolutionDataServer is made in this test, so each call has to end in its own form of
        // nothing: no identifier, no access, an empty list.
        EdsSystemCalendar calendar;
        const QDateTime due = QDateTime::currentDateTime().addDays(1);
        QCOMPARE(runTask(calendar.createReminder({QStringLiteral("Call"), QString(), due, due})), std::nullopt);
        QCOMPARE(runTask(calendar.createEvent({QStringLiteral("Call"), QString(), due, due.addSecs(3600), due})),
            std::nullopt);
        QVERIFY(!runTask(calendar.hasEventAccess()));
        QVERIFY(runTask(calendar.writableCalendars()).isEmpty());
        // Where createEvent answers with nullopt, saveEvent has to fail outright, which failureOf
        // picks up.
        QVERIFY(murmela::test::failureOf(
            calendar.saveEvent({QStringLiteral("Call"), QString(), due, due.addSecs(3600), due}, std::nullopt)));
        murmela::EdsCalendarEventSource events;
        QCOMPARE(runTask(events.requestAccess()), murmela::CalendarEventSource::Access::refused);
        QVERIFY(runTask(events.events(due, due.addDays(1))).isEmpty());
    }

    void createsATaskAndAnEventInTheRealStore()
    {
        EvolutionDataServer server;
        QVERIFY2(server.error.isEmpty(), qPrintable(server.error));
        EdsSystemCalendar calendar;

        // Local time, with 45 odd seconds on purpose: they tell the due time, cut to 09:30:00,
        // from the alarm, which keeps them.
        const QDateTime due(QDate(2031, 5, 6), QTime(9, 30, 45));
        // Holds the three characters iCalendar escapes in text: semicolon, comma and backslash.
        // Each has to come back with a backslash before it.
        const QString title = QStringLiteral("Buy milk; eggs, bread\\ now");
        const std::optional<QString> task
            = runTask(calendar.createReminder({title, QStringLiteral("murmela://notes/n-1"), due, due}));
        QVERIFY(task);
        const QString todo = unfolded(readBack(true, *task));
        QVERIFY2(todo.contains(QStringLiteral("SUMMARY:Buy milk\\; eggs\\, bread\\\\ now")), qPrintable(todo));
        QVERIFY2(todo.contains(QStringLiteral("DESCRIPTION:murmela://notes/n-1")), qPrintable(todo));
        // The due time to the minute in local time; the alarm at the exact second.
        QVERIFY2(todo.contains(QStringLiteral("DUE:20310506T093000\n")), qPrintable(todo));
        // The expected trigger is worked out from the local due time, so the check holds in
        // whatever time zone the test runs.
        QVERIFY2(todo.contains(QStringLiteral("TRIGGER;VALUE=DATE-TIME:")
                     + due.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))),
            qPrintable(todo));

        // Given in UTC, so the stored times end in Z and can be written out in full: 14:00 plus
        // 3600 seconds is 15:00.
        const QDateTime start(QDate(2031, 5, 6), QTime(14, 0), Qt::UTC);
        const std::optional<QString> event = runTask(calendar.createEvent(
            {QStringLiteral("Dentist"), QStringLiteral("murmela://notes/n-1"), start, start.addSecs(3600), start}));
        QVERIFY(event);
        const QString vevent = unfolded(readBack(false, *event));
        QVERIFY2(vevent.contains(QStringLiteral("DTSTART:20310506T140000Z")), qPrintable(vevent));
        QVERIFY2(vevent.contains(QStringLiteral("DTEND:20310506T150000Z")), qPrintable(vevent));
        QVERIFY2(vevent.contains(QStringLiteral("SUMMARY:Dentist")), qPrintable(vevent));

        // The event read back as an occurrence of the day, with its notes and calendar.
        murmela::EdsCalendarEventSource events;
        QCOMPARE(runTask(events.requestAccess()), murmela::CalendarEventSource::Access::granted);
        // The window runs from 13:00 to 16:00 UTC and so holds the whole event, 14:00 to 15:00,
        // with room on both sides.
        const QList<murmela::CalendarEvent> read = runTask(events.events(start.addSecs(-3600), start.addSecs(7200)));
        const auto found = std::find_if(
            read.begin(), read.end(), [&](const murmela::CalendarEvent &item) { return item.identifier == *event; });
        // Has to stand before the checks below, which read through the iterator: QVERIFY leaves
        // the function when nothing was found.
        QVERIFY(found != read.end());
        QCOMPARE(found->title, QStringLiteral("Dentist"));
        QCOMPARE(found->notes, QStringLiteral("murmela://notes/n-1"));
        QCOMPARE(found->start, start);
        QCOMPARE(found->end, start.addSecs(3600));
        QVERIFY(!found->calendarTitle.isEmpty());
        QVERIFY(!found->allDay);

        // The writable calendars, and a saved event read back from the one asked for or the default.
        QVERIFY(runTask(calendar.hasEventAccess()));
        const QList<murmela::SystemCalendarInfo> calendars = runTask(calendar.writableCalendars());
        QVERIFY(!calendars.isEmpty());
        // A known calendar, an unknown one and none at all: the last two both have to end in the
        // default calendar, which is where readBack looks.
        for (const std::optional<QString> &chosen : {std::optional(calendars.first().identifier),
                 std::optional(QStringLiteral("no-such-calendar")), std::optional<QString>()}) {
            // The last field, the reminder time, is left empty here, and the stored text must then
            // hold no VALARM.
            const murmela::SavedCalendarEvent saved
                = runTask(calendar.saveEvent({QStringLiteral("Review, notes"), QStringLiteral("murmela://notes/n-2"),
                                                 start, start.addSecs(1800), {}},
                    chosen));
            QVERIFY(!saved.identifier.isEmpty());
            QCOMPARE(saved.title, QStringLiteral("Review, notes"));
            QCOMPARE(saved.start, start);
            QCOMPARE(saved.end, start.addSecs(1800));
            const QString stored = unfolded(readBack(false, saved.identifier));
            QVERIFY2(stored.contains(QStringLiteral("DESCRIPTION:murmela://notes/n-2")), qPrintable(stored));
            QVERIFY2(!stored.contains(QStringLiteral("VALARM")), qPrintable(stored));
        }
    }

    // What busy time leaves out: a cancelled event and one shown as free are marked so.
    void cancelledAndFreeEventsAreMarked()
    {
        EvolutionDataServer server;
        QVERIFY2(server.error.isEmpty(), qPrintable(server.error));
        // The second argument is a whole property line with its own CRLF, or empty, so that
        // END:VEVENT starts a line either way.
        const auto vevent = [](const char *uid, const char *extra) {
            return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTART:20310507T090000Z\r\nDTEND:20310507T100000Z\r\n"
                                  "SUMMARY:Standup\r\n%2END:VEVENT\r\n")
                .arg(QLatin1String(uid), QLatin1String(extra));
        };
        const QString busy = storeEvent(vevent("busy-1", ""));
        const QString cancelled = storeEvent(vevent("cancelled-1", "STATUS:CANCELLED\r\n"));
        const QString free = storeEvent(vevent("free-1", "TRANSP:TRANSPARENT\r\n"));
        QVERIFY(!busy.isEmpty() && !cancelled.isEmpty() && !free.isEmpty());
        murmela::EdsCalendarEventSource events;
        const QDateTime start(QDate(2031, 5, 7), QTime(8, 0), Qt::UTC);
        // Identifier to the pair (cancelled, free), so that one comparison shows both that the
        // right mark is set and that the other is not.
        QMap<QString, std::pair<bool, bool>> marks;
        // Four hours from 08:00 UTC, around the 09:00 to 10:00 shared by the three events.
        for (const murmela::CalendarEvent &event : runTask(events.events(start, start.addSecs(4 * 3600))))
            marks.insert(event.identifier, {event.cancelled, event.free});
        QCOMPARE(marks.value(busy), std::pair(false, false));
        QCOMPARE(marks.value(cancelled), std::pair(true, false));
        QCOMPARE(marks.value(free), std::pair(false, true));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
MURMELA_TEST_GUILESS_MAIN(TestEdsSystemCalendar)
#include "tst_edssystemcalendar.moc"
