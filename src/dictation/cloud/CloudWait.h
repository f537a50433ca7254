#pragma once

#include <algorithm>
#include <chrono>

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

namespace murmela {

// A time limit that the waits of one operation share: each wait ends at the earlier of its own
// limit and this one. A default-made deadline never passes.
class CloudDeadline
{
public:
    CloudDeadline() = default;

    static CloudDeadline in(std::chrono::milliseconds limit)
    {
        CloudDeadline deadline;
        deadline.m_timer = QDeadlineTimer(std::max<qint64>(0, limit.count()));
        return deadline;
    }

    // The earlier of this deadline and one `limit` from now.
    CloudDeadline within(std::chrono::milliseconds limit) const { return std::min(*this, in(limit)); }

    bool hasExpired() const { return m_timer.hasExpired(); }
    // This deadline comes no later than `limit` from now, so it decides a wait of that limit.
    bool bindsWithin(std::chrono::milliseconds limit) const { return !(in(limit) < *this); }
    // Milliseconds left; -1 when there is no limit.
    qint64 remainingMs() const { return m_timer.remainingTime(); }

    friend bool operator<(const CloudDeadline &a, const CloudDeadline &b) { return a.m_timer < b.m_timer; }

private:
    QDeadlineTimer m_timer {QDeadlineTimer::Forever};
};

// Wakes one waiting coroutine.
class CloudWaker final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void woken();
};

// Waits until `sender` emits `signal` or is destroyed (true), or `deadline` passes (false).
template <typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender *sender, Signal signal, CloudDeadline deadline)
{
    if (!sender)
        co_return true;
    if (deadline.hasExpired())
        co_return false;
    CloudWaker waker;
    bool signalled = false;
    const auto wake = [&signalled, &waker](auto &&...) {
        signalled = true;
        Q_EMIT waker.woken();
    };
    const QMetaObject::Connection fired = QObject::connect(sender, signal, &waker, wake);
    const QMetaObject::Connection gone = QObject::connect(sender, &QObject::destroyed, &waker, wake);
    QTimer limit;
    limit.setSingleShot(true);
    // A coarse timer may fire before the deadline has passed.
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &waker, &CloudWaker::woken);
    if (const qint64 left = deadline.remainingMs(); left >= 0)
        limit.start(std::chrono::milliseconds(left));
    auto pendingQCoro = qCoro(&waker, &CloudWaker::woken);
    co_await std::move(pendingQCoro);
    QObject::disconnect(fired);
    QObject::disconnect(gone);
    co_return signalled;
}

} // namespace murmela
