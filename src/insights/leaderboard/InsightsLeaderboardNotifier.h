#pragma once

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "insights/client/InsightsTeamService.h"

namespace murmela {

// The weekly notice of the user's place on the team's leaderboard: once per ISO week of the
// local calendar, when the user's own entry for this week counts at least one word. Run by the
// signed-in sync pass right after the insights upload. Main thread.
class InsightsLeaderboardNotifier final
{
public:
    InsightsLeaderboardNotifier() = delete;

    static const QString weekKey; // "murmela.insights.leaderboardNotifyWeek"

    using Fetch = std::function<QCoro::Task<InsightsLeaderboardResponse>(
        QString baseURL, QString token, QString range, QString sort)>;

    /// "2026-W01": the date's week-based year and its ISO week.
    static QString isoWeekKey(const QDate &date);
    /// "murmela.insights.leaderboard." followed by the week key.
    static QString requestIdentifier(const QString &week);

    /// Fetches this week's leaderboard by words unless this week was handled, posts through the
    /// notification gate (the insights switch, quiet hours, pressure) and marks the week handled
    /// whether or not the gate let it through. Failures, a hidden board, no own entry and an own
    /// count below one leave the week open. Never throws. Two overlapping runs may both post: the
    /// desktop's notifications have no identifier that replaces an earlier one.
    static QCoro::Task<void> checkAndNotify(
        QString baseURL, QString token, Fetch fetch = {}, std::function<QDateTime()> clock = {});
};

} // namespace murmela
