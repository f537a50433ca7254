/*
 * Checks how a draft becomes a saved calendar event plus a link row on its note, and what happens
 * when the calendar side refuses. Each test gets a new rig, which supplies a fake calendar, a
 * database and a fixed clock. A test sets the fake's switches first, then runs the writer's task
 * to its end, then reads both the events the fake recorded and the links in the database. The two
 * must agree on success, and after a failure no link may exist. The last test swaps out the
 * installed environment, so its order of steps matters.
 */
#include <QtTest>

#include "base/Dates.h"
#include "notes/services/NotesEventKitWriter.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/ThrownError.h"

#include "notes/ReminderTestSupport.h"

using namespace murmela;
using test::ReminderRig;
using test::runTask;

namespace {

// The 15 seconds come back in the link's createdAt, so a writer that took the real clock or
// dropped the seconds would fail the comparison.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0, 15), Qt::UTC);
const QDateTime kStart(QDate(2026, 3, 4), QTime(14, 30), Qt::UTC);

// Leaves the body snippet and the calendar identifier at their defaults; the tests that need them
// set them afterwards. The 45 minutes fix the end at 15:15 for the 14:30 start.
NotesEventCreateDraft draftFor(const QString &noteID, const QString &title = u"Standup"_qs)
{
    NotesEventCreateDraft draft;
    draft.title = title;
    draft.startDate = kStart;
    draft.durationMinutes = 45;
    draft.noteID = noteID;
    return draft;
}

} // namespace

class TestNotesEventKitWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReminderRig> m_rig;
    QString m_noteID;

