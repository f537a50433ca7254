#pragma once

#include <QString>

namespace murmela {

// The user's daily goals in the user defaults, read afresh at every use. Main thread.
class InsightsGoalsStore final
{
public:
    InsightsGoalsStore() = delete;

    static const QString wpmKey; // "murmela.insights.goals.wpm"
    static const QString dailyFixesKey; // "murmela.insights.goals.dailyFixes"

    static constexpr int kDefaultWpm = 60;
    static constexpr int kDefaultDailyFixes = 5;

    /// The speed goal: the stored integer when it is 1 or more, else 60.
    static int wpmTarget();
    /// The fixes goal: the stored integer whenever one is stored (0 included), else 5.
    static int dailyFixTarget();
    static void setWpmTarget(int target);
    static void setDailyFixTarget(int target);
};

} // namespace murmela
