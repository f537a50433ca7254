#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include <QString>

namespace murmela {

// A labelled FIFO queue served by one worker thread of its own. Tasks run one at a time in the
// order they were submitted. Destroying the queue runs what is already queued, then joins.
class SerialQueue final
{
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &label() const { return m_label; }

    // True when called from a task running on this queue (also inside nested sync calls).
    bool isCurrent() const;

    // Queues `task` and returns at once. An exception thrown by the task is caught and reported.
    void async(std::function<void()> task);

    // Runs `task` on the queue and waits for it; rethrows what it threw. Called from the queue
    // itself, it runs the task in place instead of waiting for itself.
    template <typename F> auto sync(F &&task) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (isCurrent())
            return task();
        if constexpr (std::is_void_v<R>) {
            runAndWait([&] { task(); });
        } else {
            std::optional<R> result;
            runAndWait([&] { result.emplace(task()); });
            return std::move(*result);
        }
    }

    // True while a caller of sync() waits for the queue. Only MindStoreWriter::isAwaited() reads
    // it, for the tests' check that a read waits only for its own file.
    bool isAwaited() const { return m_syncWaiters.load() > 0; }

    // The queue whose task is running on the calling thread, or nullptr.
    static SerialQueue *current();

private:
    void runAndWait(const std::function<void()> &task);
    void run();

    QString m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::atomic<int> m_syncWaiters {0};
    std::thread m_worker;
};

} // namespace murmela
