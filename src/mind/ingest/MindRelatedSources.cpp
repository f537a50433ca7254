/*
 * Fetches the sources related to one source and keeps the latest list. load() and cancel() both
 * raise a generation counter, which makes any earlier request still under way out of date.
 */
#include "mind/ingest/MindRelatedSources.h"

#include <QPointer>

#include "mind/client/MindClient.h"

namespace murmela {

MindRelatedSources::MindRelatedSources(QObject *parent)
    : QObject(parent)
{
}

void MindRelatedSources::cancel()
{
    ++m_generation;
    if (m_loading) {
        // The list is not that source's: the next look asks again.
        m_sourceID.clear();
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> MindRelatedSources::load(QString apiBase, QString token, QString sourceID)
{
    const quint64 generation = ++m_generation;
    m_sourceID = sourceID;
    m_loading = true;
    Q_EMIT changed();
    QPointer<MindRelatedSources> self(this);
    std::optional<MindClient::RelatedSourcesResponse> answer;
    try {
        QCoro::Task<MindClient::RelatedSourcesResponse> fetching
            = MindClient::fetchRelatedSources(apiBase, token, sourceID, kLimit);
        answer = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    // Say load A takes 1 and load B takes 2: A's late answer stops here, leaving the list and the
    // loading flag to B.
    if (!self || generation != m_generation)
        co_return;
    if (answer)
        m_items = answer->related;
    m_loading = false;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MindRelatedSources.cpp"
