#include <memory>
#include <thread>

#include <QtTest>

#include "base/TurnPacer.h"
#include "support/TestMain.h"

using murmela::TurnPacer;
using namespace Qt::StringLiterals;

class TestTurnPacer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two chains of steps that each post their next, as a start's windows and launch steps do,
    // with a queued call (a key press reaching the main thread) sent while the first step runs:
    // the call waits for that step alone, not for a step of the other chain too.
    void aQueuedCallWaitsForTheStepUnderWayAlone_data()
    {
        QTest::addColumn<bool>("fromAnotherThread");
        QTest::newRow("main thread") << false;
        QTest::newRow("another thread") << true;
    }

    void aQueuedCallWaitsForTheStepUnderWayAlone()
    {
        QFETCH(bool, fromAnotherThread);
        QObject context;
        QStringList order;
        const auto call = [&] {
            const auto post = [&] {
                QMetaObject::invokeMethod(
                    &context, [&] { order << QStringLiteral("call"); }, Qt::QueuedConnection);
            };
            if (fromAnotherThread)
                std::thread(post).join();
            else
                post();
        };
        TurnPacer &pacer = TurnPacer::shared();
        pacer.post(&context, [&] {
            order << QStringLiteral("a1");
            call();
            pacer.post(&context, [&] { order << QStringLiteral("a2"); });
        });
        pacer.post(&context, [&] {
            order << QStringLiteral("b1");
            pacer.post(&context, [&] { order << QStringLiteral("b2"); });
        });
        // Nothing runs in the call that posts.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order.size(), 5);
        QCOMPARE(order, (QStringList {u"a1"_s, u"call"_s, u"b1"_s, u"a2"_s, u"b2"_s}));
        QCOMPARE(pacer.waiting(), 0);
    }

    // Other work between two steps (a window's paint, here a queued call) that posts a call while
    // it runs: that call goes before the next step, which would otherwise hold it as well.
    void whatOtherWorkPostsGoesBeforeTheNextStep()
    {
        QObject context;
        QStringList order;
        TurnPacer &pacer = TurnPacer::shared();
        pacer.post(&context, [&] {
            order << u"s1"_s;
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    order << u"other work"_s;
                    QMetaObject::invokeMethod(
                        &context, [&] { order << u"call"_s; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
        pacer.post(&context, [&] { order << u"s2"_s; });
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order, (QStringList {u"s1"_s, u"other work"_s, u"call"_s, u"s2"_s}));
    }

    // A step whose object went before its turn is dropped; the line goes on behind it.
    void aStepOfAnObjectGoneIsDropped()
    {
        QObject context;
        auto gone = std::make_unique<QObject>();
        QStringList order;
        TurnPacer &pacer = TurnPacer::shared();
        pacer.post(&context, [&] {
            order << QStringLiteral("first");
            gone.reset();
        });
        pacer.post(gone.get(), [&] { order << QStringLiteral("gone"); });
        pacer.post(&context, [&] { order << QStringLiteral("last"); });
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, (QStringList {u"first"_s, u"last"_s}));
        QCOMPARE(pacer.waiting(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestTurnPacer)
#include "tst_turnpacer.moc"
