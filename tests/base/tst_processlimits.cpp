#include <sys/resource.h>
#include <sys/stat.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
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

    // A file a child program makes takes the mask: never writable by others, whatever the
    // session's mask, and a stricter one stays.
    void childProgramsWriteNoFileOthersMayChange_data()
    {
        QTest::addColumn<unsigned>("session");
        QTest::addColumn<unsigned>("fileMode");
        QTest::newRow("umask 000") << 0u << 0644u;
        QTest::newRow("umask 002") << 02u << 0644u;
        QTest::newRow("umask 077") << 077u << 0600u;
    }

    void childProgramsWriteNoFileOthersMayChange()
    {
        QFETCH(unsigned, session);
        QFETCH(unsigned, fileMode);
        QTemporaryDir folder;
        const mode_t saved = ::umask(mode_t(session));
        murmela::ProcessLimits::restrictFileModes();
        const QString file = folder.filePath(QStringLiteral("made-by-a-child"));
        const int status = QProcess::execute(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("echo x > \"$1\""), QStringLiteral("sh"), file});
        ::umask(saved);
        QCOMPARE(status, 0);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(unsigned(info.st_mode & 0777), fileMode);
    }

    // As many long jobs as the machine has cores hold the shared pool (a model loading on a
    // one-core machine): a short one, as the paint engine hands out for a large fill, still finds
    // a thread at once instead of waiting for them.
    void aShortJobFindsAThreadWhileLongOnesHoldEveryCore()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int saved = pool->maxThreadCount();
        QVERIFY(murmela::ProcessLimits::spareSharedPoolThreads() > QThread::idealThreadCount());
        const int cores = QThread::idealThreadCount();
        QSemaphore running;
        QSemaphore release;
        for (int i = 0; i < cores; ++i) {
            pool->start([&running, &release] {
                running.release();
                release.acquire();
            });
        }
        running.acquire(cores);
        QSemaphore shortJobRan;
        const bool started = pool->tryStart([&shortJobRan] { shortJobRan.release(); });
        release.release(cores);
        if (started)
            shortJobRan.acquire();
        pool->waitForDone();
        pool->setMaxThreadCount(saved);
        QVERIFY(started);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestProcessLimits)
#include "tst_processlimits.moc"
