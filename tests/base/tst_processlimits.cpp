#include <sys/resource.h>

#include <QtTest>

#include "base/ProcessLimits.h"
#include "support/TestMain.h"

class TestProcessLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void softLimitRisesToTheHardLimit()
    {
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        if (saved.rlim_max < 128)
            QSKIP("the hard limit leaves no room below it");
        rlimit low = saved;
        low.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        murmela::ProcessLimits::raiseOpenFileLimit();
        rlimit now {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &now) == 0);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(now.rlim_cur, saved.rlim_max);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestProcessLimits)
#include "tst_processlimits.moc"
