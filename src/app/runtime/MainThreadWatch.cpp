#include "app/runtime/MainThreadWatch.h"

#include <chrono>

#include <QFile>
#include <QMetaObject>
#include <QSemaphore>

#include "base/AtomicFile.h"

namespace murmela {

namespace {

using SteadyClock = std::chrono::steady_clock;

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
    const int seconds = qEnvironmentVariableIntValue("MURMELA_MAIN_THREAD_REPORT_SECONDS", &ok);
    if (!path.isEmpty())
        new MainThreadWatch(path, ok && seconds > 0 ? seconds * 1000 : 10000, parent);
}

MainThreadWatch::MainThreadWatch(QString reportPath, int windowMs, QObject *parent)
    : QObject(parent)
    , m_reportPath(std::move(reportPath))
    , m_windowMs(windowMs)
{
    m_prober = std::jthread([this](std::stop_token stop) {
        const SteadyClock::time_point start = SteadyClock::now();
        qint64 launchMs = -1;
        qint64 longestMs = 0;
        qint64 longestAtMs = 0;
        int over16 = 0;
        QString overList;
        QSemaphore answered;
        while (!stop.stop_requested() && msSince(start) < m_windowMs) {
            const SteadyClock::time_point posted = SteadyClock::now();
            QMetaObject::invokeMethod(
                this, [&answered] { answered.release(); }, Qt::QueuedConnection);
            while (!answered.tryAcquire(1, 100)) {
                if (stop.stop_requested())
                    return;
            }
            const qint64 waited = msSince(posted);
            if (launchMs < 0) {
                launchMs = waited;
            } else {
                if (waited > 16) {
                    ++over16;
                    const qint64 at = std::chrono::duration_cast<std::chrono::milliseconds>(posted - start).count();
                    overList += (overList.isEmpty() ? QString() : QStringLiteral(","))
                        + QStringLiteral("%1:%2").arg(at).arg(waited);
                }
                if (waited > longestMs) {
                    longestMs = waited;
                    longestAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(posted - start).count();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        AtomicFile::replace(m_reportPath,
            QStringLiteral("launch_ms=%1 longest_ms=%2 longest_at_ms=%3 over_16ms=%4 over_16ms_at=%5\n")
                .arg(launchMs)
                .arg(longestMs)
                .arg(longestAtMs)
                .arg(over16)
                .arg(overList)
                .toUtf8());
    });
}

MainThreadWatch::~MainThreadWatch()
{
    m_prober.request_stop();
}

} // namespace murmela

#include "moc_MainThreadWatch.cpp"
