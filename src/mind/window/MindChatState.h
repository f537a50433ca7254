#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "mind/client/MindClient.h"

namespace murmela {

// The open notebook's chat beyond its messages: the next question's attachments, the running
// answer's steps, the last answer's extras, the research hits and the voice input's state.
struct MindChatState
{
    QList<QByteArray> pendingImages;
    QList<MindChatPDFAttachment> pendingPDFs;
    QStringList followUpQuestions;
    QList<MindClient::ChatStep> steps;
    bool coverageGap = false;
    std::optional<QString> findSourcesQuery;
    QStringList marketplaceUrls;
    std::optional<MindClient::PriceStats> priceStats;
    bool marketplaceBlocked = false;
    std::optional<QString> marketplaceBlockReason;
    // The question to ask again once new sources are in.
    std::optional<QString> pendingReAsk;
    QList<MindClient::ResearchHit> researchHits;
    QSet<QString> researchSelected;
    // The caption of the running automatic research step.
    std::optional<QString> autoFlowStep;
    bool recordingVoice = false;
};

// The time the chat and the research flow go by, and their waits; tests move it by hand.
class MindFlowClock
{
public:
    virtual ~MindFlowClock() = default;

    virtual QDateTime now() const = 0;
    // Resumes after `delay` without blocking the thread.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds delay) = 0;

    // The wall clock and timers of the event loop.
    static MindFlowClock &system();
};

} // namespace murmela
