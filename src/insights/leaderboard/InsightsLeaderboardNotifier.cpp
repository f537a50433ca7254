/*
 * Tells the user their own rank and word count on the team's board for the current ISO week.
 * checkAndNotify compares the stored week key with the clock, fetches the ranking, looks for the
 * user's own entry, posts and only then stores the key, so each early return after the fetch lets
 * a later run try again.
 */
#include "insights/leaderboard/InsightsLeaderboardNotifier.h"

#include "base/UserDefaults.h"
#include "foundation/MurmelaNotifier.h"
#include "insights/InsightsTexts.h"
#include "insights/share/InsightsShareLinks.h"
#include "platform/UserNotificationCenter.h"

namespace murmela {

const QString InsightsLeaderboardNotifier::weekKey = QStringLiteral("murmela.insights.leaderboardNotifyWeek");

QString InsightsLeaderboardNotifier::isoWeekKey(const QDate &date)
{
    // weekNumber() fills in the week-based year, which can differ from the calendar year around
    // New Year: 1 January 2027 gives "2026-W53".
    int year = 0;
    const int week = date.weekNumber(&year);
    return QStringLiteral("%1-W%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
}

QString InsightsLeaderboardNotifier::requestIdentifier(const QString &week)
{
    return QStringLiteral("murmela.insights.leaderboard.") + week;
}

QCoro::Task<void> InsightsLeaderboardNotifier::checkAndNotify(
    QString baseURL, QString token, Fetch fetch, std::function<QDateTime()> clock)
{
    if (!clock)
        clock = [] { return QDateTime::currentDateTime(); };
    if (!fetch)
        fetch = InsightsTeamService::fetchLeaderboard;
    const QString week = isoWeekKey(clock().toLocalTime().date());
    if (UserDefaults::shared().stringValue(weekKey) == week)
        co_return;
    InsightsLeaderboardResponse reply;
    try {
        auto pending = fetch(std::move(baseURL), std::move(token), QStringLiteral("week"), QStringLiteral("words"));
        reply = co_await pending;
    } catch (...) {
        co_return;
    }
    if (reply.hidden)
        co_return;
    // An entry without the flag counts as someone else's.
    const auto own = std::find_if(reply.entries.cbegin(), reply.entries.cend(),
        [](const InsightsLeaderboardEntry &entry) { return entry.isYou.value_or(false); });
    if (own == reply.entries.cend() || own->totalWords < 1)
        co_return;
    QLocale locale = InsightsTexts::uiLocale();
    // The rank is written without a group separator; the word count goes through formatNumber()
    // and follows the system locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString body = InsightsTexts::filled(u"insights.leaderboard.notifyBody",
        {locale.toString(own->rank), InsightsShareLinks::formatNumber(own->totalWords)});
    // The clock is read again because the fetch may have taken a while; the gate gets the time of
    // posting.
    MurmelaNotifier::post(MurmelaNotificationCategory::Insights,
        UserNotificationRequest {
            requestIdentifier(week), InsightsTexts::t(u"insights.leaderboard.notifyTitle"), body, {}, true, {}},
        clock());
    // This is the week taken before the fetch, so a reply that arrives after the week has turned
    // leaves the new week open.
    UserDefaults::shared().setValue(weekKey, week);
}

} // namespace murmela
