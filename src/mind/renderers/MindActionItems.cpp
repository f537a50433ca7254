/*
 * Finds the action items in one answer's text by asking the service from a coroutine. setText
 * remembers the text and runs extract, which gets a session, sends the trimmed text and publishes
 * the reply through setItems. Runs can overlap, so m_generation ties a reply to the run that asked
 * for it.
 */
#include "mind/renderers/MindActionItems.h"

#include <QPointer>

#include "base/Graphemes.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"

namespace murmela {

MindActionItemExtractorModel::MindActionItemExtractorModel(QString notebookID, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
{
}

QCoro::Task<void> MindActionItemExtractorModel::setText(const QString &text)
{
    // m_started lets a first call with an empty text through, although that equals the initial
    // m_text.
    if (m_started && text == m_text)
        co_return;
    m_started = true;
    m_text = text;
    auto pendingExtract = extract();
    co_await std::move(pendingExtract);
}

void MindActionItemExtractorModel::setItems(QList<MindClient::ExtractedActionItem> items)
{
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

QCoro::Task<void> MindActionItemExtractorModel::extract()
{
    // Raised before the early exit, so that a text now too short also outdates a request still
    // under way.
    const quint64 generation = ++m_generation;
    const QString trimmed = m_text.trimmed();
    if (graphemeCount(trimmed) < kMinimumLength || !MindHost::installed()) {
        setItems({});
        co_return;
    }
    // The model may be destroyed while the coroutine is suspended: self is tested before any
    // member is read again.
    QPointer<MindActionItemExtractorModel> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || generation != m_generation)
        co_return;
    if (!session) {
        setItems({});
        co_return;
    }
    try {
        auto pendingExtractActions
            = MindClient::extractActions(session->baseURL, session->token, m_notebookID, trimmed, true);
        QList<MindClient::ExtractedActionItem> found = co_await std::move(pendingExtractActions);
        if (self && generation == m_generation)
            setItems(std::move(found));
    } catch (const std::exception &) {
        // The chips of the previous answer stay.
    }
}

} // namespace murmela

#include "moc_MindActionItems.cpp"
