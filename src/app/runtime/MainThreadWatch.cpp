/*
 * Times round trips through the event loop of the thread that owns the watch: a worker thread
 * queues a call there, blocks on a semaphore until it has run, and counts the delay. Scheduler
 * figures read before and after a long wait are subtracted, and stacks may be sampled while it
 * lasts. Results gather in the worker's own locals and are written once, after the window. The
 * members are set before the worker starts and the paths stay unchanged, so no lock is needed.
 */
#include "app/runtime/MainThreadWatch.h"

#include <chrono>

#include <QFile>
#include <QMetaObject>
#include <QSemaphore>

#include "app/runtime/MainThreadSampler.h"
#include "base/AtomicFile.h"

namespace murmela {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The cast drops the fraction, so a wait of 16.9 ms reads as 16 and does not pass the "over 16"
// test below.
qint64 msSince(SteadyClock::time_point from)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - from).count();
}

} // namespace

void MainThreadWatch::installFromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("MURMELA_MAIN_THREAD_REPORT");
    // The first 10 s unless MURMELA_MAIN_THREAD_REPORT_SECONDS asks for a longer watch (the rest
    // after the start, with its timers).
    bool ok = false;
    // An unset, unreadable, zero or negative value falls back to 10000 ms; "30" gives 30000.
    const int seconds = qEnvironmentVariableIntValue("MURMELA_MAIN_THREAD_REPORT_SECONDS", &ok);
    if (!path.isEmpty())
        new MainThreadWatch(path, ok && seconds > 0 ? seconds * 1000 : 10000, parent,
            qEnvironmentVariable("MURMELA_MAIN_THREAD_STACKS"));
}

MainThreadWatch::MainThreadWatch(QString reportPath, int windowMs, QObject *parent, QString stacksPath)
    : QObject(parent)
    , m_reportPath(std::move(reportPath))
    , m_stacksPath(std::move(stacksPath))
    , m_windowMs(windowMs)
    , m_sampler(std::make_unique<MainThreadSampler>())
{
    // Started last, when the sampler already exists: the sampler follows the thread that
    // constructs it, so it has to be built in the initialiser list and not in here.
    m_prober = std::jthread([this](std::stop_token stop) {
        const SteadyClock::time_point start = SteadyClock::now();
        qint64 launchMs = -1;
        qint64 longestMs = 0;
        qint64 longestAtMs = 0;
        int over16 = 0;
        QString overList;
        QString schedList;
        QByteArray stacks;
        // The queued call holds a reference to this semaphore. If the worker returns without an
        // answer, the watch is being destroyed, and Qt drops calls still queued for a destroyed
        // object.
        QSemaphore answered;
        while (!stop.stop_requested() && msSince(start) < m_windowMs) {
            // Read before posting, so that the differences taken after the answer cover the whole
            // wait.
            const MainThreadSampler::Figures before = m_sampler->figures();
            const SteadyClock::time_point posted = SteadyClock::now();
            const qint64 postedAt = std::chrono::duration_cast<std::chrono::milliseconds>(posted - start).count();
            QMetaObject::invokeMethod(
                this, [&answered] { answered.release(); }, Qt::QueuedConnection);
            std::vector<MainThreadSampler::Stack> taken;
            // Past 20 ms the wait is a stall in the making: its stacks say what held the thread.
            int nextMs = m_stacksPath.isEmpty() ? 100 : 20;
            // With stacks asked for, a wait of 32 ms times out at about 20 ms, then every 5 ms
            // plus the time each sample takes. Without them the timeout just gives a regular look
            // at the stop request.
            while (!answered.tryAcquire(1, nextMs)) {
                if (stop.stop_requested())
                    return;
                // The launch wait is never sampled: launchMs stays -1 until the first answer.
                if (!m_stacksPath.isEmpty() && launchMs >= 0) {
                    taken.push_back(m_sampler->stack(msSince(start), 20));
                    nextMs = 5;
                }
            }
            const qint64 waited = msSince(posted);
            if (launchMs < 0) {
                launchMs = waited;
            } else {
                if (waited > 16) {
                    ++over16;
                    overList += (overList.isEmpty() ? QString() : QStringLiteral(","))
                        + QStringLiteral("%1:%2").arg(postedAt).arg(waited);
                    // On a core, runnable but waiting for one, and the pages read from disk.
                    const MainThreadSampler::Figures after = m_sampler->figures();
                    // The figures are in nanoseconds, and the division cuts to whole milliseconds:
                    // 12,345,678 ns on a core is written as 12.
                    schedList += (schedList.isEmpty() ? QString() : QStringLiteral(","))
                        + QStringLiteral("%1:%2:%3:%4")
                              .arg(postedAt)
                              .arg((after.runNs - before.runNs) / 1000000)
                              .arg((after.queuedNs - before.queuedNs) / 1000000)
                              .arg(after.majorFaults - before.majorFaults);
                    if (!taken.empty()) {
                        stacks += "wait at " + QByteArray::number(postedAt) + " ms: " + QByteArray::number(waited)
                            + " ms\n";
                        for (const MainThreadSampler::Stack &sample : taken) {
                            stacks += " sample at " + QByteArray::number(sample.atMs) + " ms, state "
                                + QByteArray(1, sample.state) + '\n' + MainThreadSampler::describe(sample);
                        }
                    }
                }
                if (waited > longestMs) {
                    longestMs = waited;
                    longestAtMs = postedAt;
                }
            }
            // Spaces the probes out, so that measuring does not itself keep the event loop busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        // Also reached when a stop is seen between two probes, but not when it comes during a
        // wait, which returns without a report. A launch_ms of -1 means that no call was answered.
        AtomicFile::replace(m_reportPath,
            QStringLiteral("launch_ms=%1 longest_ms=%2 longest_at_ms=%3 over_16ms=%4 over_16ms_at=%5 "
                           "over_16ms_sched=%6\n")
                .arg(launchMs)
                .arg(longestMs)
                .arg(longestAtMs)
                .arg(over16)
                .arg(overList, schedList)
                .toUtf8());
        if (!m_stacksPath.isEmpty())
            AtomicFile::replace(m_stacksPath, stacks);
    });
}

MainThreadWatch::~MainThreadWatch()
{
    // The join follows when m_prober is destroyed. It is declared last and so goes first, while
    // the sampler and the paths the worker uses still exist.
    m_prober.request_stop();
}

} // namespace murmela

#include "moc_MainThreadWatch.cpp"
