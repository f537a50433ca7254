/*
 * Plays the panel's part over D-Bus: a fake watcher takes the tray item in, and the helpers read
 * its properties, icon pixels and menu labels back through the bus. The bus is started in main
 * before the application and reached through g_bus, from which the tests open the panel's
 * connection. Item and caller share one thread, so requests go through call, which keeps the event
 * loop turning until the reply is in. The other tests check the window shown at launch and the
 * counting of state changes.
 */
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/menus/AppMenuState.h"
#include "app/menus/MenuBarStatusItem.h"
#include "support/DBusMenuLayout.h"
#include "support/DBusSession.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TempHome.h"
#include "base/UserDefaults.h"
#include "LaunchSteps.h"

using murmela::AppMenuState;
using murmela::MenuBarStatusItem;

namespace {

// Points at the bus object on main's stack, set before the tests run; nothing here owns or deletes
// it.
murmela::test::DBusSession *g_bus = nullptr;

// The item answers on the main thread, so the call must not block it: the loop runs meanwhile.
QDBusMessage call(const QDBusMessage &message)
{
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    QDeadlineTimer deadline(10000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // If the ten seconds ran out first, the call is unfinished and this gives a message of type
    // InvalidMessage, which the type check in itemProperty turns down.
    return pending.reply();
}

// An error reply, a timeout or a reply without arguments gives an invalid QVariant, so callers can
// simply poll until the item answers.
QVariant itemProperty(const QString &service, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Pixels of the item's icon that are clearly red, over all its sizes (ARGB, network order).
int redPixels(const QString &service)
{
    const QVariant value = itemProperty(service, QStringLiteral("IconPixmap"));
    // -1 keeps an unreadable icon apart from one without red: a wait for 0 goes on, and a test for
    // more than 0 does not pass.
    if (!value.canConvert<QDBusArgument>())
        return -1;
    const QDBusArgument argument = value.value<QDBusArgument>();
    int red = 0;
    // The property is an array of structures, each with width, height and pixel bytes, and must be
    // read in exactly that order.
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Four bytes make a pixel: alpha, red, green, blue. The bound i + 3 leaves out an
        // incomplete pixel at the end.
        for (qsizetype i = 0; i + 3 < bytes.size(); i += 4) {
            const auto a = uchar(bytes[i]), r = uchar(bytes[i + 1]), g = uchar(bytes[i + 2]);
            // Alpha 255, red 220, green 50 counts; white, with green 255, does not. Blue is not
            // looked at.
            if (a > 128 && r > 180 && g < 90)
                ++red;
        }
    }
    argument.endArray();
    return red;
}

QString menuLayout(const QString &service, const QString &path)
{
    QDBusMessage getLayout = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Starts at the root item 0 and asks for all levels below it (-1), with the label as the only
    // property.
    getLayout << 0 << -1 << QStringList {QStringLiteral("label")};
    const QDBusMessage reply = call(getLayout);
    // The labels are all this test needs: the layout's text form carries them.
    QString labels;
    // The reply also carries a plain revision number, which is no QDBusArgument and is skipped. A
    // failed call leaves the text empty.
    for (const QVariant &argument : reply.arguments()) {
        if (!argument.canConvert<QDBusArgument>())
            continue;
        for (const murmela::test::DBusMenuEntry &entry :
            murmela::test::dbusMenuEntries(argument.value<QDBusArgument>()))
            labels += entry.label + u'\n';
    }
    return labels;
}

} // namespace

class TestStatusItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registersWithThePanelAndTurnsRedWhileRecording()
    {
        QVERIFY2(g_bus->isValid(), qPrintable(g_bus->errorString()));
        murmela::test::FakeStatusNotifierWatcher watcher;
        // The watcher has a connection of its own and must be on the bus before the item is
        // installed.
        QVERIFY(watcher.registerOn(g_bus->connect(QStringLiteral("panel"))));
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        AppMenuState state;
        MenuBarStatusItem item;
        // The count goes into a label, so a layout read over the bus tells which filling it came
        // from.
        int fills = 0;
        item.install({&state, [] { return QStringLiteral("Murmela — signed out"); },
            [&fills](QMenu &menu) {
                menu.clear();
                menu.addAction(QStringLiteral("Open Murmela"));
                menu.addAction(QStringLiteral("Quit Murmela"));
                menu.addAction(QStringLiteral("Filled %1").arg(++fills));
            },
            {}});
        QTRY_COMPARE(watcher.registeredItems().size(), 1);
        const QString service = watcher.registeredItems().first();

        const QString menuPath = itemProperty(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY(!menuPath.isEmpty());
        QTRY_VERIFY(menuLayout(service, menuPath).contains(QStringLiteral("Quit Murmela")));
        QVERIFY(menuLayout(service, menuPath).contains(QStringLiteral("Open Murmela")));
        QTRY_VERIFY(itemProperty(service, QStringLiteral("ToolTip")).isValid());

        // The panel announces the opening: the menu is filled again from the state of that moment.
        const int before = item.populateCount();
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
        aboutToShow << 0;
        QCOMPARE(call(aboutToShow).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(item.populateCount(), before + 1);
        // The expression is evaluated anew at each try, so the label looked for is that of the
        // latest filling.
        QTRY_VERIFY(menuLayout(service, menuPath).contains(QStringLiteral("Filled %1").arg(fills)));

        // Starting from no red at all shows that the red found below comes from the dictation
        // state.
        QTRY_COMPARE(redPixels(service), 0);
        state.setDictationActive(true);
        item.refresh();
        QTRY_VERIFY(redPixels(service) > 0);
        state.setDictationActive(false);
        item.refresh();
        QTRY_COMPARE(redPixels(service), 0);
        // One item, however often it was refreshed.
        QCOMPARE(watcher.registeredItems().size(), 1);
    }

    // With onboarding done the start opens the home, tray or not: the Mind section, or the
    // dashboard where Mind is not installed (as here).
    void theStartAfterOnboardingOpensTheHome()
    {
        murmela::test::FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.registerOn(g_bus->connect(QStringLiteral("panel"))));
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        murmela::test::TempHome home;
        murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.completed"), true);
        murmela::AppDelegate delegate({});
        delegate.configStore().config().engineMode = murmela::EngineMode::Cloud;
        QVERIFY(murmela::test::launchOnly(delegate,
            {QStringLiteral("shared delegate"), QStringLiteral("activation policy"), QStringLiteral("status item"),
                QStringLiteral("status item checks"), QStringLiteral("first window")}));
        // Gives queued work a turn, so an onboarding window that was on its way would be there for
        // the next check.
        QCoreApplication::processEvents();
        QVERIFY(!delegate.windows().window(murmela::WindowSlot::Onboarding));
        QTRY_VERIFY(delegate.windows().isVisible(murmela::WindowSlot::Main));
    }

    // Off on a fresh state leaves the revision at 0, the first on makes it 1, the repeated on
    // changes nothing, and off makes it 2.
    void dictationStateCountsRealChangesOnly()
    {
        AppMenuState state;
        state.setDictationActive(false);
        QCOMPARE(state.revision(), 0);
        state.setDictationActive(true);
        state.setDictationActive(true);
        QCOMPARE(state.revision(), 1);
        state.setDictationActive(false);
        QCOMPARE(state.revision(), 2);
    }
};

int main(int argc, char *argv[])
{
    // Before the application: the tray binds to the session bus once per process.
    murmela::test::DBusSession bus;
    // Locals are destroyed in reverse order, so the bus outlives both the test object and the
    // application.
    g_bus = &bus;
    QApplication application(argc, argv);
    TestStatusItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statusitem.moc"
