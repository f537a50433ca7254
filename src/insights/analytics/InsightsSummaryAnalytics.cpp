/*
 * Computes the dashboard's figures from a list of session events. withDays() first gives each
 * event its instant and local calendar day; the helpers for streaks, heatmap and months then work
 * on that list. computeSummary() makes this conversion once and shares it, while the public
 * single-figure functions convert for themselves. Totals and comparisons are bound to the chosen
 * period, but streaks and month figures draw on all the events passed in, and the heatmap on a
 * window of its own.
 */
#include "insights/analytics/InsightsSummaryAnalytics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <QHash>
#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::InsightsAnalytics {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double value)
{
    return int(std::round(value));
}

QDateTime startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// For a week it goes back to Monday: on a Thursday, day 4, it adds 1 - 4 = -3 days.
QDate periodStartDay(InsightsPeriod period, const QDate &today)
{
    switch (period) {
    case InsightsPeriod::Day:
        return today;
    case InsightsPeriod::Week:
        // Monday is day 1 whatever the locale's first weekday.
        return today.addDays(1 - today.dayOfWeek());
    case InsightsPeriod::Month:
        return QDate(today.year(), today.month(), 1);
    case InsightsPeriod::Year:
        return QDate(today.year(), 1, 1);
    }
    return today;
}

// `start` is the first day of its period, so stepping back a month or a year lands on a first day
// too and is not cut short by a shorter month.
QDate previousStartDay(InsightsPeriod period, const QDate &start)
{
    switch (period) {
    case InsightsPeriod::Day:
        return start.addDays(-1);
    case InsightsPeriod::Week:
        return start.addDays(-7);
    case InsightsPeriod::Month:
        return start.addMonths(-1);
    case InsightsPeriod::Year:
        return start.addYears(-1);
    }
    return start;
}

// One event with its instant and its local calendar day, worked out once per summary: local-time
// conversions are the dearest step of the whole computation, and a comparison of a UTC instant
// with a local one converts again each time.
struct DayEvent
{
    // Points into the caller's list, which has to outlive this entry and stay unchanged meanwhile.
    const InsightsSessionEvent *event;
    qint64 msecs;
    QDate day;
};

int localOffset(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().offsetFromUtc();
}

// The local offset at `seconds`: one conversion at each end of its UTC day, which share the
// offset on all but the days the clocks change; those are worked out per quarter hour (the
// finest step by which offsets change).
class Offsets
{
public:
    // Both caches fill as days are asked for, so many events on one day cost two conversions. An
    // empty value in m_days marks a day whose two ends differ and sends the lookup on to the
    // quarter hours.
    int at(qint64 seconds)
    {
        const qint64 day = floorDiv(seconds, 86400);
        auto found = m_days.constFind(day);
        if (found == m_days.cend()) {
            const int start = localOffset(day * 86400);
            const int end = localOffset(day * 86400 + 86399);
            found = m_days.insert(day, start == end ? std::optional<int>(start) : std::nullopt);
        }
        if (found.value())
            return *found.value();
        const qint64 quarter = floorDiv(seconds, 900);
        auto exact = m_quarters.constFind(quarter);
        if (exact == m_quarters.cend())
            exact = m_quarters.insert(quarter, localOffset(quarter * 900));
        return exact.value();
    }

    // Rounds down for negative values too, so instants before 1970 fall on the right day: -1 s
    // gives day -1, where plain division would give day 0.
    static qint64 floorDiv(qint64 value, qint64 step) { return value >= 0 ? value / step : (value - step + 1) / step; }

private:
    QHash<qint64, std::optional<int>> m_days;
    QHash<qint64, int> m_quarters;
};

std::vector<DayEvent> withDays(const QList<InsightsSessionEvent> &events)
{
    std::vector<DayEvent> out;
    out.reserve(std::size_t(events.size()));
    Offsets offsets;
    const QDate epoch(1970, 1, 1);
    for (const InsightsSessionEvent &event : events) {
        const qint64 msecs = event.createdAt.toMSecsSinceEpoch();
        const qint64 seconds = Offsets::floorDiv(msecs, 1000);
        // Shifting by the offset before dividing yields the local day: 84600 s (23:30 UTC) with an
        // offset of 7200 s is 91800 s, which is day 1 and not day 0.
        const qint64 local = seconds + offsets.at(seconds);
        out.push_back({&event, msecs, epoch.addDays(Offsets::floorDiv(local, 86400))});
    }
    return out;
}

// A date range as instants in milliseconds, both ends included.
struct Span
{
    qint64 start;
    qint64 end;

