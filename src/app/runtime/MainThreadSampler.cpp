#include "app/runtime/MainThreadSampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QList>

namespace murmela {

namespace {

constexpr int kMaxFrames = 64;

// Written by the sampled thread in its signal handler, read after the semaphore says so.
std::array<void *, kMaxFrames> g_frames;
std::atomic<int> g_depth {0};
sem_t g_taken;

int stackSignal()
{
    return SIGRTMIN + 6;
}

void takeStack(int)
{
    const int savedErrno = errno;
    g_depth.store(backtrace(g_frames.data(), kMaxFrames), std::memory_order_release);
    sem_post(&g_taken);
    errno = savedErrno;
}

QByteArray readProc(int tid, const char *file)
{
    QFile proc(QStringLiteral("/proc/self/task/%1/%2").arg(tid).arg(QLatin1String(file)));
    return proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
}

} // namespace

MainThreadSampler::MainThreadSampler()
    : m_tid(int(::syscall(SYS_gettid)))
{
    // backtrace() loads its unwinder on its first call: never first inside a signal handler.
    void *warm[2];
    backtrace(warm, 2);
    sem_init(&g_taken, 0, 0);
    struct sigaction action
    {
    };
    action.sa_handler = takeStack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = ::sigaction(stackSignal(), &action, nullptr) == 0;
}

MainThreadSampler::~MainThreadSampler()
{
    if (!m_installed)
        return;
    // An answer still due comes before the handler goes.
    if (m_pending)
        sem_wait(&g_taken);
    ::signal(stackSignal(), SIG_IGN);
    sem_destroy(&g_taken);
}

MainThreadSampler::Figures MainThreadSampler::figures() const
{
    Figures result;
    const QList<QByteArray> sched = readProc(m_tid, "schedstat").trimmed().split(' ');
    if (sched.size() >= 2) {
        result.runNs = sched.at(0).toLongLong();
        result.queuedNs = sched.at(1).toLongLong();
    }
    // The name in parentheses may hold spaces: the fields count from its closing one.
    const QByteArray stat = readProc(m_tid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close > 0) {
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt
        if (fields.size() > 9) {
            result.state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
            result.minorFaults = fields.at(7).toLongLong();
            result.majorFaults = fields.at(9).toLongLong();
        }
    }
    return result;
}

MainThreadSampler::Stack MainThreadSampler::stack(qint64 atMs, int waitMs)
{
    Stack result;
    result.atMs = atMs;
    result.state = figures().state;
    if (!m_installed)
        return result;
    timespec until {};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += long(waitMs) * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    if (m_pending) {
        while (sem_timedwait(&g_taken, &until) != 0) {
            if (errno != EINTR)
                return result;
        }
        m_pending = false;
    }
    if (::syscall(SYS_tgkill, ::getpid(), m_tid, stackSignal()) != 0)
        return result;
    m_pending = true;
    while (sem_timedwait(&g_taken, &until) != 0) {
        if (errno != EINTR)
            return result;
    }
    m_pending = false;
    const int depth = g_depth.load(std::memory_order_acquire);
    // The first two frames are the handler and the signal's return.
    for (int i = 2; i < depth; ++i)
        result.frames.push_back(g_frames.at(std::size_t(i)));
    return result;
}

QByteArray MainThreadSampler::describe(const Stack &stack)
{
    QByteArray lines;
    for (void *frame : stack.frames) {
        Dl_info info {};
        // A return address points past its call: the call's own byte names the right line.
        void *call = static_cast<char *>(frame) - 1;
        QByteArray line = "  ?";
        if (dladdr(call, &info) != 0 && info.dli_fname) {
            QByteArray module(info.dli_fname);
            module = module.mid(module.lastIndexOf('/') + 1);
            line = "  " + module + "+0x" + QByteArray::number(quintptr(call) - quintptr(info.dli_fbase), 16);
            if (info.dli_sname) {
                int status = 0;
                char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                line += ' ' + QByteArray(status == 0 && demangled ? demangled : info.dli_sname);
                std::free(demangled);
            }
        }
        lines += line + '\n';
    }
    return lines;
}

} // namespace murmela
