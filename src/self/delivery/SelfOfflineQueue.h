#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "self/delivery/SelfStoreFile.h"

namespace murmela {

class MindStoreWriter;

// One request to the assistant's service that failed and waits to be replayed.
struct SelfQueuedRequest
{
    QString id;
    QString method;
    // Below the API base, beginning with "/".
    QString path;
    std::optional<QString> bodyJSON;
    QString createdAt;
    qint64 attempts = 0;

    bool operator==(const SelfQueuedRequest &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using R = SelfQueuedRequest;
        return std::tuple {field("id", &R::id), field("method", &R::method), field("path", &R::path),
            field("bodyJSON", &R::bodyJSON), field("createdAt", &R::createdAt), field("attempts", &R::attempts)};
    }
};

// The requests replayed later, in order, with the token current at replay time:
// ~/.murmela/self_offline_queue.json, kept in memory and written by the store writer. A refused
// request (a 4xx other than 408 and 429) is dropped and logged; any other failure keeps it with
// one more attempt. A damaged file is moved aside before it is rewritten. Main thread.
class SelfOfflineQueue final : public QObject
{
    Q_OBJECT

public:
    explicit SelfOfflineQueue(QString path, MindStoreWriter *writer = nullptr, QObject *parent = nullptr);

    static SelfOfflineQueue &shared();
    static QString defaultPath();

    QList<SelfQueuedRequest> load();
    int count() { return int(load().size()); }

    void enqueue(const QString &method, const QString &path, const std::optional<QString> &bodyJSON);
    // Drops every request of `method` on `path` and queues this one: for a request that stands
    // for all earlier ones (the whole pending state).
    void replace(const QString &method, const QString &path, const std::optional<QString> &bodyJSON);
    // Drops every request of `method` on `path`: a newer one was delivered.
    void discard(const QString &method, const QString &path);

    // Replays the queue oldest first and returns how many were delivered. An API base that forms
    // no address keeps everything. One drain runs at a time: one asked for meanwhile makes the
    // running one go over the queue once more and returns 0. Requests queued meanwhile stay.
    QCoro::Task<int> drain(QString baseURL, QString token);

Q_SIGNALS:
    void changed();

private:
    void ensureLoaded();
    void save();
    QCoro::Task<int> drainOnce(const QString &baseURL, const QString &token, QStringList &tried);

    QString m_path;
    MindStoreWriter *m_writer;
    bool m_loaded = false;
    bool m_blocked = false;
    QList<SelfQueuedRequest> m_entries;
    SelfStoreFile::JoinedRuns m_runs;
};

} // namespace murmela
