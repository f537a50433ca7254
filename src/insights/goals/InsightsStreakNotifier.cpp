/*
 * Turns a summary's current streak into at most one notification per evaluation, either for a
 * milestone reached or for a streak lost. The user defaults carry the state between calls: the
 * streak last seen, the last milestone told with its streak's start, and the day of the last loss
 * warning. Each evaluation compares the summary with that state, posts if needed and stores the
 * new state.
 */
#include "insights/goals/InsightsStreakNotifier.h"

#include <QLocale>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/InsightsTexts.h"
#include "platform/UserNotificationCenter.h"

namespace murmela {

const QString InsightsStreakNotifier::lastKey = QStringLiteral("murmela.insights.streak.last");
const QString InsightsStreakNotifier::milestoneKey = QStringLiteral("murmela.insights.streak.milestone");
const QString InsightsStreakNotifier::lostWarnDayKey = QStringLiteral("murmela.insights.streak.lostWarnDay");

namespace {

// The milestone the marker says this streak has been told, 0 when it names another streak.
int toldMilestone(const QString &marker, const QString &streakStart)
{
    // The marker is the streak's start, a hyphen and the milestone: with start S, "S-7" yields 7,
    // while a marker of another streak yields 0 and makes every milestone tellable again.
    const QString prefix = streakStart + QLatin1Char('-');
    if (streakStart.isEmpty() || !marker.startsWith(prefix))
        return 0;
    return marker.mid(prefix.size()).toInt();
}

void post(const QString &identifier, const QString &title, const QString &body, const QDateTime &now)
{
    MurmelaNotifier::post(
        MurmelaNotificationCategory::Insights, UserNotificationRequest {identifier, title, body, {}, true, {}}, now);
}

} // namespace

void InsightsStreakNotifier::evaluate(const InsightsSummary &summary, const QDateTime &now)
{
    UserDefaults &defaults = UserDefaults::shared();
    const AppLanguageStore &language = AppLanguageStore::shared();
    const int streak = summary.currentStreak;
    // Has to be read before the end of this method, where the stored streak is overwritten.
    const int previous = defaults.intValue(lastKey, 0);
    const QString today = InsightsAnalytics::dayKey(now.toLocalTime().date());

    if (streak > 0) {
        // The marker names the streak by its first day: a milestone is told once per streak, not
        // again every day the streak lasts.
        const int told = toldMilestone(defaults.stringValue(milestoneKey), summary.currentStreakStart);
        int reached = 0;
        for (const int milestone : milestones) {
            // There is no break, so the last match wins and several milestones passed at once give
            // one notification. If the list held 3 and then 7, a streak of 8 with nothing told
            // would announce only 7.
            if (milestone <= streak && milestone > told)
                reached = milestone;
        }
        if (reached > 0) {
            post(QStringLiteral("murmela.insights.streak.%1.%2").arg(reached).arg(today),
                language.t(u"insights.streak.notifyTitle"), InsightsTexts::count(u"insights.streak.notifyBody", streak),
                now);
            defaults.setValue(milestoneKey, summary.currentStreakStart + QLatin1Char('-') + QString::number(reached));
        }
    } else if (previous >= 2 && defaults.stringValue(lostWarnDayKey) != today) {
        // A lost streak of one day stays silent. The stored day prevents a second warning when a
        // streak comes back and drops out again on the same day.
        post(QStringLiteral("murmela.insights.streak.lost.") + today, language.t(u"insights.streak.lostTitle"),
            language.t(u"insights.streak.lostBody"), now);
        defaults.setValue(lostWarnDayKey, today);
    }
    // Stored on every call, even when nothing was posted. After a loss it becomes 0, so later
    // evaluations no longer see a streak to lose.
    defaults.setValue(lastKey, streak);
}

} // namespace murmela
