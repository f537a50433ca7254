#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "insights/records/InsightsSummary.h"

// The statistics the dashboard computes from the insight events, in the user's calendar and time
// zone at the moment of each call. The per-dictation counters stay with the dictation session.
namespace murmela::InsightsAnalytics {

// Both ends included.
struct DateRange
{
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime &instant) const { return start <= instant && instant <= end; }
};

/// The summary of `events` (any order) for `period`, with a heatmap of `heatmapWeeks` weeks ending
/// `heatmapEndOffsetWeeks` pages of four weeks before `now`.
InsightsSummary computeSummary(const QList<InsightsSessionEvent> &events, InsightsPeriod period, int heatmapWeeks,
    int heatmapEndOffsetWeeks, const QDateTime &now = QDateTime::currentDateTime());

/// From the start of the period (weeks from Monday, whatever the locale) to `now`.
DateRange currentPeriodRange(InsightsPeriod period, const QDateTime &now);
/// The whole period before the current one, ending at its start.
DateRange previousPeriodRange(InsightsPeriod period, const QDateTime &now);

/// round((current − previous) / previous × 100), halves away from zero; none when previous <= 0.
std::optional<int> percentDelta(qint64 current, qint64 previous);
/// The "top N%" label of a speed; empty below 1 word a minute.
QString wpmPercentileLabel(int wpm);
/// The share from the top (as text, "1" to "99") the label names.
QString wpmPercentileArgument(int wpm);
/// "light", "moderate" or "power" use of a category, as a text of the UI language.
QString usageIntensityLabel(int words, int totalWords);

// ---- streaks, heatmap and months ----

/// "yyyy-MM-dd" of the calendar day.
QString dayKey(const QDate &day);
/// The local calendar day of an instant.
QDate localDay(const QDateTime &instant);

struct Streaks
{
    int current = 0;
    int longest = 0;
    QDate currentStart; // invalid when current is 0
};

/// Runs of consecutive active days (a day with words). The current one is the run that ends today
/// or yesterday; a run that ended before that is over and counts 0.
Streaks computeStreaks(const QSet<QDate> &activeDays, const QDate &today);
Streaks computeStreaks(const QList<InsightsSessionEvent> &events, const QDate &today);

/// One bucket per day with events between `weeks` weeks before the window's end and that end,
/// which lies 4 × `endOffsetWeeks` weeks before `now`; oldest first. The days of
/// `inStreak` are marked as the current streak's.
QList<InsightsDailyBucket> buildHeatmap(const QList<InsightsSessionEvent> &events, int weeks, int endOffsetWeeks,
    const QSet<QDate> &inStreak, const QDateTime &now);

struct MonthStats
{
    int thisMonth = 0;
    int lastMonth = 0;
    std::optional<int> changePercent;
};

/// The words of the calendar month of `now` and of the month before.
MonthStats monthStats(const QList<InsightsSessionEvent> &events, const QDateTime &now);

} // namespace murmela::InsightsAnalytics
