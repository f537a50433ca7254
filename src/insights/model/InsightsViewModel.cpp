/*
 * Turns the recorded events into the dashboard's figures and reports each change by signal.
 * Changes of period and heatmap page end in reload(), which sets m_summary and m_today first,
 * because the speed animation, the streak notices and the goal check read them. The Mind counters
 * follow on their own path: loadMind() is detached and hands its outcome to setMind().
 */
#include "insights/model/InsightsViewModel.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/goals/InsightsStreakNotifier.h"
#include "storage/LocalDatabase.h"

namespace murmela {

const QString InsightsViewModel::lastCelebrateDayKey = QStringLiteral("murmela.insights.goals.lastCelebrateDay");

namespace {

// The day of the last celebration as the stored key writes it: the start of today in seconds
// since 1970, as a double's text.
QString celebrationDayKey(const QDateTime &now)
{
    // Converting to local time first makes the day turn at local midnight. In UTC, any moment of 2
    // January 1970 gives "86400.0".
    const QDateTime start(now.toLocalTime().date(), QTime(0, 0));
    return QString::number(double(start.toSecsSinceEpoch()), 'f', 1);
}

} // namespace

InsightsViewModel::InsightsViewModel(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_wpmAnimation(new QVariantAnimation(this))
{
    // Filling the empty entries here lets reload() and loadMind() call them without a test. The
    // session entry may stay empty, and loadMind() checks for that.
    if (!m_environment.readEvents)
        m_environment.readEvents = [] { return LocalDatabase::shared().insightsEvents(kEventLimit); };
    if (!m_environment.fetchMind)
        m_environment.fetchMind = InsightsMindClient::fetch;
    m_summary.period = m_period;
    m_today.period = InsightsPeriod::Day;
    m_wpmAnimation->setDuration(kWpmAnimationMs);
    m_wpmAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves the number between two computed figures; nothing is computed again.
    connect(m_wpmAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_animatedWPM = std::max(0.0, value.toDouble());
        Q_EMIT animatedWPMChanged(m_animatedWPM);
    });
}

InsightsViewModel::~InsightsViewModel() = default;

void InsightsViewModel::setPeriod(InsightsPeriod period)
{
    if (period == m_period)
        return;
    // The member changes before the signal, so a slot already reads the new period, while
    // summary() still holds the old figures until reload() has run.
    m_period = period;
    Q_EMIT periodChanged(period);
    reload();
}

void InsightsViewModel::pageBack()
{
    ++m_heatmapPage;
    Q_EMIT heatmapPageChanged(m_heatmapPage);
    reload();
}

void InsightsViewModel::pageForward()
{
    if (m_heatmapPage == 0)
        return;
    m_heatmapPage = std::max(m_heatmapPage - 1, 0);
    Q_EMIT heatmapPageChanged(m_heatmapPage);
    reload();
}

void InsightsViewModel::reload()
{
    // One moment serves both summaries, the streak notices and the goal check, so a reload that
    // crosses midnight does not mix two days.
    const QDateTime now = QDateTime::currentDateTime();
    const QList<InsightsSessionEvent> events = m_environment.readEvents();
    m_summary = InsightsAnalytics::computeSummary(events, m_period, kHeatmapWeeks, m_heatmapPage, now);
    // The main summary can stand in for today's only when it covers the day and shows the newest
    // heatmap page; otherwise today's is computed from the same events.
    m_today = m_period == InsightsPeriod::Day && m_heatmapPage == 0
        ? m_summary
        : InsightsAnalytics::computeSummary(events, InsightsPeriod::Day, 1, 0, now);
    Q_EMIT summaryChanged();

    // The new run starts from the number on show, not from the old target: interrupted at 95 on
    // the way from 80 to 120, with a new figure of 60, it goes from 95 to 60.
    m_wpmAnimation->stop();
    m_wpmAnimation->setStartValue(m_animatedWPM);
    m_wpmAnimation->setEndValue(double(m_summary.wpm));
    m_wpmAnimation->start();

    InsightsStreakNotifier::evaluate(m_summary, now);
    checkGoalCelebration(now);
    detach(loadMind(), QStringLiteral("Insights: Mind counters"));
}

void InsightsViewModel::checkGoalCelebration(const QDateTime &now)
{
    const bool wpmMet = m_today.wpm >= InsightsGoalsStore::wpmTarget();
    const int fixTarget = InsightsGoalsStore::dailyFixTarget();
    // A fix target of 0 turns this goal off; without the first test, a day with no fixes would
    // meet it. Either goal alone is enough to celebrate.
    const bool fixesMet = fixTarget > 0 && m_today.fixes.total() >= fixTarget;
    if (!wpmMet && !fixesMet)
        return;
    const QString day = celebrationDayKey(now);
    UserDefaults &defaults = UserDefaults::shared();
    if (defaults.stringValue(lastCelebrateDayKey) == day)
        return;
    // Once the day is stored, later reloads on the same day stop at the test above, even if the
    // second goal is met only then.
    defaults.setValue(lastCelebrateDayKey, day);
    setCelebrate(true);
    // With the model as the timer's context, the callback is dropped if the model is destroyed
    // first.
    QTimer::singleShot(kCelebrationMs, this, [this] { setCelebrate(false); });
}

void InsightsViewModel::setCelebrate(bool celebrate)
{
    if (celebrate == m_celebrateGoals)
        return;
    m_celebrateGoals = celebrate;
    Q_EMIT celebrateGoalsChanged(celebrate);
}

QCoro::Task<void> InsightsViewModel::loadMind()
{
    QPointer<InsightsViewModel> self(this);
    // Without credentials, counters left from an earlier load are cleared as well.
    if (!m_environment.session) {
        setMind(std::nullopt);
        co_return;
    }
    // Both functions are kept in this frame: the model, and its copies, may go while they run.
    const auto credentials = m_environment.session;
    const auto fetch = m_environment.fetchMind;
    auto sessionTask = credentials();
    const std::optional<InsightsSession> session = co_await sessionTask;
    if (!self)
        co_return;
    if (!session) {
        setMind(std::nullopt);
        co_return;
    }
    // Counted before the request goes out, so a failed fetch counts too, while a signed-out pass
    // does not.
    ++m_mindRequests;
    try {
        auto fetchTask = fetch(session->baseURL, session->token);
        const CloudInsightsMind mind = co_await fetchTask;
        if (self)
            setMind(mind);
    } catch (const std::exception &) {
        // No counters is all the dashboard shows of a failed fetch.
        if (self)
            setMind(std::nullopt);
    }
}

void InsightsViewModel::setMind(std::optional<CloudInsightsMind> mind)
{
    // A reload that brings the same counters sends no signal.
    if (mind == m_mind)
        return;
    m_mind = std::move(mind);
    Q_EMIT mindChanged();
}

} // namespace murmela
