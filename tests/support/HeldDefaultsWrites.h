#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QString>

#include "base/UserDefaults.h"

namespace murmela::test {

// Holds every write of a defaults file at the disk until release(); counts the writes that came.
class HeldDefaultsWrites final
{
public:
    HeldDefaultsWrites()
    {
        UserDefaults::setWriteHookForTesting([this](const QString &) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_thread = std::this_thread::get_id();
            // Bounded, so that a write made on the test's own thread shows as a failure, not a hang.
            m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
        });
    }
    ~HeldDefaultsWrites()
    {
        release();
        UserDefaults::setWriteHookForTesting({});
        UserDefaults::setFlushWaitHookForTesting({});
    }
    HeldDefaultsWrites(const HeldDefaultsWrites &) = delete;
    HeldDefaultsWrites &operator=(const HeldDefaultsWrites &) = delete;

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    int entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    std::thread::id thread()
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    int m_entered = 0;
    std::thread::id m_thread;
};

} // namespace murmela::test
