/*
 * Polls each subscribed feed once at subscription and then on its own repeating timer. Every
 * subscription gets a new generation number, which a running poll compares after waiting for its
 * session, so that one begun for a removed or replaced poller sends no request.
 */
#include "mind/ingest/MindRSSMonitor.h"

#include <QPointer>
#include <QTimer>

#include "base/Coro.h"
#include "mind/client/MindClient.h"

namespace murmela {

MindRSSMonitor::MindRSSMonitor(QObject *parent)
    : QObject(parent)
    , m_session([] { return mindHostSession(); })
{
}

MindRSSMonitor::~MindRSSMonitor() = default;

MindRSSMonitor &MindRSSMonitor::shared()
{
    // Created on first use and not deleted here, so no destructor runs for it during static
    // destruction.
    static MindRSSMonitor *monitor = new MindRSSMonitor;
    return *monitor;
}

void MindRSSMonitor::subscribe(const QString &feedID, std::chrono::seconds interval)
{
    unsubscribe(feedID);
    auto *timer = new QTimer(this);
    // An interval of 60 seconds is raised to 300; 900 stays as it is.
    timer->setInterval(std::max(interval, kMinimumInterval));
    connect(
        timer, &QTimer::timeout, this, [this, feedID] { detach(pollNow(feedID), QStringLiteral("Mind RSS poll")); });
    // Has to precede the first poll, because pollNow() returns at once for a feed without an
    // entry.
    m_pollers.insert(feedID, {timer, m_nextGeneration++});
    timer->start();
    detach(pollNow(feedID), QStringLiteral("Mind RSS poll"));
}

void MindRSSMonitor::unsubscribe(const QString &feedID)
{
    const auto found = m_pollers.find(feedID);
    if (found == m_pollers.end())
        return;
    found->timer->stop();
    found->timer->deleteLater();
    m_pollers.erase(found);
}

void MindRSSMonitor::stopAll()
{
    // keys() returns a separate list, so unsubscribe() can erase from the hash during the loop.
    for (const QString &feedID : m_pollers.keys())
        unsubscribe(feedID);
}

std::chrono::milliseconds MindRSSMonitor::periodOf(const QString &feedID) const
{
    const auto found = m_pollers.constFind(feedID);
    return found == m_pollers.constEnd() ? std::chrono::milliseconds(0) : found->timer->intervalAsDuration();
}

QCoro::Task<void> MindRSSMonitor::pollNow(QString feedID)
{
    const auto found = m_pollers.constFind(feedID);
    if (found == m_pollers.constEnd())
        co_return;
    const quint64 generation = found->generation;
    QPointer guard(this);
    // If a feed is subscribed as 1 and again as 2, a poll still holding 1 finds the entry but
    // fails the comparison.
    const auto current = [this, &guard, &feedID, generation] {
        if (!guard)
            return false;
        const auto poller = m_pollers.constFind(feedID);
        return poller != m_pollers.constEnd() && poller->generation == generation;
    };
    QCoro::Task<std::optional<MindHostSession>> asking = m_session();
    const std::optional<MindHostSession> session = co_await std::move(asking);
    // Stopped or replaced meanwhile (signed out, feed removed): nothing more is sent for it.
    if (session && current()) {
        try {
            auto pendingPollRSSFeed = MindClient::pollRSSFeed(session->baseURL, session->token, feedID);
            co_await std::move(pendingPollRSSFeed);
        } catch (const std::exception &) {
            // The next tick tries again.
        }
    }
    // Also emitted when the poller was replaced or removed during the wait; only the early return
    // above stays silent.
    if (guard)
        Q_EMIT pollEnded(feedID);
}

} // namespace murmela

#include "moc_MindRSSMonitor.cpp"