    explicit Span(const DateRange &range)
        : start(range.start.toMSecsSinceEpoch())
        , end(range.end.toMSecsSinceEpoch())
    {
    }
    // Both ends count, so an event exactly on a boundary shared by two spans is in both.
    bool contains(qint64 msecs) const { return start <= msecs && msecs <= end; }
};

// Words per minute of one event, or 0 when it has no words or no duration.
int speedOf(const InsightsSessionEvent &event)
{
    if (event.wordCount < 1 || event.durationMS < 1)
        return 0;
    // At least 0.05 minutes (3 s) are assumed, which keeps very short events from giving huge
    // speeds: 10 words in 1 s count as 200 per minute, not 600.
    const double minutes = std::max(double(event.durationMS) / 60000.0, 0.05);
    return roundAway(event.wordCount / minutes);
}

// Running totals of one period. The speed is an average weighted by words, so long dictations
// count for more: 100 words at 120 and 50 words at 60 give 15000 / 150 = 100.
struct Aggregate
{
    qint64 weighted = 0;
    qint64 words = 0;
    InsightsFixCounts fixes;
    qint64 dictationMS = 0;
    int sessions = 0;

    int wpm() const { return words >= 1 ? roundAway(double(weighted) / double(words)) : 0; }
    void add(const InsightsSessionEvent &event)
    {
        words += event.wordCount;
        fixes.wordsCorrected += event.fixes.wordsCorrected;
        fixes.dictionaryFixes += event.fixes.dictionaryFixes;
        fixes.fillerRemovals += event.fixes.fillerRemovals;
        fixes.snippetExpansions += event.fixes.snippetExpansions;
        dictationMS += event.durationMS;
        // Widened before multiplying, so the product is not limited to the range of an int.
        weighted += qint64(event.wordCount) * speedOf(event);
        ++sessions;
    }
};

Streaks streaksOf(const std::vector<DayEvent> &events, const QDate &today)
{
    QSet<QDate> active;
    for (const DayEvent &each : events) {
        // An event without words does not make its day active, so it cannot keep a streak going.
        if (each.event->wordCount > 0)
            active.insert(each.day);
    }
    return computeStreaks(active, today);
}

QSet<QDate> streakDays(const Streaks &streaks)
{
    QSet<QDate> days;
    // A single active day is not marked as a streak in the heatmap, although the summary still
    // reports it as a current streak of 1.
    if (streaks.current < 2)
        return days;
    for (int i = 0; i < streaks.current; ++i)
        days.insert(streaks.currentStart.addDays(i));
    return days;
}

QList<InsightsDailyBucket> heatmapOf(const std::vector<DayEvent> &events, int weeks, int endOffsetWeeks,
    const QSet<QDate> &inStreak, const QDateTime &now)
{
    // One step of endOffsetWeeks moves the window back by 28 days: 2 ends it 56 days before `now`.
    const QDateTime end = now.addDays(-28 * qint64(endOffsetWeeks));
    // The window is cut by instant and not by calendar day. With one week and `now` at 15:00 it
    // starts at 15:00 seven days earlier, so that first day is counted in part and up to eight
    // days can get a bucket.
    const Span window(DateRange {end.addDays(-7 * qint64(weeks)), end});
    struct Day
    {
        int words = 0;
        QHash<QString, int> apps;
    };
    // Ordered by date, which gives the buckets their order. Days without an event in the window
    // get no bucket.
    std::map<QDate, Day> days;
    for (const DayEvent &each : events) {
        if (!window.contains(each.msecs))
            continue;
        Day &day = days[each.day];
        day.words += each.event->wordCount;
        ++day.apps[each.event->appName];
    }
    QList<InsightsDailyBucket> buckets;
    buckets.reserve(qsizetype(days.size()));
    for (const auto &[date, day] : days) {
        InsightsDailyBucket bucket;
        bucket.date = dayKey(date);
        bucket.wordCount = day.words;
        bucket.appsUsed = int(day.apps.size());
        int most = 0;
        for (auto it = day.apps.cbegin(); it != day.apps.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                bucket.topApp = it.key();
            }
        }
        bucket.inStreak = inStreak.contains(date);
        buckets.append(bucket);
    }
    return buckets;
}

MonthStats monthsOf(const std::vector<DayEvent> &events, const QDate &today)
{
    MonthStats stats;
    // Taken from the first of the month, so the step back works from any day; in January it gives
    // December of the year before, hence the year is compared as well.
    const QDate last = QDate(today.year(), today.month(), 1).addMonths(-1);
    for (const DayEvent &each : events) {
        if (each.day.year() == today.year() && each.day.month() == today.month())
            stats.thisMonth += each.event->wordCount;
        else if (each.day.year() == last.year() && each.day.month() == last.month())
            stats.lastMonth += each.event->wordCount;
    }
    if (stats.lastMonth > 0)
        stats.changePercent = percentDelta(stats.thisMonth, stats.lastMonth);
    return stats;
}

} // namespace

