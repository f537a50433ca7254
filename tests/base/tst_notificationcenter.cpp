/*
 * Exercises the shared notification centre: delivery by name, the hand-over from a worker thread
 * to the main one, and the two ways an observation ends, with its context or through
 * stopObserving. All tests use the same centre, so each has its own notification names and context
 * objects and cannot hear what another left behind.
 */
#include <thread>

#include <QtTest>

#include "base/NotificationCenter.h"
#include "support/TestMain.h"

using murmela::NotificationCenter;

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversByNameWithUserInfo()
    {
        QObject context;
        QVariantMap received;
        int calls = 0;
        // The handler writes to locals by reference, so its context is a local too and ends the
        // observation when the test returns.
        NotificationCenter::shared().observe(QStringLiteral("murmela.test.a"), &context, [&](const QVariantMap &info) {
            received = info;
            ++calls;
        });
        NotificationCenter::shared().post(QStringLiteral("murmela.test.b"));
        NotificationCenter::shared().post(QStringLiteral("murmela.test.a"), {{QStringLiteral("k"), 3}});
        QCOMPARE(calls, 1);
        QCOMPARE(received.value(QStringLiteral("k")).toInt(), 3);
    }

    void postsFromWorkersArriveOnTheMainThread()
    {
        QObject context;
        QThread *deliveredOn = nullptr;
        NotificationCenter::shared().observe(QStringLiteral("murmela.test.worker"), &context,
            [&](const QVariantMap &) { deliveredOn = QThread::currentThread(); });
        std::thread worker([] { NotificationCenter::shared().post(QStringLiteral("murmela.test.worker")); });
        // The join only shows that post has returned. Delivery needs the main thread's event loop,
        // which QTRY_COMPARE keeps running while it polls.
        worker.join();
        QTRY_COMPARE(deliveredOn, QThread::currentThread());
    }

    void observationEndsWithItsContext()
    {
        int calls = 0;
        auto *context = new QObject;
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.test.end"), context, [&](const QVariantMap &) { ++calls; });
        NotificationCenter::shared().post(QStringLiteral("murmela.test.end"));
        delete context;
        NotificationCenter::shared().post(QStringLiteral("murmela.test.end"));
        QCOMPARE(calls, 1);
    }

    // Stopped for an object, the observations of it and of everything under it end; others stay.
    void stopObservingEndsAWholeTree()
    {
        QObject root;
        auto *child = new QObject(&root);
        auto *grandchild = new QObject(child);
        QObject other;
        QStringList heard;
        const QString name = QStringLiteral("murmela.test.tree");
        // The label is captured by copy because the loop variable ends with each round, while the
        // handlers run only at the post below.
        for (auto [context, label] :
            {std::pair<QObject *, QString> {&root, QStringLiteral("root")}, {child, QStringLiteral("child")},
                {grandchild, QStringLiteral("grandchild")}, {&other, QStringLiteral("other")}})
            NotificationCenter::shared().observe(
                name, context, [&heard, label](const QVariantMap &) { heard.append(label); });
        // Stopping at the root must reach the grandchild two levels down, yet leave the unrelated
        // object observing.
        NotificationCenter::shared().stopObserving(&root);
        NotificationCenter::shared().post(name);
        QCOMPARE(heard, QStringList {QStringLiteral("other")});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
