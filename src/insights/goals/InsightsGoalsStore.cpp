/*
 * Keeps the speed and fixes goals in the shared user defaults and supplies a default when no
 * usable value is stored.
 */
#include "insights/goals/InsightsGoalsStore.h"

#include "base/UserDefaults.h"

namespace murmela {

const QString InsightsGoalsStore::wpmKey = QStringLiteral("murmela.insights.goals.wpm");
const QString InsightsGoalsStore::dailyFixesKey = QStringLiteral("murmela.insights.goals.dailyFixes");

int InsightsGoalsStore::wpmTarget()
{
    // A missing goal reads as 0, so missing, 0 and negative values all end at 60.
    const int stored = UserDefaults::shared().intValue(wpmKey, 0);
    return stored >= 1 ? stored : kDefaultWpm;
}

int InsightsGoalsStore::dailyFixTarget()
{
    UserDefaults &defaults = UserDefaults::shared();
    // Presence is tested separately because a stored 0 is a valid goal here.
    return defaults.contains(dailyFixesKey) ? defaults.intValue(dailyFixesKey, 0) : kDefaultDailyFixes;
}

void InsightsGoalsStore::setWpmTarget(int target)
{
    UserDefaults::shared().setValue(wpmKey, target);
}

void InsightsGoalsStore::setDailyFixTarget(int target)
{
    UserDefaults::shared().setValue(dailyFixesKey, target);
}

} // namespace murmela