// Ends at `now` and not at the end of the period, so events dated later are left out.
DateRange currentPeriodRange(InsightsPeriod period, const QDateTime &now)
{
    return {startOf(periodStartDay(period, now.toLocalTime().date())), now};
}

// The whole previous period, up to the instant at which the current one starts. For a day that is
// yesterday's midnight to today's, however early `now` is.
DateRange previousPeriodRange(InsightsPeriod period, const QDateTime &now)
{
    const QDate start = periodStartDay(period, now.toLocalTime().date());
    return {startOf(previousStartDay(period, start)), startOf(start)};
}

// The change in per cent of the previous value: 150 after 100 gives 50, and 0 after 100 gives
// -100. There is no result when the previous value is zero or less, which also keeps the division
// valid.
std::optional<int> percentDelta(qint64 current, qint64 previous)
{
    if (previous <= 0)
        return std::nullopt;
    return roundAway(double(current - previous) / double(previous) * 100.0);
}

QString wpmPercentileArgument(int wpm)
{
    // Pairs of a speed and the percentage placed below it, rising in both; the search below relies
    // on the speeds being in ascending order.
    static constexpr std::array<std::pair<double, double>, 13> points {{{15, 5}, {25, 15}, {35, 35}, {40, 50}, {50, 65},
        {60, 75}, {70, 82}, {80, 88}, {90, 92}, {100, 95}, {110, 97}, {120, 98.5}, {140, 99.5}}};
    if (wpm > 140)
        return QStringLiteral("1");
    double f = 0;
    if (wpm <= 15) {
        f = wpm / 15.0 * 5.0;
    } else {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            if (wpm <= x1) {
                // Straight line between the two neighbouring points. For 45: 50 + 5 / 10 * 15 =
                // 57.5, which leaves 42.5 above and gives "43".
                f = y0 + (wpm - x0) / (x1 - x0) * (y1 - y0);
                break;
            }
        }
    }
    const double g = 100.0 - f;
    // The result is kept within 1 to 99: a speed of 0 leaves 100 and gives "99", and 140 leaves
    // 0.5 and gives "1", the same as the speeds beyond the table.
    if (g >= 99)
        return QStringLiteral("99");
    if (g < 1)
        return QStringLiteral("1");
    return QString::number(qint64(std::ceil(g)));
}

// Empty without a speed, so a period with no dictation gets no ranking.
QString wpmPercentileLabel(int wpm)
{
    if (wpm < 1)
        return {};
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(u"insights.wpmTop"), {wpmPercentileArgument(wpm) + QLatin1Char('%')});
}

QString usageIntensityLabel(int words, int totalWords)
{
    // Stays the answer when there are no words at all, which also avoids dividing by zero. 20 of
    // 100 words are a share of 0.2 and so moderate.
    const char16_t *key = u"insights.intensity.light";
    if (totalWords >= 1) {
        const double share = double(words) / double(totalWords);
        if (share >= 0.5)
            key = u"insights.intensity.power";
        else if (share >= 0.15)
            key = u"insights.intensity.moderate";
    }
    return AppLanguageStore::shared().t(key);
}

