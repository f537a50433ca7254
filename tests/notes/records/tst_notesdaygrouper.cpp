/*
 * Feeds lists of notes with fixed times, zones and a fixed "now" to the day grouper and compares
 * the sections that come back. Sections are reduced to a small comparable form of id, title and
 * note ids, so a row can state the whole expected result, order included. Most grouping tests pass
 * their own titles for today and yesterday; the last test leaves them out and lets them come from
 * the shared language store, which has to be set before the call.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesDayGrouper.h"
#include "support/TestMain.h"

using namespace murmela;
using NotesDayGrouper::Calendar;
using NotesDayGrouper::Section;

namespace {

// Marker titles that no date format produces, so a section titled by its date cannot be mistaken
// for today or yesterday, and the grouping rows need no language table.
const QString kToday = QStringLiteral("TODAY");
const QString kYesterday = QStringLiteral("YESTERDAY");

QDateTime local(const QTimeZone &zone, QDate day, QTime time)
{
    return QDateTime(day, time, zone);
}

// Fills the note by position, so the values must follow the field order of NoteItem. The id also
// serves as the third value, and both time fields get the same moment.
NoteItem noteAt(const QString &id, const QDateTime &updatedAt)
{
    return {id, QStringLiteral("f1"), id, QString(), {}, QStringLiteral("[]"), false, updatedAt, updatedAt, {}};
}

// US English is fixed here because the expected section titles, such as "Mar 14, 2025", depend on
// the locale.
Calendar calendarAt(const QTimeZone &zone, const QDateTime &now)
{
    return {zone, QLocale(QLocale::English, QLocale::UnitedStates), now};
}

QStringList idsOf(const QList<NoteItem> &notes)
{
    QStringList ids;
    for (const NoteItem &note : notes)
        ids.append(note.id);
    return ids;
}

// What a test compares of a section: its id, its title and the ids of its notes in order. The
// defaulted comparison covers all three, so a wrong order of notes fails as well.
struct Shape
{
    QString id;
    QString title;
    QStringList notes;
    bool operator==(const Shape &) const = default;
};

QList<Shape> shapeOf(const QList<Section> &sections)
{
    QList<Shape> shape;
    for (const Section &section : sections)
        shape.append({section.id, section.title, idsOf(section.notes)});
    return shape;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a differing section, for example as 2025-03-14|TODAY|first,second. The text
// is copied with qstrdup because QtTest frees the returned buffer itself with delete[].
template <> char *toString(const Shape &shape)
{
    return qstrdup(qPrintable(shape.id + u'|' + shape.title + u'|' + shape.notes.join(u',')));
}
} // namespace QTest

class TestNotesDayGrouper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noNotesNoSections()
    {
        const QTimeZone zone("Europe/Berlin");
        // With no notes the result must be empty at any moment, so the real clock does no harm
        // here.
        QVERIFY(NotesDayGrouper::sections({}, kToday, kYesterday, calendarAt(zone, QDateTime::currentDateTimeUtc()))
                    .isEmpty());
    }

    // The days are those of the calendar's zone, whatever the UTC dates of the notes are.
    void groupsByLocalDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<NoteItem>>("notes");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<Shape>>("sections");

        // Two minutes apart, yet on two local days. In three of these zones both moments share one
        // UTC date: in Kiritimati, 14 hours ahead, they are 09:59 and 10:01 UTC on the 14th, and
        // in Los Angeles 06:59 and 07:01 UTC on the 15th. Grouping by UTC would merge them there.
        // "Now" is days later, so both sections carry dates as titles.
        for (const QByteArray &zoneName : {QByteArray("Europe/Berlin"), QByteArray("America/Los_Angeles"),
                 QByteArray("Pacific/Kiritimati"), QByteArray("UTC")}) {
            const QTimeZone zone(zoneName);
            const QDate day(2025, 3, 14);
            QTest::addRow("23:59 and 00:01 in %s", zoneName.constData())
                << zoneName
                << QList<NoteItem> {noteAt(QStringLiteral("late"), local(zone, day, QTime(23, 59))),
                       noteAt(QStringLiteral("early"), local(zone, day.addDays(1), QTime(0, 1)))}
                << local(zone, QDate(2025, 3, 20), QTime(12, 0))
                << QList<Shape> {
                       {QStringLiteral("2025-03-15"), QStringLiteral("Mar 15, 2025"), {QStringLiteral("early")}},
                       {QStringLiteral("2025-03-14"), QStringLiteral("Mar 14, 2025"), {QStringLiteral("late")}}};
        }

        const QTimeZone berlin("Europe/Berlin");
        const QDateTime now = local(berlin, QDate(2025, 3, 14), QTime(0, 30));
        // Half past midnight makes an hour ago yesterday, at 23:30 on the 13th. The input runs
        // from oldest to newest and the sections must come out the other way round. A day after
        // today gets its date as title, like an old one.
        QTest::newRow("today, yesterday, three days ago and the future")
            << QByteArray("Europe/Berlin")
            << QList<NoteItem> {noteAt(QStringLiteral("old"), now.addDays(-3)),
                   noteAt(QStringLiteral("yesterday"), now.addSecs(-3600)),
                   noteAt(QStringLiteral("today"), now.addSecs(60)), noteAt(QStringLiteral("future"), now.addDays(2))}
            << now
            << QList<Shape> {{QStringLiteral("2025-03-16"), QStringLiteral("Mar 16, 2025"), {QStringLiteral("future")}},
                   {QStringLiteral("2025-03-14"), kToday, {QStringLiteral("today")}},
                   {QStringLiteral("2025-03-13"), kYesterday, {QStringLiteral("yesterday")}},
                   {QStringLiteral("2025-03-11"), QStringLiteral("Mar 11, 2025"), {QStringLiteral("old")}}};

        // In UTC it is still the 13th: the same moments fall on other days than in Berlin.
        const QDateTime utcNow = now.toUTC();
        QTest::newRow("the same moments seen in UTC")
            << QByteArray("UTC")
            << QList<NoteItem> {noteAt(QStringLiteral("a"), now.addSecs(60)),
                   noteAt(QStringLiteral("b"), now.addSecs(-3600))}
            << utcNow
            << QList<Shape> {{QStringLiteral("2025-03-13"), kToday, {QStringLiteral("a"), QStringLiteral("b")}}};

        // Yesterday is the calendar day before, across the night the clocks go forward.
        const QDateTime afterChange = local(berlin, QDate(2025, 3, 31), QTime(0, 10));
        // Ten past midnight on the 31st minus 24 hours is 23:10 on Saturday the 29th, since Sunday
        // lasted 23 hours. Finding yesterday that way would name the wrong day; going back one
        // calendar date gives the 30th.
        QTest::newRow("yesterday across a clock change")
            << QByteArray("Europe/Berlin")
            << QList<NoteItem> {noteAt(QStringLiteral("sunday"), local(berlin, QDate(2025, 3, 30), QTime(23, 50))),
                   noteAt(QStringLiteral("saturday"), local(berlin, QDate(2025, 3, 29), QTime(23, 50)))}
            << afterChange
            << QList<Shape> {{QStringLiteral("2025-03-30"), kYesterday, {QStringLiteral("sunday")}},
                   {QStringLiteral("2025-03-29"), QStringLiteral("Mar 29, 2025"), {QStringLiteral("saturday")}}};

        // A day the clocks change on is 23 or 25 hours long: a note just after its end or just
        // before it falls on the right day, whichever note came before it in the list.
        for (const QDate changes : {QDate(2025, 3, 30), QDate(2025, 10, 26)}) {
            const QString day = changes.toString(u"yyyy-MM-dd"_qs);
            const QString next = changes.addDays(1).toString(u"yyyy-MM-dd"_qs);
            // The list jumps forward over the end of the day and back again, so a day range
            // remembered from the previous note is tested in both directions. "Now" in December
            // keeps the today and yesterday titles out.
            QTest::addRow("a run of notes over the clock change of %s", qPrintable(day))
                << QByteArray("Europe/Berlin")
                << QList<NoteItem> {noteAt(u"night"_qs, local(berlin, changes, QTime(0, 30))),
                       noteAt(u"late"_qs, local(berlin, changes, QTime(23, 30))),
                       noteAt(u"after"_qs, local(berlin, changes.addDays(1), QTime(0, 30))),
                       noteAt(u"noon"_qs, local(berlin, changes, QTime(12, 0))),
                       noteAt(u"before"_qs, local(berlin, changes.addDays(-1), QTime(23, 30)))}
                << local(berlin, QDate(2025, 12, 1), QTime(12, 0))
                << QList<Shape> {{next,
                                     QLocale(QLocale::English, QLocale::UnitedStates)
                                         .toString(changes.addDays(1), u"MMM d, yyyy"_qs),
                                     {u"after"_qs}},
                       {day, QLocale(QLocale::English, QLocale::UnitedStates).toString(changes, u"MMM d, yyyy"_qs),
                           {u"late"_qs, u"noon"_qs, u"night"_qs}},
                       {changes.addDays(-1).toString(u"yyyy-MM-dd"_qs),
                           QLocale(QLocale::English, QLocale::UnitedStates)
                               .toString(changes.addDays(-1), u"MMM d, yyyy"_qs),
                           {u"before"_qs}}};
        }

        const QDateTime noon = local(berlin, QDate(2025, 3, 14), QTime(12, 0));
        // One millisecond is enough to put "later" on top. The three notes at exactly noon must
        // stay in input order, which needs a stable sort.
        QTest::newRow("newest first within a day, equal times in input order")
            << QByteArray("Europe/Berlin")
            << QList<NoteItem> {noteAt(QStringLiteral("first"), noon),
                   noteAt(QStringLiteral("earlier"), noon.addSecs(-5)), noteAt(QStringLiteral("second"), noon),
                   noteAt(QStringLiteral("later"), noon.addMSecs(1)), noteAt(QStringLiteral("third"), noon)}
            << noon
            << QList<Shape> {{QStringLiteral("2025-03-14"), kToday,
                   {QStringLiteral("later"), QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                       QStringLiteral("earlier")}}};
    }
    void groupsByLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<NoteItem>, notes);
        QFETCH(QDateTime, now);
        QFETCH(QList<Shape>, sections);

        const QTimeZone timeZone(zone);
        // An id missing from the system's time zone data gives an invalid zone. Stopping here
        // shows that cause instead of a puzzling difference in the sections.
        QVERIFY(timeZone.isValid());
        const QList<Section> result = NotesDayGrouper::sections(notes, kToday, kYesterday, calendarAt(timeZone, now));
        QCOMPARE(shapeOf(result), sections);
        QStringList ids;
        for (const Section &section : result)
            ids.append(section.id);
        // Section ids must be unique: a day split into two sections would produce the same id
        // twice and make the set smaller than the list.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }

    // One date in ten locales. Order, joining words and dots all belong to the locale: Spanish
    // gives "14 de mar de 2025", while Brazilian Portuguese has a dot after "mar".
    void mediumDates_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("Mar 14, 2025");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("14. März 2025");
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("2025年3月14日");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << QStringLiteral("14 мар. 2025 г.");
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("14 mars 2025");
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << QStringLiteral("2025年3月14日");
        QTest::newRow("Korean") << QLocale(QLocale::Korean, QLocale::SouthKorea) << QStringLiteral("2025년 3월 14일");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain) << QStringLiteral("14 de mar de 2025");
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy) << QStringLiteral("14 mar 2025");
        QTest::newRow("Brazilian Portuguese")
            << QLocale(QLocale::Portuguese, QLocale::Brazil) << QStringLiteral("14 de mar. de 2025");
    }
    void mediumDates()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        // Day, abbreviated month and year, without the weekday of the long style.
        QCOMPARE(NotesDayGrouper::mediumDate(QDate(2025, 3, 14), locale), text);
    }

    void titlesInTheUiLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("yesterday");

        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Today") << QStringLiteral("Yesterday");
        QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("Heute") << QStringLiteral("Gestern");
        QTest::newRow("Japanese") << QStringLiteral("ja") << QStringLiteral("今日") << QStringLiteral("昨日");
    }
    void titlesInTheUiLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, today);
        QFETCH(QString, yesterday);

        // The store is a local object and only its address is shared, so it has to outlive the
        // grouping call below, which looks up the titles.
        AppLanguageStore texts(AppLanguageStore::kBundledTables, QStringList {language});
        AppLanguageStore::setShared(&texts);
        const QTimeZone zone("Asia/Tokyo");
        const QDateTime now = local(zone, QDate(2025, 6, 2), QTime(9, 0));
        // This overload takes no titles. 9:00 in Tokyo and the same hour a day earlier give one
        // note for today and one for yesterday.
        const QList<Section> result = NotesDayGrouper::sections(
            {noteAt(QStringLiteral("a"), now), noteAt(QStringLiteral("b"), now.addDays(-1))}, calendarAt(zone, now));
        // Cleared before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the shared pointer aimed at a destroyed store.
        AppLanguageStore::setShared(nullptr);
        // The size is checked first, as the next two lines index into the list. Today comes first
        // because sections run from newest to oldest.
        QCOMPARE(result.size(), 2);
        QCOMPARE(result[0].title, today);
        QCOMPARE(result[1].title, yesterday);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesDayGrouper)
#include "tst_notesdaygrouper.moc"
