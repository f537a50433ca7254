#include <csignal>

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
};

MURMELA_TEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
