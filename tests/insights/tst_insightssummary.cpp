/*
 * Checks the arithmetic behind a period's figures: its bounds, weighted speed, percentile,
 * percentage changes and shares by category. Most tests build a few events at chosen instants,
 * call computeSummary with an explicit "now" and compare results that can be worked out by hand.
 * Local midnight decides which period an event belongs to, so a test sets its zone before it asks
 * for figures that depend on days. Changes to the default locale and the UI language reach the
 * whole process, which is why the tests set them explicitly.
 */
#include <QTest>

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"
#include "insights/InsightsCategoryMapper.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/InsightsEvents.h"
#include "support/TestMain.h"

using namespace murmela;
using test::insightEvent;
using test::localAt;

// The period's figures from fixed events, in a time zone set by each test.
class TestInsightsSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodBounds_data()
    {
        QTest::addColumn<InsightsPeriod>("period");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("previousStart");
        // Sunday 8 March 2026.
        const QDateTime sunday = localAt(2026, 3, 8, 18, 30);
        // New York, the zone of the test body, moves its clocks forward on this very Sunday. The
        // start must still be the calendar midnight, which lies 17.5 real hours before 18:30 and
        // not 18.5.
        QTest::newRow("day") << InsightsPeriod::Day << sunday << QDate(2026, 3, 8) << QDate(2026, 3, 7);
        // Sunday closes the week that began on Monday the 2nd; it does not open a new one.
        QTest::newRow("week on a Sunday") << InsightsPeriod::Week << sunday << QDate(2026, 3, 2) << QDate(2026, 2, 23);
        // At midnight on a Monday the week has just begun, so its start and its end are the same
        // instant.
        QTest::newRow("week on a Monday")
            << InsightsPeriod::Week << localAt(2026, 3, 2, 0, 0) << QDate(2026, 3, 2) << QDate(2026, 2, 23);
        // February has no 31st, but the previous month still begins on the 1st of February.
        QTest::newRow("month") << InsightsPeriod::Month << localAt(2026, 3, 31) << QDate(2026, 3, 1)
                               << QDate(2026, 2, 1);
        QTest::newRow("year") << InsightsPeriod::Year << sunday << QDate(2026, 1, 1) << QDate(2025, 1, 1);
    }
    void periodBounds()
    {
        QFETCH(InsightsPeriod, period);
        QFETCH(QDateTime, now);
        QFETCH(QDate, start);
        QFETCH(QDate, previousStart);
        const test::ZoneScope zone("America/New_York");
        // Weeks start on Monday whatever the locale says.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Makes sure the locale really says Sunday; otherwise the Monday starts below would prove
        // nothing.
        QCOMPARE(QLocale().firstDayOfWeek(), Qt::Sunday);
        const auto current = InsightsAnalytics::currentPeriodRange(period, now);
        const auto previous = InsightsAnalytics::previousPeriodRange(period, now);
        // Both ranges are computed by now, and the default is changed back before the comparisons
        // because a failing QCOMPARE leaves the function at once.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(current.start, QDateTime(start, QTime(0, 0)));
        QCOMPARE(current.end, now);
        QCOMPARE(previous.start, QDateTime(previousStart, QTime(0, 0)));
        // The two ranges share this instant, with no gap between them.
        QCOMPARE(previous.end, current.start);
    }

    // An event at the very start of the week counts in this week and in the last.
    void anEventAtTheStartCountsInBothPeriods()
    {
        const test::ZoneScope zone("Europe/Berlin");
        const QList<InsightsSessionEvent> events {insightEvent(localAt(2026, 3, 2, 0, 0), 10)};
        const InsightsSummary summary
            = InsightsAnalytics::computeSummary(events, InsightsPeriod::Week, 4, 0, localAt(2026, 3, 8, 20));
        QCOMPARE(summary.totalWords, 10);
        QCOMPARE(summary.periodStats.sessions, 1);
        // The same 10 words stand on both sides, which gives a change of 0. Had the previous week
        // left the event out, there would be no percentage at all.
        QCOMPARE(summary.periodStats.comparison.wordsPercent, std::optional<int>(0));
        QCOMPARE(summary.periodStats.comparison.sessionsPercent, std::optional<int>(0));
    }

    void weightedSpeed_data()
    {
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<int>("wpm");
        // Half a minute for 100 words gives 100 / 0.5 = 200 words a minute.
        QTest::newRow("100 words in 30 s") << QList<int> {100} << QList<qint64> {30000} << 200;
        // The length has a floor of 3 seconds: 10 words in 1 s are taken as 10 / 0.05 min = 200,
        // not 600.
        QTest::newRow("a short one counts 3 s") << QList<int> {10} << QList<qint64> {1000} << 200;
        // An event without a length has a speed of 0 but keeps the weight of its words: (100 × 200
        // + 100 × 0) / 200 = 100.
        QTest::newRow("a zero-length one halves it") << QList<int> {100, 100} << QList<qint64> {30000, 0} << 100;
        // Words are the weights, so here their sum is 0 and the speed has to be 0 rather than the
        // result of a division by zero.
        QTest::newRow("no words") << QList<int> {0} << QList<qint64> {5000} << 0;
    }
    void weightedSpeed()
    {
        QFETCH(QList<int>, words);
        QFETCH(QList<qint64>, durations);
        const test::ZoneScope zone("UTC");
        const QDateTime now = localAt(2026, 3, 8, 20);
        QList<InsightsSessionEvent> events;
        // The events go back from 20:00 a minute at a time, so they all stay inside the day being
        // summed.
        for (qsizetype i = 0; i < words.size(); ++i)
            events.append(insightEvent(now.addSecs(-60 * (i + 1)), words.at(i), durations.at(i)));
        const InsightsSummary summary = InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 1, 0, now);
        QTEST(summary.wpm, "wpm");
        // The label is present exactly when the speed is at least 1.
        QCOMPARE(summary.wpmPercentile.isEmpty(), summary.wpm < 1);
    }

    void percentile_data()
    {
        QTest::addColumn<int>("wpm");
        QTest::addColumn<QString>("top");
        // The lowest step covers 1 to 5, and the next one starts at 6. The rows come from a loop,
        // so addRow formats a name for each.
        for (int wpm = 1; wpm <= 5; ++wpm)
            QTest::addRow("%d", wpm) << wpm << u"99"_qs;
        QTest::newRow("6") << 6 << u"98"_qs;
        QTest::newRow("40") << 40 << u"50"_qs;
        QTest::newRow("100") << 100 << u"5"_qs;
        QTest::newRow("129") << 129 << u"2"_qs;
        // The last step begins here, one above the row before; higher speeds keep its value.
        QTest::newRow("130") << 130 << u"1"_qs;
        QTest::newRow("above the table") << 400 << u"1"_qs;
    }
    void percentile()
    {
        QFETCH(int, wpm);
        QTEST(InsightsAnalytics::wpmPercentileArgument(wpm), "top");
        // The label is the sentence and the argument is the figure inside it, so the two must
        // agree for the same speed.
        QVERIFY(InsightsAnalytics::wpmPercentileLabel(wpm).contains(InsightsAnalytics::wpmPercentileArgument(wpm)));
        QVERIFY(InsightsAnalytics::wpmPercentileLabel(0).isEmpty());
    }

    void deltas_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<std::optional<int>>("delta");
        QTest::newRow("up a quarter") << qint64(100) << qint64(80) << std::optional<int>(25);
        // (2 − 3) / 3 is −33.3 percent, which rounds to −33.
        QTest::newRow("down a third") << qint64(2) << qint64(3) << std::optional<int>(-33);
        // (1 − 8) / 8 is −87.5 percent, and the half goes to −88 and not to −87.
        QTest::newRow("a half rounds away from zero") << qint64(1) << qint64(8) << std::optional<int>(-88);
        // A previous value of 0 can't be divided by, so the result is absent, however large the
        // current one is.
        QTest::newRow("nothing before") << qint64(120) << qint64(0) << std::optional<int>();
    }
    void deltas()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, previous);
        QTEST(InsightsAnalytics::percentDelta(current, previous), "delta");
    }

    // Speed, words, fixes, time and dictations of the period against the previous one.
    void comparesWithThePreviousPeriod()
    {
        const test::ZoneScope zone("Asia/Tokyo");
        // This is a Wednesday, so the week began on Monday 9 March. The event of the 4th belongs
        // to the previous week and the other two to this one.
        const QDateTime now = localAt(2026, 3, 11, 9);
        const QList<InsightsSessionEvent> events {
            insightEvent(localAt(2026, 3, 4, 10), 80, 60000, u"Kate"_qs, u"documents"_qs, {1, 0, 0, 0}),
            insightEvent(localAt(2026, 3, 10, 10), 100, 60000, u"Slack"_qs, u"work_messages"_qs, {1, 1, 0, 0}),
            insightEvent(localAt(2026, 3, 11, 8), 300, 60000, u""_qs, u"documents"_qs, {0, 0, 2, 1}),
        };
        const InsightsSummary summary = InsightsAnalytics::computeSummary(events, InsightsPeriod::Week, 4, 0, now);
        QCOMPARE(summary.totalWords, 400);
        QCOMPARE(summary.desktopWords, 400);
        QCOMPARE(summary.wpm, 250); // (100 × 100 + 300 × 300) / 400
        // Added up by kind over this week's two events: {1, 1, 0, 0} + {0, 0, 2, 1}. The five
        // fixes stand against one the week before, which gives the 400 percent below.
        QCOMPARE(summary.fixes, (InsightsFixCounts {1, 1, 2, 1}));
        QCOMPARE(summary.appsUsed, 1); // an empty name is no application
        QCOMPARE(summary.periodStats.sessions, 2);
        QCOMPARE(summary.periodStats.dictationMS, 120000);
        const InsightsPeriodComparison &comparison = summary.periodStats.comparison;
        // (250 − 80) / 80 is 212.5 percent, rounded up to 213.
        QCOMPARE(comparison.wpmPercent, std::optional<int>(213)); // 250 against 80
        // 400 words against 80: 320 / 80 is 400 percent more.
        QCOMPARE(comparison.wordsPercent, std::optional<int>(400));
        QCOMPARE(comparison.fixesPercent, std::optional<int>(400));
        // The time is 120000 ms against 60000, which doubles it; the dictations double too, from
        // one to two.
        QCOMPARE(comparison.dictationTimePercent, std::optional<int>(100));
        QCOMPARE(comparison.sessionsPercent, std::optional<int>(100));
        QCOMPARE(summary.categoryBreakdown.size(), 2);
        // The shares are of the week's 400 words: 300 make 75 percent and 100 make 25. The 80
        // words of the previous week are also documents, but must not be added here. The larger
        // slice stands first although its dictation is the later one.
        QCOMPARE(summary.categoryBreakdown.at(0), (InsightsCategorySlice {u"documents"_qs, 300, 1, 75.0}));
        QCOMPARE(summary.categoryBreakdown.at(1), (InsightsCategorySlice {u"work_messages"_qs, 100, 1, 25.0}));
    }

    void noEventsGiveZeros()
    {
        // No "now" is passed, so this call runs on the default; without events the result must
        // equal a fresh summary in all but its period.
        const InsightsSummary summary = InsightsAnalytics::computeSummary({}, InsightsPeriod::Month, 4, 0);
        InsightsSummary empty;
        empty.period = InsightsPeriod::Month;
        QCOMPARE(summary, empty);
    }

    // Each category has its name and symbol; a key the table lacks is the "other tasks" one.
    void categoryNamesAndSymbols_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("assistants") << u"ai_prompts"_qs << u"AI prompts"_qs << u"cpu"_qs;
        QTest::newRow("work chats share the bubbles")
            << u"work_messages"_qs << u"Work messages"_qs << u"bubble.left.and.bubble.right"_qs;
        QTest::newRow("personal chats") << u"personal_messages"_qs << u"Personal messages"_qs
                                        << u"bubble.left.and.bubble.right"_qs;
        QTest::newRow("other") << u"other_tasks"_qs << u"Other tasks"_qs << u"infinity"_qs;
        QTest::newRow("unknown") << u"coding"_qs << u"Other tasks"_qs << u"infinity"_qs;
        QTest::newRow("empty") << QString() << u"Other tasks"_qs << u"infinity"_qs;
    }
    void categoryNamesAndSymbols()
    {
        QFETCH(QString, key);
        // The expected names are the English ones, so the language is fixed before they are looked
        // up.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QTEST(InsightsCategoryMapper::displayName(key), "name");
        QTEST(InsightsCategoryMapper::icon(key), "symbol");
        QCOMPARE(InsightsCategoryMapper::keys().size(), 6);
    }

    // Stored instants fall on the days of the zone the user is in now.
    void daysFollowTheCurrentZone()
    {
        // Half past eleven in the evening in UTC is 08:30 on 9 March in Tokyo, nine hours ahead,
        // so one stored event has two possible days.
        const QDateTime instant(QDate(2026, 3, 8), QTime(23, 30), Qt::UTC);
        const QList<InsightsSessionEvent> events {insightEvent(instant, 5)};
        const QDateTime later(QDate(2026, 3, 12), QTime(12, 0), Qt::UTC);
        {
            const test::ZoneScope zone("UTC");
            // The conversion to local time happens inside the scope, so that "now" is expressed in
            // the same zone as the days. The inner block ends this scope before the Tokyo one
            // begins.
            QCOMPARE(InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 4, 0, later.toLocalTime())
                         .heatmap.constFirst()
                         .date,
                u"2026-03-08"_qs);
        }
        const test::ZoneScope zone("Asia/Tokyo");
        QCOMPARE(InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 4, 0, later.toLocalTime())
                     .heatmap.constFirst()
                     .date,
            u"2026-03-09"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsSummary)
#include "tst_insightssummary.moc"