private Q_SLOTS:
    void init()
    {
        // Runs before each data row as well, so the identifiers start again at saved-1 and no link
        // is left over from the row before.
        m_rig = std::make_unique<ReminderRig>(kNow);
        m_noteID = m_rig->note(QStringLiteral("Planning")).id;
    }

    void cleanup() { m_rig.reset(); }

    void theEventAndItsLinkFollowTheDraft_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("eventTitle");
        QTest::addColumn<QString>("notesAfterAddress");

        const QString address = u"murmela://notes/"_qs;
        QTest::newRow("title kept with its spaces") << u"  Standup  "_qs << QString() << u"  Standup  "_qs << QString();
        QTest::newRow("blank title") << u" \n\t"_qs << u"  \n"_qs << u"Untitled"_qs << QString();
        QTest::newRow("snippet trimmed") << u"Standup"_qs << u"\n  Agenda: budget  \n"_qs << u"Standup"_qs
                                         << u"\n\nAgenda: budget"_qs;
        // The two leading spaces are trimmed before the cut. If the cut came first, 278 x would
        // remain instead of 280.
        QTest::newRow("long snippet cut to 280")
            << u"Standup"_qs << (u"  "_qs + QString(1000, u'x')) << u"Standup"_qs << (u"\n\n"_qs + QString(280, u'x'));
        // The 280th character is one emoji of two code points: kept whole.
        const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
        // The thumb with its skin tone takes four UTF-16 units, so the kept text is 279 + 4 = 283
        // units long but 280 characters. Cutting at 280 units would split the first surrogate
        // pair.
        QTest::newRow("characters, not code units") << u"Standup"_qs << (QString(279, u'a') + thumb + u"bbb"_qs)
                                                    << u"Standup"_qs << (u"\n\n"_qs + QString(279, u'a') + thumb);
    }

    void theEventAndItsLinkFollowTheDraft()
    {
        QFETCH(QString, title);
        QFETCH(QString, snippet);
        QFETCH(QString, eventTitle);
        QFETCH(QString, notesAfterAddress);
        NotesEventCreateDraft draft = draftFor(m_noteID, title);
        draft.bodySnippet = snippet;
        draft.calendarIdentifier = u"work"_qs;

        const QString identifier = runTask(NotesEventKitWriter::createConfirmed(draft));
        QCOMPARE(identifier, u"saved-1"_qs);
        QCOMPARE(m_rig->calendar.saved.size(), 1);
        const auto &[event, calendarID] = m_rig->calendar.saved.first();
        QCOMPARE(calendarID, std::optional(u"work"_qs));
        QCOMPARE(event.title, eventTitle);
        // The address stands directly at the start of the notes, and a snippet follows after one
        // blank line. With a blank snippet nothing follows, not even a newline.
        QCOMPARE(event.notes, u"murmela://notes/"_qs + m_noteID + notesAfterAddress);
        QCOMPARE(event.start, kStart);
        QCOMPARE(event.end, kStart.addSecs(45 * 60));

        const QList<NoteCalendarLink> links = m_rig->db->calendarLinks(m_noteID);
        QCOMPARE(links.size(), 1);
        NoteCalendarLink expected;
        // The link id is built from the provider, the identifier the store gave and the word
        // single, so it differs whenever the store's identifier does.
        expected.id = u"evolution-data-server:saved-1:single"_qs;
        expected.noteID = m_noteID;
        expected.provider = u"evolution-data-server"_qs;
        expected.providerItemID = u"saved-1"_qs;
        expected.relationKind = u"event"_qs;
        expected.titleSnapshot = eventTitle;
        expected.startAt = u"2026-03-04T14:30:00Z"_qs;
        expected.endAt = u"2026-03-04T15:15:00Z"_qs;
        expected.createdAt = u"2026-03-02T09:00:15Z"_qs;
        expected.updatedAt = expected.createdAt;
        QCOMPARE(links.first(), expected);
    }

    void theLinkHoldsTheStoresTitleAndEachEventLinksApart()
    {
        // The store answers with another title than the draft's "Standup". The link must take the
        // store's version, since that is what the calendar shows.
        m_rig->calendar.savedTitle = u"Standup (work)"_qs;
        QCOMPARE(runTask(NotesEventKitWriter::createConfirmed(draftFor(m_noteID))), u"saved-1"_qs);
        QCOMPARE(runTask(NotesEventKitWriter::createConfirmed(draftFor(m_noteID))), u"saved-2"_qs);
        const QList<NoteCalendarLink> links = m_rig->db->calendarLinks(m_noteID);
        QCOMPARE(links.size(), 2);
        QCOMPARE_NE(links.at(0).id, links.at(1).id);
        for (const NoteCalendarLink &link : links) {
            QCOMPARE(link.noteID, m_noteID);
            QCOMPARE(link.titleSnapshot, u"Standup (work)"_qs);
        }
    }

    void aRefusedEventIsNotLinked_data()
    {
        QTest::addColumn<bool>("noAccess");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("noIdentifier");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("no access") << true << false << false << u"NotesEventKitWriter"_qs << 1
                                   << u"Murmela cannot reach your calendar. Check that the desktop's calendar service "
                                      "(Evolution Data Server) is running."_qs;
        QTest::newRow("store refuses the save")
            << false << true << false << u"e-client-error-quark"_qs << 7 << u"Permission denied"_qs;
        QTest::newRow("saved without identifier")
            << false << false << true << u"NotesEventKitWriter"_qs << 2 << u"The event could not be created."_qs;
    }

    void aRefusedEventIsNotLinked()
    {
        QFETCH(bool, noAccess);
        QFETCH(bool, saveFails);
        QFETCH(bool, noIdentifier);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        m_rig->calendar.refuses = noAccess;
        // The row expects these same three values back, which shows that the store's error reaches
        // the caller unchanged instead of being wrapped in the writer's own domain.
        if (saveFails)
            m_rig->calendar.saveError = Error(u"e-client-error-quark"_qs, 7, u"Permission denied"_qs);
        m_rig->calendar.givesIdentifiers = !noIdentifier;

        const std::optional<test::ThrownError> thrown
            = test::failureOf(NotesEventKitWriter::createConfirmed(draftFor(m_noteID)));
        QVERIFY(thrown);
        QCOMPARE(thrown->domain, domain);
        QCOMPARE(thrown->code, code);
        QCOMPARE(thrown->message, message);
        QVERIFY(m_rig->db->calendarLinks(m_noteID).isEmpty());
        // Only a refusal of access comes before the save, so only there must the fake calendar
        // have recorded nothing. The other two rows fail at the save or after it.
        if (noAccess)
            QVERIFY(m_rig->calendar.saved.isEmpty());
    }

    void theWritableCalendarsNeedAccess()
    {
        m_rig->calendar.calendars = {{u"personal"_qs, u"Personal"_qs}, {u"work"_qs, u"Work"_qs}};
        QCOMPARE(runTask(NotesEventKitWriter::writableCalendars()), m_rig->calendar.calendars);
        // The fake still holds both calendars here, so the empty list can only come from the
        // refusal.
        m_rig->calendar.refuses = true;
        QVERIFY(runTask(NotesEventKitWriter::writableCalendars()).isEmpty());
        // Replaces the rig's environment with an empty one, so this has to stay the last step. A
        // missing environment then acts like refused access: an empty list, and code 1 from
        // creating an event.
        ReminderEnvironment::install({});
        QVERIFY(runTask(NotesEventKitWriter::writableCalendars()).isEmpty());
        QCOMPARE(test::failureOf(NotesEventKitWriter::createConfirmed(draftFor(m_noteID)))->code, 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesEventKitWriter)
#include "tst_noteseventkitwriter.moc"
