#include "base/Latch.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

namespace murmela {

bool Latch::fire(int value)
{
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(m_mutex);
        if (m_fired)
            return false;
        m_fired = true;
        m_value = value;
        waiters.swap(m_waiters);
    }
    for (const Waiter &waiter : waiters)
        resumeOn(waiter);
    return true;
}

bool Latch::isFired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

int Latch::value() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

bool Latch::addWaiter(std::coroutine_handle<> handle)
{
    std::lock_guard lock(m_mutex);
    if (m_fired)
        return false;
    m_waiters.push_back({handle, QThread::currentThread()});
    return true;
}

void Latch::resumeOn(const Waiter &waiter)
{
    // The event dispatcher is an object of the waiter's thread, so the queued call runs there. A
    // thread that has already ended has none; its waiter is never resumed.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(waiter.thread);
    if (!dispatcher)
        return;
    const std::coroutine_handle<> handle = waiter.handle;
    QMetaObject::invokeMethod(
        dispatcher, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace murmela
