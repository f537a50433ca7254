#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "insights/client/InsightsMindClient.h"
#include "insights/records/InsightsSummary.h"

class QVariantAnimation;

namespace murmela {

// The API base and a valid access token for the counters' request.
struct InsightsSession
{
    QString baseURL;
    QString token;
};

// The usage dashboard's state: the summary of the selected period and today's, computed once per
// reload from one read of the events; the Mind counters; the heatmap page; the animated speed and
// the day's goal celebration. The views read it and never the database. Main thread.
class InsightsViewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightsViewModel)

public:
    // What the model needs of the running application; an empty entry takes the default.
    struct Environment
    {
        // The newest events, oldest first; the local database's newest 5,000 by default.
        std::function<QList<InsightsSessionEvent>()> readEvents;
        // The credentials for the counters; none (the default) acts as signed out: no request.
        std::function<QCoro::Task<std::optional<InsightsSession>>()> session;
        // InsightsMindClient::fetch by default.
        std::function<QCoro::Task<CloudInsightsMind>(QString baseURL, QString token)> fetchMind;
    };

    static constexpr int kEventLimit = 5000;
    static constexpr int kHeatmapWeeks = 4;
    static constexpr int kCelebrationMs = 2500;
    static constexpr int kWpmAnimationMs = 500;
    static const QString lastCelebrateDayKey; // "murmela.insights.goals.lastCelebrateDay"

    explicit InsightsViewModel(Environment environment = {}, QObject *parent = nullptr);
    ~InsightsViewModel() override;

    const InsightsSummary &summary() const { return m_summary; }
    // Today's figures, for the goal rings and the goal check, whatever the period.
    const InsightsSummary &today() const { return m_today; }
    InsightsPeriod period() const { return m_period; }
    const std::optional<CloudInsightsMind> &mind() const { return m_mind; }
    int heatmapPage() const { return m_heatmapPage; }
    double animatedWPM() const { return m_animatedWPM; }
    bool celebrateGoals() const { return m_celebrateGoals; }
    // Counters' requests sent so far.
    int mindRequests() const { return m_mindRequests; }

    // Picks the period and reloads; the period already shown changes nothing.
    void setPeriod(InsightsPeriod period);
    // One page (four weeks) of the heatmap into the past, or back towards the present (not past
    // page 0); each reloads.
    void pageBack();
    void pageForward();

    // Reads the events once, computes both summaries, animates the speed, runs the streak notices
    // and the goal check, then starts the counters' fetch (not waited for).
    void reload();

Q_SIGNALS:
    void summaryChanged();
    void periodChanged(murmela::InsightsPeriod period);
    void heatmapPageChanged(int page);
    void mindChanged();
    void animatedWPMChanged(double wpm);
    void celebrateGoalsChanged(bool celebrate);

private:
    void checkGoalCelebration(const QDateTime &now);
    void setCelebrate(bool celebrate);
    QCoro::Task<void> loadMind();
    void setMind(std::optional<CloudInsightsMind> mind);

    Environment m_environment;
    InsightsSummary m_summary;
    InsightsSummary m_today;
    InsightsPeriod m_period = InsightsPeriod::Week;
    std::optional<CloudInsightsMind> m_mind;
    int m_heatmapPage = 0;
    double m_animatedWPM = 0;
    bool m_celebrateGoals = false;
    int m_mindRequests = 0;
    QVariantAnimation *m_wpmAnimation = nullptr;
};

} // namespace murmela
