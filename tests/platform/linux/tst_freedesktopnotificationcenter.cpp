/*
 * Posts notifications through FreedesktopNotificationCenter and checks what a fake notification
 * service receives over a private session bus. The two sides use separately named connections, so
 * the calls really cross the bus. Each test starts with a fresh home and bus, registers the fake
 * where one is wanted, posts with add and then waits in a QTRY macro, since delivery needs the
 * event loop. Where nothing can be delivered, the log text is the evidence.
 */
#include <QtTest>

#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::FreedesktopNotificationCenter;
using murmela::UserNotificationRequest;
using murmela::test::DBusSession;
using murmela::test::FakeNotificationService;

namespace {

// Requests made here share one fixed identifier, so a later one replaces an earlier one and is
// sent only after that has its answer. A test that needs separate notifications has to build its
// requests itself.
UserNotificationRequest request(const QString &title, const QString &body, bool sound = true)
{
    return {QStringLiteral("0190a0c8-0000-7000-8000-000000000000"), title, body, {}, sound, {}};
}

} // namespace

class TestFreedesktopNotificationCenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<DBusSession> m_bus;

    // The fake service sits on this connection and the center on the one below, each under its own
    // name.
    QDBusConnection daemonConnection() { return m_bus->connect(QStringLiteral("daemon")); }
    QDBusConnection appConnection() { return m_bus->connect(QStringLiteral("app")); }

