/*
 * Carries the history screen's requests to Mind by resolving a host for each call and passing it,
 * or its address and token, to the Mind services. The two calls that use the host directly throw
 * when there is none; the two sends hand the pointer on as it is, null included.
 */
#include "app/mind/MindHistoryHandover.h"

#include <stdexcept>

#include "mind/MindHost.h"
#include "mind/capture/MindDictateHighlightBridge.h"
#include "mind/capture/MindPipelineService.h"
#include "mind/client/MindClient.h"

namespace murmela {

// An unset m_host means the host installed at this moment. One set to nullptr is returned as
// nullptr and does not fall back to the installed host.
MindHost *MindHistoryHandover::host() const
{
    return m_host ? *m_host : MindHost::installed();
}

QCoro::Task<QString> MindHistoryHandover::accessToken()
{
    MindHost *mind = host();
    if (!mind)
        throw std::runtime_error("no Mind host");
    auto pendingValidAccessToken = mind->validAccessToken(mind->apiBaseURL());
    co_return co_await std::move(pendingValidAccessToken);
}

QCoro::Task<QList<HistoryNotebook>> MindHistoryHandover::listNotebooks(QString token)
{
    MindHost *mind = host();
    if (!mind)
        throw std::runtime_error("no Mind host");
    auto pendingListNotebooks = MindClient::listNotebooks(mind->apiBaseURL(), token);
    const MindClient::ListResponse list = co_await std::move(pendingListNotebooks);
    QList<HistoryNotebook> notebooks;
    notebooks.reserve(list.items.size());
    for (const MindClient::Notebook &notebook : list.items)
        notebooks.append({notebook.id, notebook.title});
    co_return notebooks;
}

QCoro::Task<void> MindHistoryHandover::sendToNotebook(HistoryEntry entry, QString notebookID)
{
    auto pendingSendHistoryToMind = MindPipelineService::sendHistoryToMind(host(), entry, notebookID, true);
    co_await std::move(pendingSendHistoryToMind);
}

QCoro::Task<bool> MindHistoryHandover::saveAsHighlight(QString text, QString notebookID)
{
    auto pendingSaveAsHighlight = MindDictateHighlightBridge::saveAsHighlight(host(), text, notebookID);
    const auto saved = co_await std::move(pendingSaveAsHighlight);
    // Only whether a highlight came back is reported; its content is dropped.
    co_return saved.has_value();
}

} // namespace murmela
