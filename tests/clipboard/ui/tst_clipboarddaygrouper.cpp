/*
 * Checks how a list of copied entries is cut into day sections, with the newest day on top and the
 * list's own order kept within a day. Each data row gives a time zone, a current time, entries as
 * id=utc and the expected sections written as one string. The test turns the entries into a list,
 * hands it over with a calendar fixed to that row, and compares the sections' description with the
 * string. Nothing depends on the machine's clock, zone or language.
 */
#include <QtTest>

#include "clipboard/ui/ClipboardDayGrouper.h"
#include "support/TestMain.h"

using namespace murmela;
using Calendar = ClipboardDayGrouper::Calendar;

namespace {

// Just the id and the copy time are set, which is all that describe and the expected strings need.
// The trailing Z in the text makes the time UTC.
ClipboardEntry copiedAt(const QString &id, const QString &utc)
{
    ClipboardEntry entry;
    entry.id = id;
    entry.copiedAt = QDateTime::fromString(utc, Qt::ISODate);
    return entry;
}

// "today=a,b|2025-03-07=c" for the sections' titles and ids.
QString describe(const QList<ClipboardDayGrouper::Section> &sections)
{
    QStringList parts;
    for (const auto &section : sections) {
        QStringList ids;
        for (const ClipboardEntry &entry : section.entries)
            ids.append(entry.id);
        // Title, day id and entry ids go into one string, such as Today@2025-03-14=new, so a
        // single comparison covers the labels, the dates, the order of sections and the order
        // within them.
        parts.append(section.title + QLatin1Char('@') + section.id + QLatin1Char('=') + ids.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

class TestClipboardDayGrouper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sections_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("entries"); // id=utc
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs << QStringList {} << QString();
        // Berlin is one hour ahead of UTC on this date: 22:59Z is 23:59 on the 13th and 23:01Z is
        // 00:01 on the 14th. The older entry comes first in the list, yet its day comes second.
        QTest::newRow("23:59 and 00:01 local are two days in Berlin")
            << QByteArray("Europe/Berlin") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"late=2025-03-13T22:59:00Z"_qs, u"early=2025-03-13T23:01:00Z"_qs}
            << u"Today@2025-03-14=early|Yesterday@2025-03-13=late"_qs;
        QTest::newRow("the same two minutes are one day in UTC")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"late=2025-03-13T22:59:00Z"_qs, u"early=2025-03-13T23:01:00Z"_qs}
            << u"Yesterday@2025-03-13=late,early"_qs;
        // The list comes in the chosen sort order with pinned entries first: a day keeps it.
        QTest::newRow("within a day the list's order stays, not newest first")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"a=2025-03-14T08:00:00Z"_qs, u"b=2025-03-14T09:00:00Z"_qs, u"c=2025-03-14T08:00:00Z"_qs}
            << u"Today@2025-03-14=a,b,c"_qs;
        QTest::newRow("an older pinned entry stays above the day's newer ones")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"pinned=2025-03-13T08:00:00Z"_qs, u"new=2025-03-14T11:00:00Z"_qs,
                   u"old=2025-03-13T20:00:00Z"_qs}
            << u"Today@2025-03-14=new|Yesterday@2025-03-13=pinned,old"_qs;
        // A day after today gets its date as title, not a label, and still sorts by date above
        // today.
        QTest::newRow("a later day after a clock change sits above today")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"now=2025-03-14T10:00:00Z"_qs, u"future=2025-03-16T10:00:00Z"_qs}
            << u"Mar 16, 2025@2025-03-16=future|Today@2025-03-14=now"_qs;
        QTest::newRow("the day before yesterday has its medium date")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs << QStringList {u"old=2025-03-12T10:00:00Z"_qs}
            << u"Mar 12, 2025@2025-03-12=old"_qs;
        QTest::newRow("last week alone has neither label")
            << QByteArray("UTC") << u"2025-03-14T12:00:00Z"_qs
            << QStringList {u"x=2025-03-06T10:00:00Z"_qs, u"y=2025-03-05T10:00:00Z"_qs}
            << u"Mar 6, 2025@2025-03-06=x|Mar 5, 2025@2025-03-05=y"_qs;
        // 30 March 2025 has 23 hours in Berlin: 24 hours before 00:30 on the 31st is the 29th.
        QTest::newRow("yesterday across the spring change is the calendar day")
            << QByteArray("Europe/Berlin") << u"2025-03-30T22:30:00Z"_qs
            << QStringList {u"sun=2025-03-29T23:30:00Z"_qs, u"sat=2025-03-29T22:30:00Z"_qs}
            << u"Yesterday@2025-03-30=sun|Mar 29, 2025@2025-03-29=sat"_qs;
        // Now is 23:30 on 2 November in New York, and that day has 25 hours. Going back 24 hours
        // gives 00:30 on the same day, so counting hours would call today yesterday.
        QTest::newRow("and across the autumn change")
            << QByteArray("America/New_York") << u"2025-11-03T04:30:00Z"_qs
            << QStringList {u"sun=2025-11-02T04:30:00Z"_qs, u"sat=2025-11-02T03:30:00Z"_qs}
            << u"Today@2025-11-02=sun|Yesterday@2025-11-01=sat"_qs;
    }
    void sections()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QStringList, entries);
        QFETCH(QString, expected);
        QList<ClipboardEntry> list;
        // The id is what stands before the first equals sign, and the time is the rest.
        for (const QString &item : entries)
            list.append(copiedAt(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1)));
        // The US English locale fixes the form of the dates in the titles, as in Mar 6, 2025.
        const Calendar calendar {
            QTimeZone(zone), QLocale(QLocale::English, QLocale::UnitedStates), QDateTime::fromString(now, Qt::ISODate)};
        QCOMPARE(describe(ClipboardDayGrouper::sections(list, u"Today"_qs, u"Yesterday"_qs, calendar)), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardDayGrouper)
#include "tst_clipboarddaygrouper.moc"
