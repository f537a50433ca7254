#include "base/ProcessLimits.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <QThread>
#include <QThreadPool>

namespace murmela::ProcessLimits {

long raiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : long(limit.rlim_cur);
}

namespace {

// The paints' pieces and other short jobs that may run next to that many long ones.
constexpr int kSpareThreads = 4;

} // namespace

int spareSharedPoolThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int wanted = QThread::idealThreadCount() + kSpareThreads;
    if (pool->maxThreadCount() < wanted)
        pool->setMaxThreadCount(wanted);
    return pool->maxThreadCount();
}

unsigned restrictFileModes()
{
    // umask() can only be read by setting it: read, then set the result.
    const mode_t session = ::umask(022);
    const mode_t mask = session | 022;
    ::umask(mask);
    return unsigned(mask);
}

} // namespace murmela::ProcessLimits
