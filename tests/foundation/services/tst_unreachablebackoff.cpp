/*
 * Takes one backoff with a first wait of 60 seconds and a longest wait of 600 through a run of
 * failures, an answer and a new failure. The current time is passed in on each call, so the test
 * moves it by hand and never really waits.
 */
#include <QtTest>

#include "foundation/UnreachableBackoff.h"
#include "support/TestMain.h"

using murmela::UnreachableBackoff;

class TestUnreachableBackoff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each failure doubles the wait up to the longest; only the first of a run is announced,
    // and the answer that ends it.
    void theWaitDoublesUntilTheServiceAnswers()
    {
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        UnreachableBackoff backoff(60, 600);
        QVERIFY(backoff.isDue(start));
        QVERIFY(backoff.failed(start));
        QCOMPARE(backoff.waitSeconds(), 60);
        QVERIFY(!backoff.isDue(start.addSecs(59)));
        QVERIFY(backoff.isDue(start.addSecs(60)));
        QList<qint64> waits;
        QDateTime now = start.addSecs(60);
        // Each round fails exactly when the last wait is over. The 60 seconds double to 120, 240
        // and 480; the next step would be 960 and is cut to 600, where it stays.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!backoff.failed(now));
            waits.append(backoff.waitSeconds());
            now = now.addSecs(backoff.waitSeconds());
        }
        QCOMPARE(waits, (QList<qint64> {120, 240, 480, 600, 600}));
        QVERIFY(backoff.answered());
        // The run has already ended, so a second answer is not announced.
        QVERIFY(!backoff.answered());
        QVERIFY(backoff.isDue(now));
        QCOMPARE(backoff.waitSeconds(), 0);
        // A new run starts over: it is announced again, and the wait is back at 60 instead of 600.
        QVERIFY(backoff.failed(now));
        QCOMPARE(backoff.waitSeconds(), 60);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestUnreachableBackoff)
#include "tst_unreachablebackoff.moc"
