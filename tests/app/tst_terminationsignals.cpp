#include <csignal>
#include <semaphore>

#include <QtTest>

#include "app/runtime/TerminationSignals.h"
#include "support/TestMain.h"

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A start-up alert runs its own loop before the main one: the signal must end it.
    void signalEndsALoopRunningBeforeTheMainOne()
    {
        murmela::TerminationSignals termination;
        QEventLoop alert;
        bool timedOut = false;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer::singleShot(20000, &alert, [&] {
            timedOut = true;
            alert.exit(1);
        });
        QCOMPARE(alert.exec(), 0);
        QVERIFY(!timedOut);
        QVERIFY(termination.requested());
    }

    // Once launched, a signal that comes while the main thread is busy past the watchdog's time
    // waits for the loop: the process is not ended before its quit runs.
    void aSignalWaitsForTheLaunchedLoopHoweverBusy()
    {
        // Both outlive the watchdog, which the signals' object joins as it goes.
        std::binary_semaphore decided {0};
        const auto unhook = qScopeGuard([] { murmela::TerminationSignals::setWatchdogHookForTesting({}); });
        murmela::TerminationSignals::setWatchdogHookForTesting([&decided] { decided.release(); });
        murmela::TerminationSignals termination;
        termination.launched();
        QTimer::singleShot(0, [&decided] {
            ::raise(SIGTERM);
            // Busy until the watchdog has found the signal not taken up.
            decided.acquire();
        });
        // The main loop, as the launched application runs it.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(termination.requested());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
