#pragma once

#include <algorithm>
#include <ctime>

#include <QElapsedTimer>
#include <QTimer>

namespace murmela::bench {

// The longest time between two turns of the main thread's event loop while it runs, and the
// main thread's CPU time in it (much less than the stretch: the thread waited for a core).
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
            const qint64 cpu = threadCpuNs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpu = cpu - m_lastCpu;
                m_longestWhat = m_lastWhat;
            }
            m_overAim += now - m_last > m_aim ? 1 : 0;
            m_last = now;
            m_lastCpu = cpu;
            m_lastWhat = m_what;
        });
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return double(m_longestCpu) / 1e6; }
    // What the caller said it was doing when the longest stretch began.
    const char *longestWhat() const { return m_longestWhat; }
    void setWhat(const char *what) { m_what = what; }
    int overAim() const { return m_overAim; }
    void restart()
    {
        m_longest = 0;
        m_longestCpu = 0;
        m_overAim = 0;
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
    const char *m_what = "";
    const char *m_lastWhat = "";
    const char *m_longestWhat = "";
    qint64 m_aim = 0;
    int m_overAim = 0;
};

} // namespace murmela::bench
