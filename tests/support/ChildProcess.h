#pragma once

#include <csignal>

#include <sys/prctl.h>

#include <QProcess>

namespace murmela::test {

// `process`, once started, gets SIGTERM when the test program dies without cleaning up (as when
// CTest ends it at its timeout), so that no server or application outlives the test.
inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Ends `process` if it runs: SIGTERM, then SIGKILL after `limitMs`.
inline void endChild(QProcess &process, int limitMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(limitMs))
        process.kill();
    process.waitForFinished(limitMs);
}

} // namespace murmela::test