private Q_SLOTS:
    void init()
    {
        // Made anew for each test function and each data row, so no service or log text is carried
        // over from the one before.
        m_home = std::make_unique<murmela::test::TempHome>();
        m_bus = std::make_unique<DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    }

    void cleanup()
    {
        // The notifier's center outlives a single test and holds a connection to this bus, so it
        // is dropped before the bus goes. Qt Test calls cleanup after a failed test too.
        murmela::MurmelaNotifier::setCenter(nullptr);
        m_bus.reset();
        m_home.reset();
    }

    void sendsTheNotificationToTheDesktop_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("expectedBody");
        const QString body = QStringLiteral("Saved <b>notes</b> & more");
        QTest::newRow("plain body, sound") << QStringList {QStringLiteral("body")} << true << body;
        // A server that reads markup must get the text escaped, "<b>" as "&lt;b&gt;", to show it
        // as it was typed. One without body-markup would show the escapes themselves, so the row
        // above expects the body unchanged.
        QTest::newRow("markup body, silent") << QStringList {QStringLiteral("body"), QStringLiteral("body-markup")}
                                             << false << QStringLiteral("Saved &lt;b&gt;notes&lt;/b&gt; &amp; more");
    }

    void sendsTheNotificationToTheDesktop()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, sound);
        QFETCH(QString, expectedBody);
        FakeNotificationService service(capabilities);
        // Registered before the first add, so that the first notification already finds a service
        // on the bus.
        QVERIFY(service.registerOn(daemonConnection()));

        FreedesktopNotificationCenter center(appConnection());
        center.add(request(QStringLiteral("Murmela"), QStringLiteral("Saved <b>notes</b> & more"), sound));
        center.add(request(QStringLiteral("Second"), QStringLiteral("two")));
        // Runs the event loop until both have arrived; the at(0) and at(1) below rely on that.
        QTRY_COMPARE(service.received().size(), 2);

        const FakeNotificationService::Notification &first = service.received().at(0);
        QCOMPARE(first.appName, QStringLiteral("Murmela"));
        // Zero asks for a new notification instead of the replacement of an old one.
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Murmela"));
        QCOMPARE(first.body, expectedBody);
        // In the notification protocol, -1 leaves the time on screen to the server.
        QCOMPARE(first.expireTimeout, -1);
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("murmela"));
        QCOMPARE(first.hints.contains(QStringLiteral("sound-name")), sound);
        // A hint that is not there reads as false, so the row with sound passes whether the hint
        // is absent or sent as false.
        QCOMPARE(first.hints.value(QStringLiteral("suppress-sound")).toBool(), !sound);
        QCOMPARE(service.received().at(1).summary, QStringLiteral("Second"));
        QVERIFY(!murmela::test::loggedText().contains(QStringLiteral("Notification not shown")));
    }

    void takesPostsFromAnyThread()
    {
        FakeNotificationService service;
        QVERIFY(service.registerOn(daemonConnection()));
        FreedesktopNotificationCenter center(appConnection());

        // The lambda holds center by reference, so the thread has to end before this function
        // does; the wait below sees to that.
        std::unique_ptr<QThread> poster(QThread::create([&center] {
            for (int i = 0; i < 5; ++i)
                center.add(request(QString::number(i), QStringLiteral("from a worker")));
        }));
        poster->start();
        // The main event loop stands still during this wait, so add must return without its help:
        // a post that needed the main thread would use up the ten seconds and fail here.
        QVERIFY(poster->wait(10000));
        QTRY_COMPARE(service.received().size(), 5);
        // Arrival has to follow the order of posting: the summaries run from "0" to "4".
        for (int i = 0; i < 5; ++i)
            QCOMPARE(service.received().at(i).summary, QString::number(i));
    }

    void logsAndDropsWhenNoServiceAnswers()
    {
        // No service is registered yet, so the first call can only end in an error.
        FreedesktopNotificationCenter center(appConnection());
        center.add(request(QStringLiteral("Nobody"), QStringLiteral("listens")));
        // The error comes back asynchronously, so the log is polled before the service is made;
        // otherwise the first notification might still find it.
        QTRY_VERIFY(murmela::test::loggedText().contains(QStringLiteral("[ERROR] Notification not shown: ")));

        // A service that appears later is used for the next notification.
        FakeNotificationService service;
        QVERIFY(service.registerOn(daemonConnection()));
        center.add(request(QStringLiteral("Now"), QStringLiteral("someone does")));
        QTRY_COMPARE(service.received().size(), 1);
        QCOMPARE(service.received().at(0).summary, QStringLiteral("Now"));
        // Still one: the second notification added no error, and the first was not logged twice.
        QCOMPARE(murmela::test::loggedText().count(QStringLiteral("Notification not shown")), 1);
    }

    void aRepeatedIdentifierReplacesItsNotification()
    {
        FakeNotificationService service;
        QVERIFY(service.registerOn(daemonConnection()));
        FreedesktopNotificationCenter center(appConnection());
        const auto titled = [](const QString &identifier, const QString &title) {
            return UserNotificationRequest {identifier, title, QStringLiteral("body"), {}, true, {}};
        };
        // The second is posted before the first has its id: it still replaces it.
        center.add(titled(QStringLiteral("murmela.sync.conflict"), QStringLiteral("one")));
        center.add(titled(QStringLiteral("murmela.sync.conflict"), QStringLiteral("two")));
        center.add(titled(QStringLiteral("other"), QStringLiteral("other")));
        // Waits until "two" has arrived, so "three" is posted when the identifier already has a
        // notification to replace.
        QTRY_COMPARE(service.received().size(), 3);
        center.add(titled(QStringLiteral("murmela.sync.conflict"), QStringLiteral("three")));
        QTRY_COMPARE(service.received().size(), 4);

        // Keyed by title and not by position: "two" has to wait for the answer to "one", while
        // "other" has its own identifier and may arrive before it.
        QHash<QString, uint> replaces;
        QHash<QString, uint> ids;
        for (const FakeNotificationService::Notification &notification : service.received()) {
            replaces.insert(notification.summary, notification.replacesId);
            // The size is read before the insertion, so the first arrival gets 1. With the order
            // one, other, two, three the ids are 1, 2, 3, 4: "two" must replace 1 and "three" must
            // replace 3.
            ids.insert(notification.summary, uint(ids.size() + 1));
        }
        QCOMPARE(replaces.value(QStringLiteral("one")), 0u);
        QCOMPARE(replaces.value(QStringLiteral("other")), 0u);
        // The fake numbers its notifications in arrival order.
        QCOMPARE(replaces.value(QStringLiteral("two")), ids.value(QStringLiteral("one")));
        QCOMPARE(replaces.value(QStringLiteral("three")), ids.value(QStringLiteral("two")));
    }

    // A button reaches a server that shows them, and its press runs the button's own function,
    // once; a server without buttons gets none (the text must do without).
    void aPressedButtonRunsItsAction_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("sent");
        // The buttons go out as one flat list, key then label for each, in the order of the
        // request.
        QTest::newRow("buttons shown") << QStringList {QStringLiteral("body"), QStringLiteral("actions")}
                                       << QStringList {QStringLiteral("add"), QStringLiteral("Add"),
                                              QStringLiteral("later"), QStringLiteral("Later")};
        QTest::newRow("no buttons") << QStringList {QStringLiteral("body")} << QStringList();
    }

    void aPressedButtonRunsItsAction()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, sent);
        FakeNotificationService service(capabilities);
        QVERIFY(service.registerOn(daemonConnection()));
        FreedesktopNotificationCenter center(appConnection());
        QStringList pressed;
        UserNotificationRequest offer = request(QStringLiteral("Offer"), QStringLiteral("with buttons"));
        offer.actions
            = {{QStringLiteral("add"), QStringLiteral("Add"), [&pressed] { pressed << QStringLiteral("add"); }},
                {QStringLiteral("later"), QStringLiteral("Later"), [&pressed] { pressed << QStringLiteral("later"); }}};
        center.add(offer);
        center.add(request(QStringLiteral("Plain"), QStringLiteral("none")));
        QTRY_COMPARE(service.received().size(), 2);
        // A server that did not name "actions" among its capabilities must get an empty list,
        // although the request holds two buttons.
        QCOMPARE(service.received().at(0).actions, sent);
        QCOMPARE(service.received().at(1).actions, QStringList());
        if (sent.isEmpty())
            return;

        // A key of another notification, or after the press closed it, runs nothing. The second
        // request was sent only once the first had its answer (they share an identifier): the
        // buttons are known.
        service.press(1, QStringLiteral("add"));
        // Pressed after the stray press on the other notification: had that one run the action
        // too, "add" would end up in the list twice.
        service.press(0, QStringLiteral("add"));
        QTRY_COMPARE(pressed, QStringList {QStringLiteral("add")});
        service.press(0, QStringLiteral("later"));
        // The requests share one identifier, so each is sent once the one before has its answer;
        // the server's signals come in order before that answer: once the next two are in, the
        // presses before them have been heard.
        center.add(request(QStringLiteral("Latch"), QStringLiteral("after the presses")));
        center.add(request(QStringLiteral("Latch"), QStringLiteral("after its answer")));
        QTRY_COMPARE(service.received().size(), 4);
        // The check above may pass while later signals are still on their way; this one, made
        // after the latch, proves that neither the stray press nor "later" ran anything.
        QCOMPARE(pressed, QStringList {QStringLiteral("add")});
    }

    void notifierDeliversWhatTheRuleLetsThrough()
    {
        FakeNotificationService service;
        QVERIFY(service.registerOn(daemonConnection()));
        // The center is handed over as shared, since the notifier keeps using it after this
        // statement; cleanup takes it back out.
        murmela::MurmelaNotifier::setCenter(std::make_shared<FreedesktopNotificationCenter>(appConnection()));
        murmela::NotifySettingsStore::setPressure(murmela::NotifyPressure::Quiet);

        using Category = murmela::MurmelaNotificationCategory;
        // Under Quiet a tip is held back and post says so with false. Had it gone out all the
        // same, it would be the first one received below, in place of "Microphone".
        QVERIFY(!murmela::MurmelaNotifier::post(Category::Tips, QStringLiteral("Tip"), QStringLiteral("dropped")));
        QVERIFY(murmela::MurmelaNotifier::post(
            Category::DictationIssues, QStringLiteral("Microphone"), QStringLiteral("in use by another application")));
        QTRY_COMPARE(service.received().size(), 1);
        QCOMPARE(service.received().at(0).summary, QStringLiteral("Microphone"));
        QCOMPARE(service.received().at(0).body, QStringLiteral("in use by another application"));
        QVERIFY(service.received().at(0).hints.contains(QStringLiteral("sound-name")));
    }

    void logsAndDropsWithoutASessionBus()
    {
        // Nothing listens at this path, so the center starts with a connection that was never
        // made, and add has to cope with it.
        FreedesktopNotificationCenter center(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        center.add(request(QStringLiteral("Nowhere"), QStringLiteral("to go")));
        QTRY_VERIFY(murmela::test::loggedText().contains(
            QStringLiteral("[ERROR] Notification not shown: no D-Bus session bus")));
        // Qt keeps a named connection until it is disconnected by name, even one that failed to
        // open.
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestFreedesktopNotificationCenter)
#include "tst_freedesktopnotificationcenter.moc"
