/*
 * Feeds events at fixed local times to computeSummary, with a fixed "now", and reads the streaks,
 * the heatmap's days and the month totals from the result. The zone is set to Berlin in init,
 * before a test body builds its instants, because what counts as a day or a month depends on it.
 * Qt Test calls the _data functions before init, so the tables here carry day numbers and date
 * texts, and the instants are made in the test bodies.
 */
#include <QTest>

#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/InsightsEvents.h"
#include "support/TestMain.h"

using namespace murmela;
using test::insightEvent;
using test::localAt;

namespace {

// Makes one event at 09:00 for each day number given, so the numbers must be valid days of March;
// an empty list gives no events.
QList<InsightsSessionEvent> marchDays(const QList<int> &days, int words = 10)
{
    QList<InsightsSessionEvent> events;
    for (const int day : days)
        events.append(insightEvent(localAt(2026, 3, day, 9), words));
    return events;
}

// Collects the dates of the marked days in the heatmap's own order, so comparing the result checks
// that order as well as the marks.
QStringList streakCells(const InsightsSummary &summary)
{
    QStringList cells;
    for (const InsightsDailyBucket &bucket : summary.heatmap) {
        if (bucket.inStreak)
            cells.append(bucket.date);
    }
    return cells;
}

} // namespace

// Streaks, the heatmap's window and the month figures over all the events.
class TestInsightsStreaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_zone.emplace("Europe/Berlin"); }
    void cleanup() { m_zone.reset(); }

    // The current streak is the run that ends today or yesterday: an idle user keeps none.
    void streaks_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("seenOn"); // day of March
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QStringList>("inStreak");
        // The first run has three days and the second two, with the 4th as the gap: the longest
        // streak is the old one and the current streak can only be 5 and 6 March.
        const QList<int> twoRuns {1, 2, 3, 5, 6};
        QTest::newRow("seen the same day")
            << twoRuns << 6 << 2 << 3 << QStringList {u"2026-03-05"_qs, u"2026-03-06"_qs};
        // Nothing was dictated on the 7th itself, but the run ended the day before, so it still
        // counts as current.
        QTest::newRow("seen the next day")
            << twoRuns << 7 << 2 << 3 << QStringList {u"2026-03-05"_qs, u"2026-03-06"_qs};
        // The longest streak outlives the current one, while the marks vanish with the current one
        // although its days remain in the heatmap's window.
        QTest::newRow("a week later") << twoRuns << 13 << 0 << 3 << QStringList();
        // A run of one day counts as a streak of 1, yet its day is not marked in the heatmap.
        QTest::newRow("one day") << QList<int> {6} << 6 << 1 << 1 << QStringList();
        // 29 March 2026 has 23 hours here.
        QTest::newRow("over the clock change") << QList<int> {28, 29, 30} << 30 << 3 << 3
                                               << QStringList {u"2026-03-28"_qs, u"2026-03-29"_qs, u"2026-03-30"_qs};
        QTest::newRow("none") << QList<int>() << 6 << 0 << 0 << QStringList();
    }
    void streaks()
    {
        QFETCH(QList<int>, days);
        QFETCH(int, seenOn);
        QFETCH(QStringList, inStreak);
        const InsightsSummary summary = InsightsAnalytics::computeSummary(
            marchDays(days), InsightsPeriod::Week, 4, 0, localAt(2026, 3, seenOn, 20));
        QTEST(summary.currentStreak, "current");
        QTEST(summary.longestStreak, "longest");
        QCOMPARE(streakCells(summary), inStreak);
        // The start date is filled in exactly when there is a current streak.
        QCOMPARE(summary.currentStreakStart.isEmpty(), summary.currentStreak == 0);
    }

    // A day whose events have no words is shown but is not active.
    void wordlessDaysShowButBreakTheStreak()
    {
        QList<InsightsSessionEvent> events = marchDays({4, 6});
        events.append(insightEvent(localAt(2026, 3, 5, 9), 0));
        const InsightsSummary summary
            = InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 4, 0, localAt(2026, 3, 6, 20));
        // The 5th separates the 4th from the 6th, so the run that ends today has one day and not
        // three.
        QCOMPARE(summary.currentStreak, 1);
        QCOMPARE(summary.heatmap.size(), 3);
        // The wordless day sits between its neighbours: the heatmap runs from the oldest day to
        // the newest.
        QCOMPARE(summary.heatmap.at(1).date, u"2026-03-05"_qs);
        QCOMPARE(summary.heatmap.at(1).wordCount, 0);
    }

    // Page p ends 4p weeks before now and covers the four weeks before that end.
    void pagesOfTheHeatmap_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("dates");
        // The event exactly four weeks back lies on the edge of both pages.
        QTest::newRow("this page") << 0 << QStringList {u"2026-04-30"_qs, u"2026-05-21"_qs};
        // Counting back from 28 May, this page runs from 2 to 30 April, so the event of 1 April
        // falls just outside it.
        QTest::newRow("one back: 8 to 4 weeks ago") << 1 << QStringList {u"2026-04-10"_qs, u"2026-04-30"_qs};
        // The end is 12 weeks before 28 May, which is 5 March, and the start is 5 February; 10
        // February lies between them.
        QTest::newRow("three back") << 3 << QStringList {u"2026-02-10"_qs};
        QTest::newRow("beyond the events") << 9 << QStringList();
    }
    void pagesOfTheHeatmap()
    {
        QFETCH(int, page);
        QFETCH(QStringList, dates);
        const QDateTime now = localAt(2026, 5, 28, 12);
        const QList<InsightsSessionEvent> events {insightEvent(localAt(2026, 2, 10, 12), 5),
            insightEvent(localAt(2026, 4, 1, 12), 5), insightEvent(localAt(2026, 4, 10, 12), 5),
            insightEvent(now.addDays(-28), 5), insightEvent(localAt(2026, 5, 21, 12), 5)};
        QStringList seen;
        for (const InsightsDailyBucket &bucket :
            InsightsAnalytics::computeSummary(events, InsightsPeriod::Week, 4, page, now).heatmap)
            seen.append(bucket.date);
        QCOMPARE(seen, dates);
    }

    // A day's applications count the empty name, which can be the day's top application.
    void theEmptyNameCanBeTheTopApp()
    {
        const QDateTime now = localAt(2026, 3, 6, 20);
        const QList<InsightsSessionEvent> events {insightEvent(now.addSecs(-300), 4, 1000, QString()),
            insightEvent(now.addSecs(-200), 4, 1000, QString()), insightEvent(now.addSecs(-100), 30, 1000, u"Kate"_qs)};
        const InsightsSummary summary = InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 4, 0, now);
        QCOMPARE(summary.heatmap.size(), 1);
        // The words are 4 + 4 + 30 = 38, and the 2 counts distinct names, the empty one among
        // them. The empty name wins with two events against one, although Kate has 30 words
        // against 8, so the top application goes by events. The last value is false because a
        // single day is not marked.
        QCOMPARE(summary.heatmap.constFirst(), (InsightsDailyBucket {u"2026-03-06"_qs, 38, 2, QString(), false}));
    }

    void months_data()
    {
        QTest::addColumn<int>("thisMonth");
        QTest::addColumn<int>("lastMonth");
        QTest::addColumn<std::optional<int>>("change");
        QTest::newRow("half of last month") << 50 << 100 << std::optional<int>(-50);
        // With no words in the month before there is no base for a percentage, so the change is
        // absent and not 0 or 100.
        QTest::newRow("nothing last month") << 70 << 0 << std::optional<int>();
    }
    void months()
    {
        QFETCH(int, thisMonth);
        QFETCH(int, lastMonth);
        const QDateTime now = localAt(2026, 3, 6, 20);
        // The times lie five minutes from a month's edge. In UTC the first event would fall on 28
        // February, so grouping by UTC would move its words to last month. The 1000 words of 31
        // January belong to neither month and would stand out in either total.
        QList<InsightsSessionEvent> events {
            insightEvent(localAt(2026, 3, 1, 0, 5), thisMonth), insightEvent(localAt(2026, 1, 31, 23, 55), 1000)};
        // For a count of 0 no event is added, so February is truly empty.
        if (lastMonth > 0)
            events.append(insightEvent(localAt(2026, 2, 28, 23, 55), lastMonth));
        // The period is one day, yet the month figures must cover events far outside it.
        const InsightsSummary summary = InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 4, 0, now);
        QCOMPARE(summary.thisMonthWords, thisMonth);
        QCOMPARE(summary.lastMonthWords, lastMonth);
        QTEST(summary.monthChangePercent, "change");
    }

private:
    // Optional because the scope has to begin and end around a test, while the test object lives
    // through them all.
    std::optional<test::ZoneScope> m_zone;
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsStreaks)
#include "tst_insightsstreaks.moc"
