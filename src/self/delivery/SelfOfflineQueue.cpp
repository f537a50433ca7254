/*
 * Holds failed requests in memory, mirrors them to a JSON file and replays them in order. Every
 * public operation goes through ensureLoaded(), so the file is read on first use, and every change
 * ends in save(), which writes the list whole. A drain works on a snapshot and finds entries again
 * by id, because the list may change while a send is awaited.
 */
#include "self/delivery/SelfOfflineQueue.h"

#include <QDateTime>
#include <QUuid>

#include "account/ClientFetchRetry.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "mind/stores/MindStoreFile.h"
#include "self/client/SelfClient.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfStoreFile.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela {

SelfOfflineQueue::SelfOfflineQueue(QString path, MindStoreWriter *writer, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

SelfOfflineQueue &SelfOfflineQueue::shared()
{
    static SelfOfflineQueue queue(defaultPath());
    return queue;
}

QString SelfOfflineQueue::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/self_offline_queue.json");
}

void SelfOfflineQueue::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Writes still pending for this path reach the disk first; otherwise the read could bring back
    // older contents.
    m_writer->flush(m_path);
    auto loaded = SelfStoreFile::loadForRewrite<SelfQueuedRequest>(m_path, QStringLiteral("Self offline queue"));
    m_entries = std::move(loaded.entries);
    // Still true here only when the damaged file could not be moved aside. The readable entries
    // are used all the same.
    m_blocked = loaded.damaged;
}

QList<SelfQueuedRequest> SelfOfflineQueue::load()
{
    ensureLoaded();
    return m_entries;
}

void SelfOfflineQueue::save()
{
    // While blocked, changes live in memory only, yet changed() is still emitted. The lambda owns
    // a copy of the list, so later edits cannot alter a write already scheduled.
    if (!m_blocked)
        m_writer->schedule(m_path, [entries = m_entries] { return SelfStoreFile::encode(entries); });
    Q_EMIT changed();
}

void SelfOfflineQueue::enqueue(const QString &method, const QString &path, const std::optional<QString> &bodyJSON)
{
    ensureLoaded();
    SelfQueuedRequest request;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    request.method = method;
    request.path = path;
    request.bodyJSON = bodyJSON;
    request.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    m_entries.append(request);
    save();
}

void SelfOfflineQueue::replace(const QString &method, const QString &path, const std::optional<QString> &bodyJSON)
{
    ensureLoaded();
    // The removal is not saved by itself: enqueue() saves once with the new request in place. That
    // request goes to the end of the queue, not to the position of the one it stands for.
    m_entries.removeIf([&](const SelfQueuedRequest &r) { return r.method == method && r.path == path; });
    enqueue(method, path, bodyJSON);
}

void SelfOfflineQueue::discard(const QString &method, const QString &path)
{
    ensureLoaded();
    if (m_entries.removeIf([&](const SelfQueuedRequest &r) { return r.method == method && r.path == path; }) > 0)
        save();
}

// One pass over the queue. A failed request does not stop the pass; the next one is still sent.
QCoro::Task<int> SelfOfflineQueue::drainOnce(const QString &baseURL, const QString &token, QStringList &tried)
{
    int delivered = 0;
    const QList<SelfQueuedRequest> snapshot = load();
    for (const SelfQueuedRequest &request : snapshot) {
        if (tried.contains(request.id))
            continue;
        // A base that forms no address is this run's fault, not the request's: all wait.
        if (!SelfClient::address(baseURL, request.path).isValid())
            co_return delivered;
        // Noted before the send, so a failure is not repeated in the same run. If A fails and C is
        // queued while a second drain is asked for, the next pass skips A and sends C.
        tried.append(request.id);
        // Without bodyJSON the body stays unset, which is distinct from an empty one.
        std::optional<QByteArray> body;
        if (request.bodyJSON)
            body = request.bodyJSON->toUtf8();
        try {
            auto sending = SelfClient::send(request.method.toUtf8(), baseURL, token, request.path, body);
            co_await sending;
        } catch (const std::exception &error) {
            const bool refused = SelfCaptureIngest::isRefusal(error);
            if (refused) {
                MurmelaLog::info(QStringLiteral("Self offline queue: %1 %2 was refused and dropped: %3")
                                     .arg(request.method, request.path, SelfApiErrors::logText(error)));
                m_entries.removeIf([&](const SelfQueuedRequest &r) { return r.id == request.id; });
            } else {
                // The entry is looked up again, since it may have been discarded during the send;
                // then nothing is counted.
                for (SelfQueuedRequest &kept : m_entries)
                    if (kept.id == request.id)
                        ++kept.attempts;
            }
            save();
            continue;
        }
        m_entries.removeIf([&](const SelfQueuedRequest &r) { return r.id == request.id; });
        save();
        ++delivered;
    }
    co_return delivered;
}

QCoro::Task<int> SelfOfflineQueue::drain(QString baseURL, QString token)
{
    // Lives in this coroutine's frame and is shared by all passes of the run. The lambda refers to
    // it and to the parameters, so the run must be awaited here before they go away.
    QStringList tried;
    auto draining = m_runs.run([&] { return drainOnce(baseURL, token, tried); });
    co_return co_await draining;
}

} // namespace murmela

#include "moc_SelfOfflineQueue.cpp"
