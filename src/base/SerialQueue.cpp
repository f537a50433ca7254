/*
 * Runs tasks one at a time, in the order queued, on a worker thread the queue owns. async()
 * appends under m_mutex and wakes run(), which takes tasks from the front; runAndWait() queues a
 * wrapper and blocks until it has run. Destruction lets the worker finish what is queued before
 * joining it.
 */
#include "base/SerialQueue.h"

#include <QDebug>

namespace murmela {

namespace {
thread_local SerialQueue *t_currentQueue = nullptr;
}

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
{
    m_worker = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    Q_ASSERT_X(!isCurrent(), "SerialQueue", "a queue cannot be destroyed from its own task");
    if (m_worker.joinable())
        m_worker.join();
}

bool SerialQueue::isCurrent() const
{
    return t_currentQueue == this;
}

SerialQueue *SerialQueue::current()
{
    return t_currentQueue;
}

void SerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::runAndWait(const std::function<void()> &task)
{
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    ++m_syncWaiters;
    // Capturing by reference works because this frame stays blocked until done is set. On the
    // queue's own thread the wait would never end, as the worker would be waiting for itself.
    async([&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Held through notify_one, so the waiter cannot return and destroy doneSignal before the
        // notify has finished.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    --m_syncWaiters;
    if (failure)
        std::rethrow_exception(failure);
}

void SerialQueue::run()
{
    t_currentQueue = this;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // m_stopping alone does not end the loop: tasks still queued run first.
            if (m_tasks.empty())
                return; // stopping and drained
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without m_mutex held, so a task can itself call async().
        try {
            task();
        } catch (const std::exception &e) {
            qWarning().noquote() << "task on queue" << m_label << "threw:" << e.what();
        } catch (...) {
            qWarning().noquote() << "task on queue" << m_label << "threw an unknown exception";
        }
    }
}

} // namespace murmela