QString dayKey(const QDate &day)
{
    // Zero-padded with the year first, so the keys of four-digit years sort as text in date order.
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QDate localDay(const QDateTime &instant)
{
    return instant.toLocalTime().date();
}

Streaks computeStreaks(const QSet<QDate> &activeDays, const QDate &today)
{
    Streaks streaks;
    if (activeDays.isEmpty())
        return streaks;
    // The set has no order, and the runs below are found by comparing neighbours, so the days are
    // sorted first.
    QList<QDate> days(activeDays.cbegin(), activeDays.cend());
    std::sort(days.begin(), days.end());
    int run = 1;
    streaks.longest = 1;
    for (qsizetype i = 1; i < days.size(); ++i) {
        // After the loop `run` is the length of the run that ends on the newest day. For days 1,
        // 2, 3, 5 and 6 the longest is 3 and `run` is 2.
        run = days.at(i - 1).daysTo(days.at(i)) == 1 ? run + 1 : 1;
        streaks.longest = std::max(streaks.longest, run);
    }
    // A run that ended before yesterday is over: an idle user keeps no streak.
    const QDate newest = days.constLast();
    // The newest day may be today or yesterday, so a streak holds before today's first dictation.
    // A newest day after today gives no current streak either; the longest one is kept in both
    // cases.
    if (newest.daysTo(today) > 1 || newest > today)
        return streaks;
    streaks.current = run;
    // The start day counts as part of the run: a run of 3 starts two days before the newest day.
    streaks.currentStart = newest.addDays(1 - run);
    return streaks;
}

Streaks computeStreaks(const QList<InsightsSessionEvent> &events, const QDate &today)
{
    return streaksOf(withDays(events), today);
}

QList<InsightsDailyBucket> buildHeatmap(const QList<InsightsSessionEvent> &events, int weeks, int endOffsetWeeks,
    const QSet<QDate> &inStreak, const QDateTime &now)
{
    return heatmapOf(withDays(events), weeks, endOffsetWeeks, inStreak, now);
}

MonthStats monthStats(const QList<InsightsSessionEvent> &events, const QDateTime &now)
{
    return monthsOf(withDays(events), now.toLocalTime().date());
}

InsightsSummary computeSummary(const QList<InsightsSessionEvent> &events, InsightsPeriod period, int heatmapWeeks,
    int heatmapEndOffsetWeeks, const QDateTime &now)
{
    // Its entries point into `events`, which the caller holds for the whole call.
    const std::vector<DayEvent> days = withDays(events);
    const Span current(currentPeriodRange(period, now));
    const Span previous(previousPeriodRange(period, now));

    Aggregate present;
    Aggregate before;
    QSet<QString> apps;
    QHash<QString, std::pair<int, int>> categories; // words, sessions
    // The hash has no order of its own, so the order in which categories first appear is kept here
    // for the breakdown.
    QStringList categoryOrder;
    for (const DayEvent &each : days) {
        const InsightsSessionEvent &event = *each.event;
        // An event exactly at the current start belongs to both periods.
        if (previous.contains(each.msecs))
            before.add(event);
        if (!current.contains(each.msecs))
            continue;
        present.add(event);
        if (!event.appName.isEmpty())
            apps.insert(event.appName);
        auto found = categories.find(event.insightsCategory);
        if (found == categories.end()) {
            found = categories.insert(event.insightsCategory, {0, 0});
            categoryOrder.append(event.insightsCategory);
        }
        found->first += event.wordCount;
        ++found->second;
    }

    InsightsSummary summary;
    summary.period = period;
    summary.totalWords = int(present.words);
    summary.desktopWords = summary.totalWords;
    summary.fixes = present.fixes;
    summary.wpm = present.wpm();
    summary.wpmPercentile = wpmPercentileLabel(summary.wpm);
    summary.appsUsed = int(apps.size());
    for (const QString &key : std::as_const(categoryOrder)) {
        // Shares are percentages of the period's words: 30 of 120 words give 25. Without words
        // they are 0.
        const auto [words, sessions] = categories.value(key);
        summary.categoryBreakdown.append(
            {key, words, sessions, present.words >= 1 ? double(words) / double(present.words) * 100.0 : 0.0});
    }
    // Stable, so categories with equal word counts stay in the order in which they first appeared.
    std::stable_sort(summary.categoryBreakdown.begin(), summary.categoryBreakdown.end(),
        [](const InsightsCategorySlice &a, const InsightsCategorySlice &b) { return a.words > b.words; });

    const QDate today = now.toLocalTime().date();
    // Worked out before the heatmap, which needs the days of the current streak to mark its
    // buckets.
    const Streaks streaks = streaksOf(days, today);
    summary.currentStreak = streaks.current;
    summary.longestStreak = streaks.longest;
    if (streaks.current > 0)
        summary.currentStreakStart = dayKey(streaks.currentStart);
    summary.heatmap = heatmapOf(days, heatmapWeeks, heatmapEndOffsetWeeks, streakDays(streaks), now);
    const MonthStats months = monthsOf(days, today);
    summary.thisMonthWords = months.thisMonth;
    summary.lastMonthWords = months.lastMonth;
    summary.monthChangePercent = months.changePercent;

    summary.periodStats.sessions = present.sessions;
    summary.periodStats.dictationMS = present.dictationMS;
    InsightsPeriodComparison &comparison = summary.periodStats.comparison;
    // Compares the rounded speeds. Each of these changes stays without a value when the previous
    // period has nothing to compare with.
    comparison.wpmPercent = percentDelta(present.wpm(), before.wpm());
    comparison.wordsPercent = percentDelta(present.words, before.words);
    comparison.fixesPercent = percentDelta(present.fixes.total(), before.fixes.total());
    comparison.dictationTimePercent = percentDelta(present.dictationMS, before.dictationMS);
    comparison.sessionsPercent = percentDelta(present.sessions, before.sessions);
    return summary;
}

} // namespace murmela::InsightsAnalytics
