/*
 * Loads the team's ranking for the chosen range and sort and keeps the outcome for the view. Both
 * setters and reload() lead to a detached load() that carries its own number and compares it with
 * m_loads after each wait; finish() then announces the result. The earlier rows stay in place
 * while a load runs and are cleared when the fetch fails.
 */
#include "insights/model/InsightsLeaderboardModel.h"

#include <QPointer>

#include "base/Coro.h"
#include "base/Graphemes.h"
#include "base/TextLines.h"
#include "insights/InsightsTexts.h"

namespace murmela {

InsightsLeaderboardModel::InsightsLeaderboardModel(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (!m_environment.fetch)
        m_environment.fetch = InsightsTeamService::fetchLeaderboard;
}

InsightsLeaderboardModel::~InsightsLeaderboardModel() = default;

void InsightsLeaderboardModel::setRange(const QString &range)
{
    if (range == m_range)
        return;
    m_range = range;
    reload();
}

void InsightsLeaderboardModel::setSort(const QString &sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    reload();
}

void InsightsLeaderboardModel::reload()
{
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // Raising the counter outdates the loads still waiting: with loads 4 and 5 under way, only 5
    // still matches m_loads when it resumes.
    detach(load(++m_loads), QStringLiteral("Leaderboard load"));
}

void InsightsLeaderboardModel::finish(quint64 number)
{
    if (number == m_loads)
        m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> InsightsLeaderboardModel::load(quint64 number)
{
    QPointer<InsightsLeaderboardModel> self(this);
    // Kept in this frame: the model may go while they run.
    const auto credentials = m_environment.session;
    const auto fetch = m_environment.fetch;
    const QString range = m_range;
    const QString sort = m_sort;
    std::optional<InsightsSession> session;
    if (credentials) {
        auto sessionTask = credentials();
        session = co_await sessionTask;
        // This test has to come before the next read of m_loads, since the model may have been
        // destroyed during the wait.
        if (!self)
            co_return;
    }
    if (number != m_loads)
        co_return;
    // A missing credentials function ends here too, because session then stays empty.
    if (!session) {
        m_error = InsightsTexts::t(u"login.signIn");
        finish(number);
        co_return;
    }
    try {
        auto fetchTask = fetch(session->baseURL, session->token, range, sort);
        InsightsLeaderboardResponse reply = co_await fetchTask;
        // A reply to a load the pickers have since replaced is not this table's.
        if (!self || number != m_loads)
            co_return;
        m_hidden = reply.hidden;
        m_entries = std::move(reply.entries);
    } catch (const std::exception &) {
        if (!self || number != m_loads)
            co_return;
        m_error = InsightsTexts::t(u"insights.leaderboard.loadFailed");
        m_entries.clear();
    }
    finish(number);
}

QString InsightsLeaderboardModel::shortName(const InsightsLeaderboardEntry &entry)
{
    // The conditional yields a temporary string, and the const reference keeps it alive to the end
    // of the function.
    const QString &raw = entry.name.isEmpty() ? entry.email.section(QLatin1Char('@'), 0, 0) : entry.name;
    // Cut first: a name of a megabyte is not walked whole.
    QString name = withoutHiddenCharacters(QStringView(raw).left(32 * kNameCharacters));
    // The cut above leaves at most 32 * 120 = 3840 UTF-16 units. A name of 120 graphemes is
    // returned whole; one of 121 becomes its first 120 and the ellipsis.
    if (graphemeCount(name) > kNameCharacters)
        name = leadingGraphemes(name, kNameCharacters) + QChar(0x2026);
    return name;
}

} // namespace murmela
