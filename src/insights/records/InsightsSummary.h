#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "base/RawValues.h"
#include "storage/InsightsRecords.h"

namespace murmela {

// The span of time the dashboard's figures cover.
enum class InsightsPeriod { Day, Week, Month, Year };
MURMELA_RAW_VALUES(InsightsPeriod, {InsightsPeriod::Day, "day"}, {InsightsPeriod::Week, "week"},
    {InsightsPeriod::Month, "month"}, {InsightsPeriod::Year, "year"})

// Changes against the previous period in whole percent; absent when that period's figure is 0.
struct InsightsPeriodComparison
{
    std::optional<int> wpmPercent;
    std::optional<int> wordsPercent;
    std::optional<int> fixesPercent;
    std::optional<int> dictationTimePercent;
    std::optional<int> sessionsPercent;

    bool operator==(const InsightsPeriodComparison &) const = default;
};

struct InsightsPeriodStats
{
    int sessions = 0; // events in the period
    qint64 dictationMS = 0;
    InsightsPeriodComparison comparison;

    bool operator==(const InsightsPeriodStats &) const = default;
};

// The words of one usage category in the period.
struct InsightsCategorySlice
{
    QString category;
    int words = 0;
    int sessions = 0;
    double percent = 0; // share of the period's words, 0 to 100, not rounded

    bool operator==(const InsightsCategorySlice &) const = default;
};

// One day of the heatmap.
struct InsightsDailyBucket
{
    QString date; // day key, "yyyy-MM-dd"
    int wordCount = 0;
    int appsUsed = 0; // distinct application names; an empty name counts as one
    QString topApp;
    bool inStreak = false;

    bool operator==(const InsightsDailyBucket &) const = default;
};

// Everything the dashboard shows, computed from the insight events at one moment.
struct InsightsSummary
{
    int wpm = 0;
    QString wpmPercentile; // empty when wpm < 1
    int totalWords = 0;
    InsightsFixCounts fixes;
    int appsUsed = 0;
    int desktopWords = 0;
    QList<InsightsCategorySlice> categoryBreakdown; // most words first
    int currentStreak = 0;
    int longestStreak = 0;
    // The first day of the current streak (a day key); empty when there is none. Names the streak
    // in the milestone markers, so that each milestone is told once per streak.
    QString currentStreakStart;
    QList<InsightsDailyBucket> heatmap;
    int thisMonthWords = 0;
    int lastMonthWords = 0;
    std::optional<int> monthChangePercent;
    InsightsPeriod period = InsightsPeriod::Week;
    InsightsPeriodStats periodStats;

    bool operator==(const InsightsSummary &) const = default;
};

} // namespace murmela
