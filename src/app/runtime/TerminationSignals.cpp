#include "app/runtime/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

int g_pipe[2] = {-1, -1};
// Posted by the handler; the watchdog waits on it.
sem_t g_signalled;
std::atomic<int> g_pendingSignal {0};
std::atomic<bool> g_takenUp {false};
std::atomic<bool> g_stopping {false};
std::atomic<bool> g_launched {false};
std::function<void()> g_watchdogHook;

// Async-signal-safe: a write to the pipe for the event loop and a post for the watchdog.
void onTerminationSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    g_pendingSignal.store(signal);
    ::sem_post(&g_signalled);
}

// Ends the process when the event loop has not taken a signal up in time.
void watch()
{
    for (;;) {
        while (::sem_wait(&g_signalled) != 0 && errno == EINTR) { }
        if (g_stopping.load())
            return;
        timespec deadline {};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += long(TerminationSignals::kTakenUpMs) * 1000000L;
        deadline.tv_sec += deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
        // Only the stop of this object posts again while the loop has not taken the signal up.
        while (!g_takenUp.load() && ::sem_timedwait(&g_signalled, &deadline) != 0 && errno == EINTR) { }
        if (g_stopping.load())
            return;
        if (g_watchdogHook)
            g_watchdogHook();
        // Once launched, the user's work may be waiting in the loop: it ends the process however
        // long it takes to get to the signal.
        if (!g_takenUp.load() && !g_launched.load())
            ::_exit(128 + g_pendingSignal.load());
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::sem_init(&g_signalled, 0, 0);
    g_takenUp = false;
    g_stopping = false;
    g_launched = false;
    m_watchdog = std::thread(watch);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    if (m_watchdog.joinable()) {
        g_stopping = true;
        ::sem_post(&g_signalled);
        m_watchdog.join();
        ::sem_destroy(&g_signalled);
    }
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::launched()
{
    g_launched = true;
}

void TerminationSignals::setWatchdogHookForTesting(std::function<void()> hook)
{
    g_watchdogHook = std::move(hook);
}

void TerminationSignals::onSignal()
{
    char byte = 0;
    if (::read(g_pipe[0], &byte, 1) != 1)
        return;
    g_takenUp = true;
    MurmelaLog::info(QStringLiteral("Quit requested by signal %1").arg(int(byte)));
    m_requested = true;
    // quit() does nothing before the main loop runs, and a modal alert of the launch runs a loop
    // of its own: every running loop is ended, so the signal ends the process wherever it lands.
    QCoreApplication::quit();
    QCoreApplication::exit(0);
}

} // namespace murmela

#include "moc_TerminationSignals.cpp"
