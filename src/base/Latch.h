#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <vector>

#include <QFuture>
#include <QFutureWatcher>

class QThread;

namespace murmela {

// A one-shot event that coroutines can await. `fire` may be called from any thread; the first
// call decides the value and later calls are ignored. Each waiter resumes on its own thread,
// through that thread's event loop, never inside `fire`.
class Latch final
{
public:
    Latch() = default;
    Latch(const Latch &) = delete;
    Latch &operator=(const Latch &) = delete;

    // Fires with `value`; true when this call was the first.
    bool fire(int value = 0);
    bool isFired() const;
    // The value of the first `fire`, 0 before.
    int value() const;

    class Awaiter
    {
    public:
        explicit Awaiter(Latch &latch)
            : m_latch(latch)
        {
        }
        bool await_ready() const { return m_latch.isFired(); }
        bool await_suspend(std::coroutine_handle<> handle) { return m_latch.addWaiter(handle); }
        int await_resume() const { return m_latch.value(); }

    private:
        Latch &m_latch;
    };

    // Awaitable giving the fired value. The latch must outlive the wait.
    Awaiter wait() { return Awaiter(*this); }

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        QThread *thread = nullptr;
    };

    // False when the latch fired meanwhile, so the caller goes on without suspending.
    bool addWaiter(std::coroutine_handle<> handle);
    static void resumeOn(const Waiter &waiter);

    mutable std::mutex m_mutex;
    bool m_fired = false;
    int m_value = 0;
    std::vector<Waiter> m_waiters;
};

// Fires `latch` with `value` once `future` has finished (at once when it already has). Called on a
// thread with an event loop, which watches the future.
template <typename T> void fireWhenFinished(const QFuture<T> &future, std::shared_ptr<Latch> latch, int value)
{
    auto *watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [latch, value, watcher] {
        latch->fire(value);
        watcher->deleteLater();
    });
    watcher->setFuture(future);
}

} // namespace murmela
