#include <QtTest>

#include <QCoro/QCoroTask>

#include "base/FutureAwait.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::awaitFromLoop;
using murmela::test::runTask;

class TestFutureAwait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFinishedFutureStillResumesFromTheLoop_data()
    {
        QTest::addColumn<bool>("withValue");
        QTest::newRow("a value") << true;
        QTest::newRow("no value") << false;
    }

    // A future that has finished before it is awaited (its work quicker than the caller) does
    // not let the caller go on inside the call that awaits it: the caller's state may be half set.
    void aFinishedFutureStillResumesFromTheLoop()
    {
        QFETCH(bool, withValue);
        bool resumed = false;
        QCoro::Task<int> task = [](bool withValue, bool &resumed) -> QCoro::Task<int> {
            int value = 0;
            if (withValue) {
                value = co_await awaitFromLoop(QtFuture::makeReadyFuture(7));
            } else {
                co_await awaitFromLoop(QtFuture::makeReadyFuture());
                value = 7;
            }
            resumed = true;
            co_return value;
        }(withValue, resumed);
        QVERIFY(!resumed);
        QCOMPARE(runTask(std::move(task)), 7);
        QVERIFY(resumed);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestFutureAwait)
#include "tst_futureawait.moc"
