#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

#include <QCoro/QCoroTask>

#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"

namespace murmela::test {

// Holds the gate from a body on its queue until release(), as the queue's long work (a sync, a
// retention pass, a build) does; what is queued meanwhile runs after it, in order. A thread that
// waits to take the gate meanwhile (the main thread calling a store directly) is let in at once
// and told by waited(), so that a test of an action that must not wait fails instead of hanging.
class QueueHold final
{
public:
    QueueHold()
        : m_task(MurmelaSQLiteGate::awaitSync([state = m_state] {
            state->holding.release();
            while (!state->released.load()) {
                if (MurmelaSQLiteGate::isAwaited()) {
                    state->waited.store(true);
                    return;
                }
                std::this_thread::yield();
            }
        }))
    {
        // What the queue held before runs first: the hold begins once its body runs.
        m_state->holding.acquire();
    }
    ~QueueHold() { release(); }
    QueueHold(const QueueHold &) = delete;
    QueueHold &operator=(const QueueHold &) = delete;

    // Whether a thread waited for the gate while it was held.
    bool waited() const { return m_state->waited.load(); }

    // Runs `action` while the queue is held; true when nothing waited for the gate meanwhile.
    bool returnsWithoutWaiting(const std::function<void()> &action)
    {
        const bool before = waited();
        action();
        return !before && !waited();
    }

    // Lets the queue run on; returns once the holding body has ended.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_state->released.store(true);
        runTask(std::move(m_task));
    }

private:
    struct State
    {
        std::binary_semaphore holding {0};
        std::atomic<bool> released {false};
        std::atomic<bool> waited {false};
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    QCoro::Task<void> m_task;
    bool m_released = false;
};

} // namespace murmela::test
