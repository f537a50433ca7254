/*
 * Checks two things against a time zone passed in by the test: which midnights the strip returns
 * around a moment, and which notes belong to one day. The first runs once per row of its _data
 * table and compares plain dates. The second builds four notes close to midnight and reads back
 * their ids in order.
 */
#include <QtTest>

#include "notes/records/NotesCalendarStrip.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The creation time lies a day before the update, so a lookup that went by createdAt would put the
// note on the wrong day and fail the test.
NoteItem updated(const QString &id, const QDateTime &at)
{
    NoteItem note;
    note.id = id;
    note.updatedAt = at;
    note.createdAt = at.addDays(-1);
    return note;
}

} // namespace

class TestNotesCalendarStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Days are calendar days of the zone: midnights, also across a daylight-saving change.
    void daysAroundADay_data()
    {
        QTest::addColumn<QDateTime>("around");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QList<QDate>>("expected");
        const QTimeZone berlin("Europe/Berlin");
        QTest::addRow("radius 0") << QDateTime(QDate(2026, 3, 1), QTime(15, 0), berlin) << 0
                                  << QList<QDate> {QDate(2026, 3, 1)};
        // A Sunday: Thursday before to Wednesday after.
        QTest::addRow("radius 3 around a Sunday")
            << QDateTime(QDate(2026, 3, 1), QTime(9, 0), berlin) << 3
            << QList<QDate> {QDate(2026, 2, 26), QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1),
                   QDate(2026, 3, 2), QDate(2026, 3, 3), QDate(2026, 3, 4)};
        // 29 March 2026 has only 23 hours in Berlin. Stepping 24 hours on from its midnight would
        // give 01:00 on the 30th, which the midnight check in the test rejects.
        QTest::addRow("across the spring change") << QDateTime(QDate(2026, 3, 29), QTime(12, 0),
            berlin) << 1 << QList<QDate> {QDate(2026, 3, 28), QDate(2026, 3, 29), QDate(2026, 3, 30)};
        QTest::addRow("negative radius") << QDateTime(QDate(2026, 3, 1), QTime(9, 0), berlin) << -1 << QList<QDate> {};
    }
    void daysAroundADay()
    {
        QFETCH(QDateTime, around);
        QFETCH(int, radius);
        QFETCH(QList<QDate>, expected);
        const QTimeZone berlin("Europe/Berlin");
        const QList<QDateTime> days = NotesCalendarStrip::days(around, radius, berlin);
        QList<QDate> dates;
        for (const QDateTime &day : days) {
            // The conversion to Berlin comes first, so the check holds whatever zone the returned
            // moment is expressed in.
            QCOMPARE(day.toTimeZone(berlin).time(), QTime(0, 0));
            dates.append(day.toTimeZone(berlin).date());
        }
        QCOMPARE(dates, expected);
    }

    // A note counts on the day of its last update in the zone, latest first, ties in input order.
    void notesOfADay()
    {
        const QTimeZone berlin("Europe/Berlin");
        const QDateTime lateEvening(QDate(2026, 5, 4), QTime(23, 59), berlin);
        const QDateTime nextMorning(QDate(2026, 5, 5), QTime(0, 1), berlin);
        const QList<NoteItem> notes {updated(QStringLiteral("a"), lateEvening),
            updated(QStringLiteral("b"), nextMorning), updated(QStringLiteral("c"), lateEvening.addSecs(-3600)),
            updated(QStringLiteral("d"), lateEvening)};
        QStringList ids;
        for (const NoteItem &note : NotesCalendarStrip::notes(notes, lateEvening, berlin))
            ids.append(note.id);
        // a and d share 23:59 and keep their input order, c follows with 22:59, and b at 00:01
        // belongs to the 5th.
        QCOMPARE(ids, (QStringList {QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("c")}));
        // In UTC both Berlin times, and the hour before, fall on the 4th.
        QCOMPARE(NotesCalendarStrip::notes(notes, nextMorning, QTimeZone::utc()).size(), 4);
        QVERIFY(NotesCalendarStrip::notes({}, lateEvening, berlin).isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCalendarStrip)
#include "tst_notescalendarstrip.moc"
