/*
 * Runs NotesAgendaStore on a scripted calendar, the notes database of a fixture and a clock the
 * test sets. Tests fill the shared calendar state, let a store load a day to its end, and then
 * read its items, busy blocks, error text and the links written to the database. The expected
 * times depend on Europe/Berlin, which is set once before the first test. The last two tests hold
 * the calendar's answer back and release it by hand, to check loads that overlap or outlive their
 * store.
 */
#include <QtTest>

#include <ctime>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAgendaStore.h"
#include "support/FakeCalendarEventSource.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::FakeCalendarEventSource;
using test::NotesFixture;
using test::runTask;

namespace {

// A day on which the clocks go forward in Berlin, and an ordinary one.
const QDate kSpringForward(2026, 3, 29);
// In winter time, one hour ahead of UTC, so 09:30 on this day is stored as 08:30Z.
const QDate kDay(2026, 3, 4);

// The clock text needs two digits for the hour, as in "09:00". Local time means Berlin here,
// because initTestCase has set the zone before this is called.
QDateTime at(const QDate &day, const QString &clock)
{
    return QDateTime(day, QTime::fromString(clock, u"HH:mm"_qs), Qt::LocalTime);
}

// "<day offset> HH:mm|<day offset> HH:mm" from `day`.
CalendarEvent eventFrom(const QDate &day, const QString &span)
{
    // With 4 March as the day, "-1 22:00|0 10:00" gives 3 March 22:00 to 4 March 10:00. Each end
    // counts its offset from the given day, not from the other end.
    const QStringList ends = span.split(u'|');
    auto point = [&](const QString &text) {
        const QStringList parts = text.split(u' ');
        return at(day.addDays(parts[0].toInt()), parts[1]);
    };
    CalendarEvent event;
    // Built from the span, so events with different spans in one row also have different
    // identifiers.
    event.identifier = u"e-"_qs + span;
    event.title = span;
    event.start = point(ends[0]);
    event.end = point(ends[1]);
    event.calendarTitle = u"Work"_qs;
    return event;
}

// Always runs from 09:30 to 10:00 on kDay; tests that need another time change it afterwards. An
// empty title passed here is still a title that is set, so a test for a missing one has to reset
// it.
CalendarEvent linkedEvent(const QString &identifier, const QString &title, const QString &notes)
{
    CalendarEvent event;
    event.identifier = identifier;
    event.title = title;
    event.start = at(kDay, u"09:30"_qs);
    event.end = at(kDay, u"10:00"_qs);
    event.notes = notes;
    event.calendarTitle = u"Work"_qs;
    return event;
}

} // namespace

class TestNotesAgendaStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesFixture> m_notes;
    // Shared with the calendar source that each store owns. The test can therefore change events,
    // make requests fail or open gates on a running store, and even after the store is gone.
    std::shared_ptr<FakeCalendarEventSource::State> m_calendar;
    // Read through a function each time the store asks for the time, so changing it also moves the
    // clock of a store that already exists.
    QDateTime m_now;

    std::unique_ptr<NotesAgendaStore> makeStore()
    {
        NotesAgendaStore::Dependencies dependencies;
        dependencies.source = std::make_unique<FakeCalendarEventSource>(m_calendar);
        // A plain pointer into m_notes. The stores are locals of the test functions, so they are
        // gone before cleanup resets the fixture.
        dependencies.database = m_notes->db.get();
        dependencies.now = [this] { return m_now; };
        return std::make_unique<NotesAgendaStore>(std::move(dependencies));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // tzset makes the C library read the changed variable. It has to happen before any local
        // time is worked out, or the day lengths and UTC times expected below would depend on the
        // machine.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init()
    {
        m_notes = std::make_unique<NotesFixture>();
        m_calendar = std::make_shared<FakeCalendarEventSource::State>();
        // 08:00 UTC, which is 09:00 in Berlin. Tests find this value again as a link's creation
        // time.
        m_now = QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC);
    }

    void cleanup() { m_notes.reset(); }

    void busyBlocksClipAndMergeInStartOrder_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("events");
        // Minutes from the day's start.
        QTest::addColumn<QStringList>("blocks");

        QTest::newRow("no events") << kDay << QStringList() << QStringList();
        // 09:00 is minute 540 and 11:00 is minute 660. An end equal to the next start leaves no
        // gap, so one block results; the next row shows that a single minute is enough to keep
        // two.
        QTest::newRow("touching merge") << kDay << QStringList {u"0 09:00|0 10:00"_qs, u"0 10:00|0 11:00"_qs}
                                        << QStringList {u"540-660"_qs};
        QTest::newRow("a minute apart") << kDay << QStringList {u"0 09:00|0 10:00"_qs, u"0 10:01|0 11:00"_qs}
                                        << QStringList {u"540-600"_qs, u"601-660"_qs};
        // The merged end must be the later of the two. Taking the end of the last event would give
        // 660 instead of 720.
        QTest::newRow("nested keeps the outer end")
            << kDay << QStringList {u"0 09:00|0 12:00"_qs, u"0 10:00|0 11:00"_qs} << QStringList {u"540-720"_qs};
        QTest::newRow("all day") << kDay << QStringList {u"0 00:00|1 00:00"_qs} << QStringList {u"0-1440"_qs};
        // The two hours before midnight are cut off: the block starts at 0 and ends at 10:00,
        // minute 600.
        QTest::newRow("from the day before")
            << kDay << QStringList {u"-1 22:00|0 10:00"_qs} << QStringList {u"0-600"_qs};
        QTest::newRow("zero length") << kDay << QStringList {u"0 09:00|0 09:00"_qs} << QStringList();
        QTest::newRow("into the next day")
            << kDay << QStringList {u"0 23:00|1 01:00"_qs} << QStringList {u"1380-1440"_qs};
        // 23 hours: the clocks skip 02:00 to 03:00.
        QTest::newRow("clocks go forward, all day")
            << kSpringForward << QStringList {u"0 00:00|1 00:00"_qs} << QStringList {u"0-1380"_qs};
        // Only eight hours have passed at 09:00 on this day, so the block starts at minute 480 and
        // not 540.
        QTest::newRow("clocks go forward, after the change")
            << kSpringForward << QStringList {u"0 09:00|0 10:00"_qs} << QStringList {u"480-540"_qs};
    }

    void busyBlocksClipAndMergeInStartOrder()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, events);
        QFETCH(QStringList, blocks);
        for (const QString &span : events)
            m_calendar->events.append(eventFrom(day, span));
        auto store = makeStore();
        const QDateTime noon = at(day, u"12:00"_qs);
        runTask(store->load(noon));
        // Each event becomes an item, even the one of zero length that gives no busy block.
        QCOMPARE(store->items().size(), events.size());

        // secsTo counts the time that really passes between two moments, so on the day of the
        // clock change the minutes follow the day's true length and not the numbers on the clock.
        const QDateTime dayStart = day.startOfDay();
        QStringList minutes;
        for (const NotesAgendaStore::BusyBlock &block : store->busyBlocks(noon))
            minutes.append(QStringLiteral("%1-%2")
                               .arg(dayStart.secsTo(block.startDate) / 60)
                               .arg(dayStart.secsTo(block.endDate) / 60));
        QCOMPARE(minutes, blocks);
    }

    void theDayWindowFollowsTheClockChange()
    {
        // The window has to run from one local midnight to the next. Adding 24 hours to the start
        // would be an hour off on both days, 23 hours long in March and 25 in October. The times
        // asked for lie after the change in spring and before it in autumn, so the window covers
        // the whole day from either side.
        const auto [start, end] = NotesAgendaStore::dayWindow(at(kSpringForward, u"15:00"_qs));
        QCOMPARE(start.secsTo(end), 23 * 3600);
        QCOMPARE(start, kSpringForward.startOfDay());
        const auto [autumnStart, autumnEnd] = NotesAgendaStore::dayWindow(at(QDate(2026, 10, 25), u"01:00"_qs));
        QCOMPARE(autumnStart.secsTo(autumnEnd), 25 * 3600);
    }

    void busyBlockIdentityIsSecondsWithAPoint()
    {
        const NotesAgendaStore::BusyBlock first {
            QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QDateTime::fromSecsSinceEpoch(3600, Qt::UTC)};
        // Whole seconds still carry ".0" and half a second shows as ".5": 1772611200500 ms becomes
        // 1772611200.5. A formatting that drops the zero, rounds to seconds or switches to an
        // exponent would change the identity.
        QCOMPARE(first.identity(), u"0.0-3600.0"_qs);
        const NotesAgendaStore::BusyBlock later {QDateTime::fromMSecsSinceEpoch(1772611200500, Qt::UTC),
            QDateTime::fromMSecsSinceEpoch(1772614800000, Qt::UTC)};
        QCOMPARE(later.identity(), u"1772611200.5-1772614800.0"_qs);
    }

    void theFirstIdLinkNamesTheNote_data()
    {
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<std::optional<QString>>("noteID");

        // QFETCH checks for the exact column type, so each value is wrapped in std::optional by
        // hand. This also keeps missing notes apart from notes that hold no link.
        QTest::newRow("no notes") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("no address") << std::optional<QString>(u"Room 4"_qs) << std::optional<QString>();
        QTest::newRow("title link, then two ids")
            << std::optional<QString>(u"[[Meeting]] murmela://notes/abc-123 murmela://notes/def"_qs)
            << std::optional<QString>(u"abc-123"_qs);
        QTest::newRow("title links only")
            << std::optional<QString>(u"[[Meeting]] and [[Plan]]"_qs) << std::optional<QString>();
    }

    void theFirstIdLinkNamesTheNote()
    {
        QFETCH(std::optional<QString>, notes);
        QFETCH(std::optional<QString>, noteID);
        // A link in [[ ]] names a title and not an id, so it is passed over. Of several addresses
        // the first counts, and its id ends at the space.
        QCOMPARE(NotesAgendaStore::linkedNoteID(notes), noteID);
    }

    // Also: a note this database does not hold gets no row; the first write's time stays.
    void aLoadRecordsTheLinksOfExistingNotes()
    {
        const NoteItem note = m_notes->note(u"Standup notes"_qs);
        const QString address = u"murmela://notes/"_qs;
        // Three cases in one load: a note that exists, an id that no note has, and an event
        // without an identifier. All start at 09:30, so the items keep this order and can be read
        // by index.
        m_calendar->events = {linkedEvent(u"ABC123"_qs, u"Standup"_qs, address + note.id),
            linkedEvent(u"GONE1"_qs, u"Retro"_qs, address + u"0190ffff-0000-7000-8000-000000000000"_qs),
            linkedEvent(QString(), u"Anonymous"_qs, address + note.id)};
        auto store = makeStore();
        runTask(store->load(at(kDay, u"12:00"_qs)));

        QCOMPARE(store->items().size(), 3);
        // The item still carries the id it found, although the database has no such note. Only the
        // link row is withheld.
        QCOMPARE(store->items()[1].noteID, u"0190ffff-0000-7000-8000-000000000000"_qs);
        // An event without an identifier gets an id of the store's own, but no link row: the note
        // has just one link below, the one of ABC123.
        QVERIFY(!store->items()[2].id.isEmpty());
        QCOMPARE(store->items()[2].noteID, note.id);
        QList<NoteCalendarLink> links = m_notes->db->calendarLinks(note.id);
        QCOMPARE(links.size(), 1);
        NoteCalendarLink link = links.first();
        // Made of the provider, the event's identifier and "single", with no occurrence key set.
        // As it holds neither title nor time, a later load of the same event finds the same row.
        QCOMPARE(link.id, u"evolution-data-server:ABC123:single"_qs);
        QCOMPARE(link.provider, u"evolution-data-server"_qs);
        QCOMPARE(link.providerItemID, u"ABC123"_qs);
        QCOMPARE(link.relationKind, u"event"_qs);
        QCOMPARE(link.occurrenceKey, std::nullopt);
        QCOMPARE(link.titleSnapshot, u"Standup"_qs);
        QCOMPARE(link.startAt, u"2026-03-04T08:30:00Z"_qs);
        QCOMPARE(link.endAt, u"2026-03-04T09:00:00Z"_qs);
        QCOMPARE(link.createdAt, u"2026-03-04T08:00:00Z"_qs);
        QCOMPARE(link.updatedAt, link.createdAt);
        QVERIFY(m_notes->db->calendarLinks(u"0190ffff-0000-7000-8000-000000000000"_qs).isEmpty());

        // The same identifier with a new title, one hour later. The row must be updated in place:
        // still one link, with the new title and an updatedAt of 09:00Z.
        m_calendar->events = {linkedEvent(u"ABC123"_qs, u"Daily standup"_qs, address + note.id)};
        m_now = m_now.addSecs(3600);
        runTask(store->load(at(kDay, u"12:00"_qs)));
        links = m_notes->db->calendarLinks(note.id);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().titleSnapshot, u"Daily standup"_qs);
        QCOMPARE(links.first().createdAt, u"2026-03-04T08:00:00Z"_qs);
        QCOMPARE(links.first().updatedAt, u"2026-03-04T09:00:00Z"_qs);
    }

    void itemsAreSortedStablyWithTheUntitledText()
    {
        CalendarEvent late = linkedEvent(u"late"_qs, u"Late"_qs, QString());
        late.start = at(kDay, u"15:00"_qs);
        late.end = at(kDay, u"16:00"_qs);
        CalendarEvent untitled = linkedEvent(u"first"_qs, QString(), QString());
        // Takes away the title that linkedEvent has set. Only a missing title gets the placeholder
        // text, while the event after it keeps its empty one.
        untitled.title.reset();
        CalendarEvent empty = linkedEvent(u"second"_qs, QString(), QString());
        // The latest event comes first, so the items have to be sorted. The other two start at the
        // same time and must keep their order, which a sort that is not stable would not promise.
        m_calendar->events = {late, untitled, empty};
        auto store = makeStore();
        runTask(store->load(at(kDay, u"12:00"_qs)));
        QStringList ids;
        for (const auto &item : store->items())
            ids.append(item.id);
        QCOMPARE(ids, (QStringList {u"first"_qs, u"second"_qs, u"late"_qs}));
        QCOMPARE(store->items()[0].title, AppLanguageStore::shared().t(u"notes.agenda.untitled"));
        // Without this the comparison above would also hold if the text lookup gave back an empty
        // string for both.
        QVERIFY(!store->items()[0].title.isEmpty());
        QCOMPARE(store->items()[1].title, QString());
        QVERIFY(!store->items()[0].noteID);
    }

    void refusalClearsTheItemsAndAFailedRequestKeepsThem()
    {
        m_calendar->events = {linkedEvent(u"ABC"_qs, u"Standup"_qs, QString())};
        auto store = makeStore();
        runTask(store->load(at(kDay, u"12:00"_qs)));
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->errorMessage(), std::nullopt);

        // A request that fails sets the error text but leaves the earlier item in place, so the
        // view does not go blank. isLoading must still return to false.
        m_calendar->failure = Error(u"EvolutionDataServer"_qs, 2, u"The registry broke"_qs);
        runTask(store->load(at(kDay, u"12:00"_qs)));
        QCOMPARE(store->errorMessage(), u"The registry broke"_qs);
        QCOMPARE(store->items().size(), 1);
        QVERIFY(!store->isLoading());

        // The failure has to be cleared first, so that the refusal is what this load runs into.
        // Refused access empties the items, unlike the failure before.
        m_calendar->failure.reset();
        m_calendar->access = CalendarEventSource::Access::refused;
        runTask(store->load(at(kDay, u"12:00"_qs)));
        QCOMPARE(store->errorMessage(), AppLanguageStore::shared().t(u"notes.agenda.permission"));
        QVERIFY(store->items().isEmpty());
        QVERIFY(!store->isLoading());
    }

    // The first day's answer comes last; the newer load's day stays shown.
    void aStaleLoadIsDropped()
    {
        // The names are labels only: the first event lies on 4 March and the second, moved by a
        // day below, on 5 March. Each load should show just its own day's event.
        CalendarEvent monday = linkedEvent(u"monday"_qs, u"Monday"_qs, QString());
        CalendarEvent tuesday = linkedEvent(u"tuesday"_qs, u"Tuesday"_qs, QString());
        tuesday.start = tuesday.start.addDays(1);
        tuesday.end = tuesday.end.addDays(1);
        m_calendar->events = {monday, tuesday};
        // Makes each load stop when it asks for access and leave a gate behind, which the test
        // opens by index in the order it wants.
        m_calendar->holdAccess = true;
        auto store = makeStore();

        bool firstDone = false;
        bool secondDone = false;
        // Takes everything as parameters, which are copied into the coroutine's frame. Captures
        // would stay in the lambda object, and a coroutine that is still suspended could outlive
        // it.
        auto first = [](NotesAgendaStore *s, QDateTime day, bool *done) -> QCoro::Task<void> {
            co_await s->load(day);
            *done = true;
        };
        // A QCoro task starts running when it is called, so both loads are already waiting at
        // their gates when the next lines count them. The tasks are kept in locals until the end
        // of the test.
        QCoro::Task<void> firstLoad = first(store.get(), at(kDay, u"12:00"_qs), &firstDone);
        QCoro::Task<void> secondLoad = first(store.get(), at(kDay.addDays(1), u"12:00"_qs), &secondDone);
        QCOMPARE(m_calendar->gates.size(), 2);
        QVERIFY(store->isLoading());

        // Answers the newer load first. isLoading turns false although the older load is still
        // waiting, so the flag follows the newest load alone.
        m_calendar->open(1);
        QTRY_VERIFY(secondDone);
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->items().first().id, u"tuesday"_qs);
        QVERIFY(!store->isLoading());

        // The older load now runs to its end, but must change neither the items nor the loading
        // flag.
        m_calendar->open(0);
        QTRY_VERIFY(firstDone);
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->items().first().id, u"tuesday"_qs);
        QVERIFY(!store->isLoading());
    }

    // The store may go while a load waits for the calendar.
    void aLoadOutlivingItsStoreEndsQuietly()
    {
        m_calendar->holdAccess = true;
        auto store = makeStore();
        bool done = false;
        auto run = [](NotesAgendaStore *s, bool *finished) -> QCoro::Task<void> {
            // The day does not matter here, as the calendar holds no events. After the wait the
            // lambda no longer uses the store pointer, which is dangling by then.
            co_await s->load(QDateTime::currentDateTime());
            *finished = true;
        };
        QCoro::Task<void> pending = run(store.get(), &done);
        // Destroys the store while its load waits at the gate. The gate lives in the shared
        // calendar state, so it can still be opened, and the load must then finish without
        // touching the store.
        store.reset();
        m_calendar->open(0);
        QTRY_VERIFY(done);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesAgendaStore)
#include "tst_notesagendastore.moc"
