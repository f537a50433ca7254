/*
 * Hands file contents from the calling threads to one serial queue that encodes and writes them.
 * schedule() leaves an encoder under its path in a shared map and queues a job, which takes
 * whatever encoder it finds there when it runs. scheduleChecked() also leaves a promise that the
 * same job resolves with the outcome. The flush() calls rely on the order of that queue.
 */
#include "mind/stores/MindStoreFile.h"

#include <memory>
#include <mutex>

#include <QPromise>

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/SerialQueue.h"

namespace murmela {

struct MindStoreWriter::Pending
{
    // Held only while entries move in or out, not while encoding or writing, so scheduling a save
    // doesn't wait for the disk.
    std::mutex mutex;
    QHash<QString, std::function<QByteArray()>> byPath;
    // Those waiting to learn whether the pending write of a path lands.
    QHash<QString, QList<std::shared_ptr<QPromise<bool>>>> waiting;
    // Taken from byPath and not on disk yet.
    QSet<QString> writing;
};

MindStoreWriter::MindStoreWriter()
    : m_pending(std::make_shared<Pending>())
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("Mind store writer")))
{
}

MindStoreWriter::~MindStoreWriter() = default;

MindStoreWriter &MindStoreWriter::shared()
{
    static MindStoreWriter writer;
    return writer;
}

void MindStoreWriter::schedule(const QString &path, std::function<QByteArray()> encode)
{
    {
        std::lock_guard lock(m_pending->mutex);
        // An entry still in the map means its job has not taken it yet, and that job will pick up
        // the new encoder. Three saves of one path behind a busy queue thus make one job, which
        // writes the third.
        const bool queued = m_pending->byPath.contains(path);
        m_pending->byPath.insert(path, std::move(encode));
        if (queued)
            return;
    }
    // The job shares ownership of the state instead of holding `this`, so the maps live as long as
    // a job needs them.
    m_queue->async([pending = m_pending, path] {
        std::function<QByteArray()> encode;
        QList<std::shared_ptr<QPromise<bool>>> waiting;
        {
            std::lock_guard lock(pending->mutex);
            encode = pending->byPath.take(path);
            waiting = pending->waiting.take(path);
            // Marked under the same lock as the take; otherwise flush(path) could look in between,
            // find the path in neither container and return too early.
            pending->writing.insert(path);
        }
        bool written = false;
        if (encode) {
            const QByteArray bytes = encode();
            written = !bytes.isEmpty() && writePrivately(path, bytes);
        }
        {
            std::lock_guard lock(pending->mutex);
            // Cleared before the promises finish, so a caller woken by its future doesn't find
            // this write still under way.
            pending->writing.remove(path);
        }
        for (const auto &promise : waiting) {
            promise->addResult(written);
            promise->finish();
        }
    });
}

QFuture<bool> MindStoreWriter::scheduleChecked(const QString &path, std::function<QByteArray()> encode)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->waiting[path].append(std::move(promise));
    }
    // Called after the lock is released, because schedule() takes the same non-recursive mutex.
    // The promise is registered first, so the job that takes this encoder finds it.
    schedule(path, std::move(encode));
    return future;
}

void MindStoreWriter::flush()
{
    m_queue->sync([] {});
}

void MindStoreWriter::flush(const QString &path)
{
    {
        std::lock_guard lock(m_pending->mutex);
        if (!m_pending->byPath.contains(path) && !m_pending->writing.contains(path))
            return;
    }
    flush();
}

bool MindStoreWriter::isAwaited() const
{
    return m_queue->isAwaited();
}

bool MindStoreWriter::writePrivately(const QString &path, const QByteArray &bytes)
{
    if (!Paths::ensureDir(QFileInfo(path).absolutePath()))
        return false;
    return SettingsFiles::writePrivate(path, bytes);
}

std::optional<QString> mindStoreFileName(const QString &id, const QString &suffix)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
        || id.contains(QChar(u'\0')))
        return std::nullopt;
    const QString name = id + suffix;
    // The limit counts UTF-8 bytes, not characters: with ".json" 250 bytes are left for the id, so
    // 125 two-byte letters fit and 126 do not.
    if (name.toUtf8().size() > 255)
        return std::nullopt;
    return name;
}

} // namespace murmela
