/*
 * Checks how NetworkMonitor turns reachability reports into online or offline. The first two tests
 * feed their own monitors through pathUpdated() and need no network, while the last one follows
 * the real platform through the shared monitor. That one needs a running application object, and
 * it has to be the first to touch shared() for its check of the thread to mean anything.
 */
#include <QtTest>

#include <thread>

#include "foundation/NetworkMonitor.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NetworkMonitor;
using Reachability = QNetworkInformation::Reachability;

class TestNetworkMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsOnlyUsablePaths_data()
    {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << Reachability::Online << true;
        QTest::newRow("site") << Reachability::Site << true;
        // A backend that cannot tell must not make the application look offline.
        QTest::newRow("unknown") << Reachability::Unknown << true;
        QTest::newRow("local only") << Reachability::Local << false;
        QTest::newRow("disconnected") << Reachability::Disconnected << false;
    }

    void countsOnlyUsablePaths()
    {
        QFETCH(Reachability, reachability);
        QFETCH(bool, online);
        NetworkMonitor monitor;
        QVERIFY(monitor.isOnline()); // before the first report
        monitor.pathUpdated(reachability);
        QCOMPARE(monitor.isOnline(), online);
    }

    void comesBackOnlineAfterAnOutage()
    {
        NetworkMonitor monitor;
        monitor.pathUpdated(Reachability::Online);
        monitor.pathUpdated(Reachability::Disconnected);
        QVERIFY(!monitor.isOnline());
        monitor.pathUpdated(Reachability::Online);
        QVERIFY(monitor.isOnline());
    }

    void sharedMonitorFollowsThePlatformFromAnyThread()
    {
        murmela::test::TempHome home;
        // First use on a worker: the watch still starts on the application's thread.
        bool firstRead = false;
        std::thread worker([&firstRead] { firstRead = NetworkMonitor::shared().isOnline(); });
        worker.join();
        QVERIFY(firstRead);
        // The monitor was first asked for on the worker, yet it has to belong to the application's
        // thread, which outlives the worker and runs an event loop.
        QCOMPARE(NetworkMonitor::shared().thread(), QCoreApplication::instance()->thread());

        // Either a backend loads, or the monitor says why it keeps reporting online.
        QTRY_VERIFY(QNetworkInformation::instance()
            || murmela::test::loggedText().contains(QStringLiteral("no reachability backend")));
        if (QNetworkInformation *information = QNetworkInformation::instance()) {
            QCOMPARE(information->thread(), QCoreApplication::instance()->thread());
            // The machine may be online or offline during the run, so the expected value is worked
            // out from the backend's current report instead of being fixed.
            QCOMPARE(NetworkMonitor::shared().isOnline(), NetworkMonitor::isUsable(information->reachability()));
        } else {
            QVERIFY(NetworkMonitor::shared().isOnline());
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNetworkMonitor)
#include "tst_networkmonitor.moc"
