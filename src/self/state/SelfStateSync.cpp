/*
 * Carries local state changes to the service and announces persona changes that come from it.
 * recordChange() only queues; after start() a timer runs pass(), which sends the queue as one diff
 * and then drains the offline queue. A diff names the version it is based on, first read by
 * readVersion() and then updated from each answer. A failed diff goes back into the pending list
 * and is also stored for replay, while a refused one is dropped.
 */
#include "self/state/SelfStateSync.h"

#include <QJsonDocument>
#include <QSysInfo>
#include <QUuid>

#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "self/client/SelfClient.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfOfflineQueue.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela {

SelfStateSync::SelfStateSync(SelfOfflineQueue *queue, QObject *parent)
    : QObject(parent)
    , m_queue(queue ? queue : &SelfOfflineQueue::shared())
    , m_deviceID(makeDeviceID())
{
    m_timer.setInterval(kIntervalMs);
    // The pass runs detached, so the timer does not wait for it to finish.
    connect(&m_timer, &QTimer::timeout, this, [this] { detach(pass(), QStringLiteral("Self state sync")); });
}

SelfStateSync &SelfStateSync::shared()
{
    static SelfStateSync sync;
    return sync;
}

QString SelfStateSync::makeDeviceID()
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("linux");
    // The first 8 characters of a UUID are plain hex digits, giving an id such as "desk-1A2B3C4D".
    // It is made anew with each object, so it does not survive a restart.
    return host + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
}

void SelfStateSync::recordChange(const SelfStateChange &change)
{
    m_pending.append(change);
    Q_EMIT changed();
}

void SelfStateSync::start(const QString &baseURL, const QString &token)
{
    m_baseURL = baseURL;
    m_token = token;
    // The first pass comes one interval later; only the version is read right away.
    m_timer.start();
    detach(readVersion(baseURL, token), QStringLiteral("Self state read"));
}

QCoro::Task<void> SelfStateSync::readVersion(QString baseURL, QString token)
{
    try {
        auto reading = SelfClient::state(std::move(baseURL), std::move(token));
        const SelfStateSnapshot snapshot = co_await reading;
        // An answer without a version counts as 0.
        m_localVersion = snapshot.version.value_or(0);
        Q_EMIT changed();
    } catch (const std::exception &) {
        // The version stays; the next diff tells the service which one it was based on.
    }
}

QCoro::Task<void> SelfStateSync::pass()
{
    // Copied because start() may replace the members while this coroutine is suspended, and both
    // steps should use the same pair.
    const QString baseURL = m_baseURL;
    const QString token = m_token;
    auto flushing = flush(baseURL, token);
    co_await flushing;
    auto draining = m_queue->drain(baseURL, token);
    co_await draining;
}

QCoro::Task<void> SelfStateSync::flush(QString baseURL, QString token)
{
    if (m_pending.isEmpty())
        co_return;
    // Takes the whole list before suspending, so changes recorded during the request collect in an
    // empty one and are not lost when the answer arrives.
    const QList<SelfStateChange> batch = std::exchange(m_pending, {});
    const qint64 baseVersion = m_localVersion;
    Q_EMIT changed();
    try {
        auto sending = SelfClient::applyStateDiff(baseURL, token, batch, baseVersion, m_deviceID);
        const SelfClient::StateDiffResponse answer = co_await sending;
        // An answer without a version still counts as success and leaves the old number in place.
        if (answer.state.version)
            m_localVersion = *answer.state.version;
        m_lastSyncedAt = QDateTime::currentDateTimeUtc();
        // What was waiting for replay is older than what the service has just taken.
        m_queue->discard(QStringLiteral("POST"), kDiffPath);
        Q_EMIT changed();
        co_return;
    } catch (const std::exception &error) {
        if (SelfCaptureIngest::isRefusal(error)) {
            // Sent again it would be refused again and hold back every later change.
            MurmelaLog::info(QStringLiteral("Self state sync: a refused diff of %1 changes was dropped: %2")
                                 .arg(batch.size())
                                 .arg(SelfApiErrors::logText(error)));
            Q_EMIT changed();
            co_return;
        }
    }
    // Back ahead of what was recorded meanwhile, so the changes keep the order they were made in.
    m_pending = batch + m_pending;
    const SelfClient::StateDiffBody body {m_pending, m_localVersion, m_deviceID};
    // Replaces the stored diff instead of adding one: the new body holds all pending changes, so
    // an older copy beside it would repeat them.
    m_queue->replace(QStringLiteral("POST"), kDiffPath,
        QString::fromUtf8(QJsonDocument(json::encode(body)).toJson(QJsonDocument::Compact)));
    Q_EMIT changed();
}

void SelfStateSync::applyRemote(const SelfStateChange &change)
{
    if (change.type != QLatin1String("personaActivate") && change.type != QLatin1String("personaUpdate"))
        return;
    // A personaUpdate may concern something other than the active persona; without that key, or
    // with a value that is not a string, nothing is posted.
    if (!change.payload)
        return;
    const auto found = change.payload->constFind(QStringLiteral("active_persona_id"));
    if (found == change.payload->constEnd())
        return;
    const std::optional<QString> id = found->string();
    if (!id)
        return;
    // Only announced, not recorded as pending, so a change from another device is not sent back
    // from here.
    NotificationCenter::shared().post(QLatin1String(kRemotePersona), {{QStringLiteral("personaID"), *id}});
}

} // namespace murmela

#include "moc_SelfStateSync.cpp"
