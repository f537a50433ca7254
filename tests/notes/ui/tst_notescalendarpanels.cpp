/*
 * Runs the calendar sidebar and the agenda view over a fake event source and checks what they
 * show, when they ask for access again and which notes their rows open. A test fills the shared
 * calendar state, wraps it in a store and hands that store to a widget, then goes on changing the
 * state the widget's source reads. Loading starts once a widget is shown and finishes later, so
 * results are awaited with the QTRY macros. Plain comparisons mark what has to hold at that very
 * moment.
 */
#include <QtTest>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/ui/ErrorRetryView.h"
#include "notes/ui/panels/NotesAgendaView.h"
#include "notes/ui/panels/NotesCalendarSidebar.h"
#include "support/FakeCalendarEventSource.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"

using namespace murmela;
using test::FakeCalendarEventSource;

namespace {

// A fixed day, so that no result depends on when the tests run.
const QDate kDay(2026, 3, 4);

CalendarEvent dayEvent(const QString &id, const QString &from, const QString &to, const std::optional<QString> &notes)
{
    CalendarEvent made;
    made.identifier = id;
    made.title = id;
    made.start = QDateTime(kDay, QTime::fromString(from, u"HH:mm"_qs));
    made.end = QDateTime(kDay, QTime::fromString(to, u"HH:mm"_qs));
    made.notes = notes;
    made.calendarTitle = u"Work"_qs;
    return made;
}

// Each call builds a new source and store, but all of them share the caller's state, so a test can
// still alter events or access after the store has moved into a widget.
std::unique_ptr<NotesAgendaStore> storeOn(const std::shared_ptr<FakeCalendarEventSource::State> &state)
{
    NotesAgendaStore::Dependencies dependencies;
    dependencies.source = std::make_unique<FakeCalendarEventSource>(state);
    return std::make_unique<NotesAgendaStore>(std::move(dependencies));
}

// Searches the whole tree below root. A widget counts as visible only when its ancestors are too,
// so root has to be shown first. Zero means either hidden or not there.
int visibleCount(QWidget &root, const QString &name)
{
    int count = 0;
    for (QWidget *widget : root.findChildren<QWidget *>(name))
        count += widget->isVisible() ? 1 : 0;
    return count;
}

} // namespace

class TestNotesCalendarPanels : public QObject
{
    Q_OBJECT

    test::TempHome m_home;
    std::shared_ptr<FakeCalendarEventSource::State> m_calendar;

private Q_SLOTS:
    // Runs before each test, so events, access and request counts never carry over.
    void init() { m_calendar = std::make_shared<FakeCalendarEventSource::State>(); }

    // Also: overlapping events give one busy row; an unlinked row does nothing.
    void theSidebarShowsBusyTimeThenEventsThatOpenTheirNotes()
    {
        // 09:00 to 10:00 and 09:30 to 10:30 run into each other, so the busy time is one stretch,
        // 09:00 to 10:30.
        m_calendar->events = {dayEvent(u"standup"_qs, u"09:00"_qs, u"10:00"_qs, u"murmela://notes/note-1"_qs),
            dayEvent(u"review"_qs, u"09:30"_qs, u"10:30"_qs, std::nullopt)};
        QStringList opened;
        NotesCalendarSidebar sidebar(
            QDateTime(kDay, QTime(12, 0)), [&opened](const QString &id) { opened.append(id); }, storeOn(m_calendar));
        sidebar.show();
        QTRY_COMPARE(visibleCount(sidebar, u"notes.calendarSidebar.busy"_qs), 1);
        QVERIFY(sidebar.findChild<QLabel *>(u"notes.calendarSidebar.onboarding"_qs)->isVisible());

        // The row's name ends in the note id from the link, not in the event's own id. findChild
        // matches whole names, so the bare name below finds only the unlinked row.
        auto *linked = sidebar.findChild<QPushButton *>(u"notes.calendarSidebar.event.note-1"_qs);
        auto *unlinked = sidebar.findChild<QPushButton *>(u"notes.calendarSidebar.event"_qs);
        QVERIFY(linked && unlinked);
        // Clicked before the linked row, while the list is still empty, so that a wrongly opened
        // note would show.
        unlinked->click();
        QVERIFY(opened.isEmpty());
        linked->click();
        QCOMPARE(opened, QStringList {u"note-1"_qs});
    }

    void onlyADayChangeLoadsAgain()
    {
        NotesCalendarSidebar sidebar(QDateTime(kDay, QTime(8, 0)), {}, storeOn(m_calendar));
        // Building the sidebar asks for nothing; the first request comes with showing it.
        QCOMPARE(m_calendar->accessRequests, 0);
        sidebar.show();
        QTRY_COMPARE(m_calendar->accessRequests, 1);
        // From 08:00 to 18:00 the date is the same, so the count stays at 1; the next day's date
        // brings it to 2.
        sidebar.setDate(QDateTime(kDay, QTime(18, 0)));
        QCOMPARE(m_calendar->accessRequests, 1);
        sidebar.setDate(QDateTime(kDay.addDays(1), QTime(8, 0)));
        QTRY_COMPARE(m_calendar->accessRequests, 2);
    }

