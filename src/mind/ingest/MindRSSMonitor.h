#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"

class QTimer;

namespace murmela {

// Keeps the subscribed RSS feeds fed: one poller per feed asks the service to poll it at once and
// then every interval (at least kMinimumInterval). The API base and the token are asked for at
// each poll, so an expired token is refreshed and a signed-out account sends nothing; stopAll()
// ends every poller when the account signs out. Failed polls are not reported: the next one tries
// again. Main thread.
class MindRSSMonitor final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kMinimumInterval {300};
    using SessionSource = std::function<QCoro::Task<std::optional<MindHostSession>>()>;

    explicit MindRSSMonitor(QObject *parent = nullptr);
    ~MindRSSMonitor() override;
    static MindRSSMonitor &shared();

    // Where each poll takes its session from; by default the installed host's.
    void setSessionSource(SessionSource source) { m_session = std::move(source); }

    // Replaces the feed's poller by a new one, which polls now.
    void subscribe(const QString &feedID, std::chrono::seconds interval);
    // Ends the feed's poller; unknown feeds are ignored.
    void unsubscribe(const QString &feedID);
    // Ends every poller.
    void stopAll();

    bool isPolling(const QString &feedID) const { return m_pollers.contains(feedID); }
    qsizetype pollerCount() const { return m_pollers.size(); }
    // The time between two polls of the feed; zero when it is not polled.
    std::chrono::milliseconds periodOf(const QString &feedID) const;
    // What the poller does at each tick; a no-op once the poller is gone.
    QCoro::Task<void> pollNow(QString feedID);

Q_SIGNALS:
    // A poll of the feed ended (whatever its outcome), or it was dropped for want of a session.
    void pollEnded(const QString &feedID);

private:
    struct Poller
    {
        QTimer *timer = nullptr;
        quint64 generation = 0;
    };

    QHash<QString, Poller> m_pollers;
    quint64 m_nextGeneration = 1;
    SessionSource m_session;
};

} // namespace murmela
