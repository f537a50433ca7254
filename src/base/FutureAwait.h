#pragma once

#include <coroutine>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace murmela {

// Awaits a future and resumes the awaiting coroutine from its thread's event loop, also when the
// future has finished already. The caller never goes on inside the call that started the work,
// while that call's own state may still be half set up. The thread needs an event loop.
template <typename T> class FutureAwait final
{
public:
    explicit FutureAwait(QFuture<T> future)
        : m_future(std::move(future))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // The watcher tells of a finished future by a posted event, never in place.
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return m_future.result();
    }

private:
    QFuture<T> m_future;
};

template <typename T> FutureAwait<T> awaitFromLoop(QFuture<T> future)
{
    return FutureAwait<T>(std::move(future));
}

} // namespace murmela