    void aRefusalShowsTheBannerAndRetryAsksAgain()
    {
        // Has to be set before the view is shown, because the first load already reads it.
        m_calendar->access = CalendarEventSource::Access::refused;
        NotesAgendaView agenda(QDateTime(kDay, QTime(12, 0)), {}, storeOn(m_calendar));
        agenda.show();
        QTRY_VERIFY(agenda.findChild<ErrorRetryView *>());
        auto *banner = agenda.findChild<ErrorRetryView *>();
        QCOMPARE(banner->message(), AppLanguageStore::shared().t(u"notes.agenda.permission"));

        // Both changes come before the click, so that the retry finds access granted and an event
        // to list.
        m_calendar->access = CalendarEventSource::Access::granted;
        m_calendar->events = {dayEvent(u"standup"_qs, u"09:00"_qs, u"10:00"_qs, u"murmela://notes/note-1"_qs)};
        banner->retryButton()->click();
        // Compared without waiting: the click itself has to make the second request, and only the
        // answer may come later.
        QCOMPARE(m_calendar->accessRequests, 2);
        QTRY_VERIFY(agenda.findChild<QPushButton *>(u"notes.agenda.openNote.note-1"_qs));
        QTRY_COMPARE(visibleCount(agenda, u"notes.errorRetry"_qs), 0);
    }

    void theAgendaOpensLinkedNotesAndSaysWhenTheDayIsEmpty()
    {
        m_calendar->events = {dayEvent(u"standup"_qs, u"09:00"_qs, u"10:00"_qs, u"murmela://notes/note-1"_qs),
            dayEvent(u"lunch"_qs, u"12:00"_qs, u"13:00"_qs, std::nullopt)};
        QStringList opened;
        NotesAgendaView agenda(
            QDateTime(kDay, QTime(12, 0)), [&opened](const QString &id) { opened.append(id); }, storeOn(m_calendar));
        agenda.show();
        QTRY_VERIFY(agenda.findChild<QPushButton *>(u"notes.agenda.openNote.note-1"_qs));
        // Counts every push button in the view, so the unlinked lunch event must not get one.
        QCOMPARE(agenda.findChildren<QPushButton *>().size(), 1);
        agenda.findChild<QPushButton *>(u"notes.agenda.openNote.note-1"_qs)->click();
        QCOMPARE(opened, QStringList {u"note-1"_qs});

        agenda.setDate(QDateTime(kDay.addDays(3), QTime(12, 0)));
        QTRY_COMPARE(visibleCount(agenda, u"notes.agenda.empty"_qs), 1);
    }

    // Walking notes of other days: the day shown stays until the next day's answer, with no loading
    // row between, and an answer that shows the same keeps the rows it has.
    void anotherDayKeepsTheRowsUntilItAnswers()
    {
        m_calendar->events = {dayEvent(u"standup"_qs, u"09:00"_qs, u"10:00"_qs, u"murmela://notes/note-1"_qs)};
        NotesAgendaView agenda(QDateTime(kDay, QTime(12, 0)), {}, storeOn(m_calendar));
        agenda.show();
        QTRY_VERIFY(agenda.findChild<QPushButton *>(u"notes.agenda.openNote.note-1"_qs));

        // From here each request waits at a gate of its own until open() is called with that
        // gate's index.
        m_calendar->holdAccess = true;
        agenda.setDate(QDateTime(kDay.addDays(1), QTime(12, 0)));
        QTRY_COMPARE(m_calendar->gates.size(), 1);
        // Gives the view a chance to redraw, so the checks below would catch rows dropped too
        // early.
        QCoreApplication::processEvents();
        QCOMPARE(visibleCount(agenda, u"notes.agenda.openNote.note-1"_qs), 1);
        // Looks for the object itself, so even a hidden progress bar would fail here.
        QVERIFY(!agenda.findChild<QProgressBar *>());
        m_calendar->open(0);
        QTRY_COMPARE(visibleCount(agenda, u"notes.agenda.empty"_qs), 1);
        QTRY_VERIFY(!agenda.findChild<QPushButton *>(u"notes.agenda.openNote.note-1"_qs));

        // The pointer turns null when this very label is destroyed. Looking it up by name again
        // would also accept a newly built one.
        const QPointer<QLabel> empty = agenda.findChild<QLabel *>(u"notes.agenda.empty"_qs);
        agenda.setDate(QDateTime(kDay.addDays(2), QTime(12, 0)));
        QTRY_COMPARE(m_calendar->gates.size(), 2);
        m_calendar->open(1);
        QTRY_VERIFY(!agenda.store().isLoading());
        // processEvents() alone may leave deleteLater() requests pending. Sending them here makes
        // sure a replaced label is really gone before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
    }

    // An event's title from the calendar is shown as the text it is, in the agenda and the sidebar.
    void eventTitlesAreShownAsPlainText()
    {
        // The tags matter: a QLabel left on its default format would take this title for rich text
        // and hide part of it.
        const QString title = u"<b>Standup</b> <!-- room 4 -->"_qs;
        CalendarEvent event = dayEvent(u"standup"_qs, u"09:00"_qs, u"10:00"_qs, u"murmela://notes/note-1"_qs);
        event.title = title;
        m_calendar->events = {event};
        NotesAgendaView agenda(QDateTime(kDay, QTime(12, 0)), {}, storeOn(m_calendar));
        agenda.show();
        QTRY_VERIFY(!test::labelFormatsShowing(&agenda, title).isEmpty());
        QCOMPARE(test::labelFormatsShowing(&agenda, title), QList<Qt::TextFormat>({Qt::PlainText}));
        NotesCalendarSidebar sidebar(QDateTime(kDay, QTime(12, 0)), {}, storeOn(m_calendar));
        sidebar.show();
        QTRY_VERIFY(!test::labelFormatsShowing(&sidebar, title).isEmpty());
        QCOMPARE(test::labelFormatsShowing(&sidebar, title), QList<Qt::TextFormat>({Qt::PlainText}));
    }
};

MURMELA_TEST_MAIN(TestNotesCalendarPanels)
#include "tst_notescalendarpanels.moc"
