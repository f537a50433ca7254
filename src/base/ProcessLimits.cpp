#include "base/ProcessLimits.h"

#include <sys/resource.h>
#include <sys/stat.h>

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

unsigned restrictFileModes()
{
    // umask() can only be read by setting it: read, then set the result.
    const mode_t session = ::umask(022);
    const mode_t mask = session | 022;
    ::umask(mask);
    return unsigned(mask);
}

} // namespace murmela::ProcessLimits
