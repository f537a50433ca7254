#pragma once

#include <array>

#include <QDateTime>
#include <QString>

#include "insights/records/InsightsSummary.h"

namespace murmela {

// The streak notices: a milestone reached, told once per streak, and a streak of two days or
// more that has lapsed, told once a day. Run by the dashboard's model after each reload. Main thread.
class InsightsStreakNotifier final
{
public:
    InsightsStreakNotifier() = delete;

    static const QString lastKey; // "murmela.insights.streak.last"
    static const QString milestoneKey; // "murmela.insights.streak.milestone"
    static const QString lostWarnDayKey; // "murmela.insights.streak.lostWarnDay"

    static constexpr std::array<int, 4> milestones {3, 7, 14, 30};

    /// Posts what the summary's current streak calls for through the notification gate (the
    /// insights switch, quiet hours, pressure) and writes the markers whether or not the gate
    /// let it through.
    static void evaluate(const InsightsSummary &summary, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace murmela
