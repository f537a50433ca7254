#pragma once

#include <QDeadlineTimer>
#include <QThread>

namespace murmela::test {

// Services take a moment to come up; each start waits for its sign of life, never longer than this.
constexpr int startLimitMs = 15000;

template <typename Ready> bool waitUntil(Ready ready, int limitMs = startLimitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        QThread::msleep(20);
    }
    return ready();
}

} // namespace murmela::test
