#pragma once

#include <optional>

#include "dictation/history/HistoryMindHandover.h"

namespace murmela {

class MindHost;

// The history screen's hand-over to Mind over a Mind host: the notebook list from the service,
// the pipeline send and the dictated highlight.
class MindHistoryHandover final : public HistoryMindHandover
{
public:
    // Over the host installed at the time of each call.
    MindHistoryHandover() = default;
    // Over `host` alone; nullptr is an application without Mind access.
    explicit MindHistoryHandover(MindHost *host)
        : m_host(host)
    {
    }

    bool available() const override { return host() != nullptr; }
    QCoro::Task<QString> accessToken() override;
    QCoro::Task<QList<HistoryNotebook>> listNotebooks(QString token) override;
    QCoro::Task<void> sendToNotebook(HistoryEntry entry, QString notebookID) override;
    QCoro::Task<bool> saveAsHighlight(QString text, QString notebookID) override;

private:
    MindHost *host() const;

    std::optional<MindHost *> m_host;
};

} // namespace murmela
