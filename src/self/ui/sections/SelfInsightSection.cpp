/*
 * Fetches the weekly insight when the section is shown and draws its summary, episode count and
 * goals. load() stores either an insight or an error and refresh() derives what is visible from
 * them, so the two are not set together once a load has ended. A successful answer also goes to
 * the shared SelfMenuGlance, along with the callback for its changes. The discuss button turns the
 * stored insight into a chat message through discussPrefill() and passes it to the owner's
 * callback. As several loads can overlap, m_loads marks the newest and older answers are dropped.
 */
#include "self/ui/sections/SelfInsightSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "foundation/L10n/UiCountText.h"
#include "self/briefs/SelfMenuGlance.h"
#include "self/client/SelfClient.h"

namespace murmela {

using namespace SelfSections;

namespace {

// The section lists up to four goals but the chat message takes up to three: with five goals, the
// fourth is seen on screen only and the fifth in neither.
constexpr int kShownGoals = 4;
constexpr int kPrefillGoals = 3;

// Follows the same split as signalLabel(): a signal other than "active" or "quiet" counts as no
// data and is drawn in orange.
Tint signalTint(const QString &signal)
{
    if (signal == u"active")
        return Tint::teal;
    if (signal == u"quiet")
        return Tint::secondary;
    return Tint::orange;
}

} // namespace

SelfInsightSection::SelfInsightSection(SelfSessionProvider session, std::function<void(const QString &)> onDiscuss,
    std::function<void()> onGlanceChanged, QWidget *parent)
    : QGroupBox(uitext::t(u"self.insight.title"), parent)
    , m_session(std::move(session))
    , m_onDiscuss(std::move(onDiscuss))
    , m_onGlanceChanged(std::move(onGlanceChanged))
    , m_progress(activityIndicator(this))
    , m_errorLine(caption(this, QStringLiteral("self-insight-error"), Tint::orange))
    , m_summary(caption(this, QStringLiteral("self-insight-summary"), std::nullopt, 1.0))
    , m_episodes(caption(this, QStringLiteral("self-insight-episodes"), Tint::secondary, 0.8))
    , m_goals(new QWidget(this))
    , m_goalRows(new QVBoxLayout(m_goals))
    , m_discuss(new QPushButton(uitext::t(u"self.insight.discuss"), this))
{
    setObjectName(QStringLiteral("self-insight-section"));
    m_goalRows->setContentsMargins(0, 0, 0, 0);
    m_goalRows->setSpacing(4);
    m_discuss->setObjectName(QStringLiteral("self-insight-discuss"));
    m_discuss->setAccessibleName(m_discuss->text());
    // The insight is read at the time of the click, so the message matches the latest load. The
    // check on m_onDiscuss matters because calling an empty std::function throws.
    connect(m_discuss, &QPushButton::clicked, this, [this] {
        if (m_onDiscuss && m_insight)
            m_onDiscuss(discussPrefill(*m_insight));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    for (QWidget *row : std::initializer_list<QWidget *> {m_progress, m_errorLine, m_summary, m_episodes, m_goals})
        layout->addWidget(row);
    layout->addWidget(m_discuss, 0, Qt::AlignLeft);
    refresh();
}

QString SelfInsightSection::signalLabel(const QString &signal)
{
    if (signal == u"active")
        return uitext::t(u"self.insight.signalActive");
    if (signal == u"quiet")
        return uitext::t(u"self.insight.signalQuiet");
    return uitext::t(u"self.insight.signalNoData");
}

// Joins the opening text, the summary and the goal list with blank lines. Goals "Run" (active) and
// "Read" (quiet) end the message with "• Run (active)" and "• Read (quiet)" on lines of their own;
// without goals the message stops after the summary.
QString SelfInsightSection::discussPrefill(const SelfClient::WeeklyInsight &insight)
{
    QStringList parts {uitext::t(u"self.insight.discussPrefill"), insight.summary};
    const QList<SelfClient::WeeklyInsightGoalRow> goals
        = insight.goals.value_or(QList<SelfClient::WeeklyInsightGoalRow>());
    QStringList lines;
    // Both values go into one arg() call, so a "%2" inside a goal's text is not taken for a
    // placeholder. The signal is inserted as the service sent it, not as signalLabel() words it.
    for (const SelfClient::WeeklyInsightGoalRow &goal : goals.mid(0, kPrefillGoals))
        lines.append(QStringLiteral("• %1 (%2)").arg(goal.goal, goal.signal));
    if (!lines.isEmpty())
        parts.append(lines.join(u'\n'));
    return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<void> SelfInsightSection::load()
{
    QPointer<SelfInsightSection> self(this);
    const quint64 number = ++m_loads;
    m_loading = true;
    refresh();
    auto fetching = askService<SelfClient::WeeklyInsight>(m_session,
        [](const SelfSession &session) { return SelfClient::weeklyInsight(session.baseURL, session.token); });
    const Answer<SelfClient::WeeklyInsight> answer = co_await fetching;
    // The order matters: m_loads may be read only once `self` shows that the section still exists.
    if (!self || number != m_loads)
        co_return;
    if (answer.value) {
        m_insight = answer.value;
        m_error.reset();
        // Comes after the check for newer loads, so an overtaken answer does not reach the glance.
        // A failed load does not call it.
        SelfMenuGlance::insight().adoptSummary(answer.value->summary, m_onGlanceChanged);
    } else {
        // The service's detail is searched without regard to case for this marker, to tell a
        // missing cloud sync setting from other failures.
        const bool cloudSync = answer.detail.toLower().contains(QStringLiteral("self_cloud_sync"));
        m_error = uitext::t(cloudSync ? u"self.insight.cloudSyncRequired" : u"self.insight.loadFailed");
        // An earlier insight is dropped on failure, which hides the summary, the goals and the
        // discuss button and leaves the error line.
        m_insight.reset();
    }
    m_loading = false;
    refresh();
}

void SelfInsightSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (!event->spontaneous())
        detach(load(), QStringLiteral("weekly insight"));
}

// During a reload the earlier insight stays visible, and the progress bar appears only when there
// is none.
void SelfInsightSection::refresh()
{
    m_progress->setVisible(m_loading && !m_insight);
    showLine(m_errorLine, m_error);
    m_summary->setVisible(m_insight.has_value());
    // Tests whether a count was sent, not its value: a count of 0 still gets its line.
    m_episodes->setVisible(m_insight && m_insight->episode_count);
    // Hidden up front because the early return below skips the line that would show it again.
    m_goals->setVisible(false);
    m_discuss->setVisible(m_insight && m_onDiscuss);
    clearRows(m_goalRows);
    if (!m_insight)
        return;
    m_summary->setText(m_insight->summary);
    if (m_insight->episode_count) {
        m_episodes->setText(uiCountText(u"self.insight.episodes", *m_insight->episode_count));
    }
    const QList<SelfClient::WeeklyInsightGoalRow> goals
        = m_insight->goals.value_or(QList<SelfClient::WeeklyInsightGoalRow>());
    for (const SelfClient::WeeklyInsightGoalRow &goal : goals.mid(0, kShownGoals)) {
        auto *row = new QWidget(m_goals);
        // The name is built from the signal, so two goals with the same signal share it.
        row->setObjectName(QStringLiteral("self-insight-goal-") + goal.signal);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        QLabel *signal = caption(row, QStringLiteral("self-insight-signal"), signalTint(goal.signal), 0.8);
        signal->setText(signalLabel(goal.signal));
        semibold(signal);
        QLabel *text = caption(row, QStringLiteral("self-insight-goal"), std::nullopt);
        text->setText(goal.goal);
        line->addWidget(signal, 0, Qt::AlignTop);
        line->addWidget(text, 1, Qt::AlignTop);
        m_goalRows->addWidget(row);
    }
    m_goals->setVisible(!goals.isEmpty());
}

} // namespace murmela
