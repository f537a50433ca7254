#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"
#include "mind/records/ResearchRecords.h"

namespace murmela {

// The research wizard's state for one presentation: a goal turned into a plan by the service,
// web searches for its steps or for the coverage check's suggestions, and the picked results
// ingested as sources of the notebook. The service keeps the last plan; nothing stays here.
// Main thread.
class MindResearchWizardModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxResults = 5;

    struct Host
    {
        QString notebookID;
        QString initialGoal;
        // Once per ingest, with the sources the service made.
        std::function<void(QList<MindClient::Source>)> onIngested;
        // Closes the wizard; none keeps it open after an ingest.
        std::function<void()> onClose;
    };

    explicit MindResearchWizardModel(Host host, QObject *parent = nullptr);

    const Host &host() const { return m_host; }
    QString goal() const { return m_goal; }
    void setGoal(const QString &goal);
    const std::optional<MindClient::ResearchPlan> &plan() const { return m_plan; }
    const QList<MindClient::ResearchHit> &hits() const { return m_hits; }
    const QSet<QString> &selected() const { return m_selected; }
    const std::optional<MindClient::CoverageGapReflect> &gap() const { return m_gap; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &activeStepID() const { return m_activeStepID; }

    bool canAsk() const { return !m_busy && !m_goal.trimmed().isEmpty(); }
    bool canIngest() const { return !m_busy && !m_selected.isEmpty(); }
    // Picks or unpicks a listed result; other addresses are ignored.
    void setSelected(const QString &url, bool on);

    // The goal starts as the host's; then the notebook's saved plan, if any, is shown.
    QCoro::Task<void> appear();
    QCoro::Task<void> loadSavedPlan();
    QCoro::Task<void> runPlan();
    QCoro::Task<void> runGap();
    QCoro::Task<void> runSearch(QString query, std::optional<QString> stepID);
    // A coverage suggestion becomes the goal and is searched.
    QCoro::Task<void> searchSuggestion(QString suggestion);
    QCoro::Task<void> runIngest();

Q_SIGNALS:
    void changed();

private:
    // The frame of every user operation: without an account nothing changes; otherwise busy
    // until the reply, a failure shown as the message. None when there is no reply to apply.
    template <typename Reply>
    QCoro::Task<std::optional<Reply>> ask(std::function<QCoro::Task<Reply>(MindHostSession)> request);
    void begin();
    void fail(const std::exception &error);
    void end();

    Host m_host;
    QString m_goal;
    std::optional<MindClient::ResearchPlan> m_plan;
    QList<MindClient::ResearchHit> m_hits;
    QSet<QString> m_selected;
    std::optional<MindClient::CoverageGapReflect> m_gap;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_activeStepID;
};

} // namespace murmela
