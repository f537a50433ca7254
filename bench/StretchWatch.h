#pragma once

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

namespace murmela::bench {

// The longest time between two turns of the main thread's event loop while it runs.
class StretchWatch
{
public:
    // Counts the stretches longer than `aimMs` too: the main thread's aim is no stretch over 16 ms.
    explicit StretchWatch(double aimMs = 16)
        : m_aim(qint64(aimMs * 1e6))
    {
        m_clock.start();
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_overAim += now - m_last > m_aim ? 1 : 0;
            m_last = now;
        });
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    int overAim() const { return m_overAim; }
    void restart()
    {
        m_longest = 0;
        m_overAim = 0;
        m_last = m_clock.nsecsElapsed();
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_aim = 0;
    int m_overAim = 0;
};

} // namespace murmela::bench
