/*
 * Covers the notifications tab from three sides: the preferences it keeps on this machine, the
 * pushes it sends to the account, and the status it learns from the desktop's notification server.
 * The first two use the rig's local service and the preference stores; the last uses a D-Bus
 * session with a fake server on it. Pushes and status answers arrive later, so the tests wait for
 * pushFinished, a status or a counter before they look at requests or labels.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "SettingsRig.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NotifySettingsStore.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "platform/linux/FreedesktopNotificationAuthorization.h"
#include "settings/ui/SettingsNotificationsTab.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Collects the checked choice rows by accessible name, in the order findChildren() returns them.
// Check boxes are checkable buttons too and are left out here, because they are looked at
// separately as switches.
QStringList checkedRows(QWidget &tab)
{
    QStringList rows;
    for (QAbstractButton *row : tab.findChildren<QAbstractButton *>())
        if (row->isCheckable() && row->isChecked() && !qobject_cast<QCheckBox *>(row))
            rows.append(row->accessibleName());
    return rows;
}

} // namespace

class TestSettingsNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFreshInstallationShowsTheDefaults()
    {
        test::SettingsRig rig;
        SettingsNotificationsTab tab(rig.context());
        // One checked row for each of the four choices. A second checked row in a group would make
        // the list longer and fail the comparison.
        QCOMPARE(checkedRows(tab),
            (QStringList {text(u"settings.reminders.target.systemReminders"),
                text(u"settings.smartNotes.autoFolder.suggest"), text(u"settings.notifications.pressure.balanced"),
                text(u"settings.updates.policy.remind")}));
        QStringList switches;
        for (QCheckBox *box : tab.findChildren<QCheckBox *>())
            switches.append(box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        // Nine copies of "on", so the number of switches is checked along with their state.
        QCOMPARE(switches, QStringList(9, QStringLiteral("on")));
        QCOMPARE(tab.findChildren<QComboBox *>().at(0)->currentText(), text(u"settings.smartNotes.noteType.auto"));
        QVERIFY(tab.quietStartField()->text().isEmpty() && tab.quietEndField()->text().isEmpty());
        QCOMPARE(tab.quietStartField()->placeholderText(), QStringLiteral("22:00"));
        // No authorisation to ask: the status says it is not known.
        QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("systemStatus"))->text(),
            text(u"settings.notifications.systemNotDetermined"));
    }

    // Both bounds are committed together, normalised; what is no time is stored empty.
    void quietHours_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short") << QStringLiteral("7:5") << QStringLiteral("07:05");
        QTest::newRow("spaces") << QStringLiteral("  22:00 ") << QStringLiteral("22:00");
        // 24:00 and 7:60 lie just past the last valid hour, 23, and minute, 59. QString() equals
        // any empty string, so a null and an empty stored value both pass.
        QTest::newRow("hour 24") << QStringLiteral("24:00") << QString();
        QTest::newRow("minute 60") << QStringLiteral("7:60") << QString();
    }

    void quietHours()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        test::SettingsRig rig;
        SettingsNotificationsTab tab(rig.context());
        // setText() emits textChanged() but not editingFinished(), so this edit is still open when
        // Return is pressed in the other field.
        tab.quietStartField()->setText(typed);
        tab.quietEndField()->setText(QStringLiteral("6:30"));
        // Return in the end field commits the start too.
        QTest::keyClick(tab.quietEndField(), Qt::Key_Return);
        QCOMPARE(NotifySettingsStore::quietStart(), stored);
        QCOMPARE(tab.quietStartField()->text(), stored);
        // Stored in every row, so a start that is no time does not hold back a valid end.
        QCOMPARE(NotifySettingsStore::quietEnd(), QStringLiteral("06:30"));
    }

    // Signed in, each push goes with a token refreshed first when the stored one has run out; the
    // notify domain carries the categories; clearing sends empty bounds.
    void pushesReachTheAccountWithAValidToken()
    {
        test::SettingsRig rig;
        // Signs in with a valid token first; the expired one then takes its place, so the tab
        // finds an account that is signed in but must refresh.
        rig.signIn();
        // The stored token has run out since.
        rig.auth->persistTokens(
            test::fakeAccessToken(-60), QStringLiteral("refresh-1"), QStringLiteral("me@example.org"));
        const QString fresh = test::fakeAccessToken(3600, "u1");
        rig.service.addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("access_token"), fresh}}));
        rig.service.addRoute("PUT", QStringLiteral("/v1/sync/preferences/domains/notify"),
            test::FakeResponse::json(200, QJsonObject {}));
        int marked = 0;
        NotificationPreferences sent;
        SettingsActions actions;
        actions.onNotificationPreferencesChange = [&sent](const NotificationPreferences &prefs) { sent = prefs; };
        SettingsServices services;
        services.markPreferencesChanged = [&marked] { ++marked; };
        SettingsNotificationsTab tab(rig.context(actions, services));
        QSignalSpy pushed(&tab, &SettingsNotificationsTab::pushFinished);
        // Drops the requests made so far, so that the counts and positions below belong to the
        // pushes alone.
        rig.service.clearRequests();

        tab.setCategory(&NotificationPreferences::tips, false);
        QTRY_COMPARE(pushed.size(), 1);
        QCOMPARE(marked, 1);
        NotificationPreferences expected;
        expected.tips = false;
        QCOMPARE(sent, expected);
        QCOMPARE(rig.service.count("POST", QStringLiteral("/v1/auth/refresh")), 1);
        const auto notify = rig.service.requests("PUT", QStringLiteral("/v1/sync/preferences/domains/notify"));
        QCOMPARE(notify.size(), 1);
        // The push carries the token from the refresh answer, not the stored one, so the refresh
        // has to end before the PUT goes out.
        QCOMPARE(notify.at(0).header("authorization"), "Bearer " + fresh.toUtf8());
        const QJsonObject categories = notify.at(0).jsonBody().value(QStringLiteral("notify_categories")).toObject();
        // A missing key would read as an undefined value, which equals neither false nor true, so
        // both categories must really be in the body.
        QCOMPARE(categories.value(QStringLiteral("tips")), QJsonValue(false));
        QCOMPARE(categories.value(QStringLiteral("sync")), QJsonValue(true));

        tab.quietStartField()->setText(QStringLiteral("22:00"));
        tab.commitQuietHours();
        QTRY_COMPARE(pushed.size(), 2);
        for (QAbstractButton *button : tab.findChildren<QAbstractButton *>())
            if (button->text() == text(u"settings.notifications.quietClear"))
                button->click();
        QTRY_COMPARE(pushed.size(), 3);
        const QJsonObject cleared
            = rig.service.requests("PUT", QStringLiteral("/v1/sync/preferences/domains/notify")).last().jsonBody();
        // An undefined value would fail here as well: the keys must be sent with empty strings,
        // not left out.
        QCOMPARE(cleared.value(QStringLiteral("notify_quiet_start")), QJsonValue(QString()));
        QCOMPARE(cleared.value(QStringLiteral("notify_quiet_end")), QJsonValue(QString()));
        QCOMPARE(NotifySettingsStore::quietStart(), QString());
    }

    void signedOutStoresAndSendsNothing()
    {
        test::SettingsRig rig;
        int marked = 0;
        SettingsServices services;
        services.markPreferencesChanged = [&marked] { ++marked; };
        SettingsNotificationsTab tab(rig.context({}, services));
        QSignalSpy pushed(&tab, &SettingsNotificationsTab::pushFinished);
        for (QAbstractButton *row : tab.findChildren<QAbstractButton *>())
            if (row->accessibleName() == text(u"settings.notifications.pressure.quiet"))
                row->click();
        // pushFinished comes even though there is no account to push to, so the zero counts below
        // are read after the attempt has ended. The choice itself is still stored on this machine.
        QTRY_COMPARE(pushed.size(), 1);
        QCOMPARE(NotifySettingsStore::pressure(), NotifyPressure::Quiet);
        QCOMPARE(marked, 0);
        QCOMPARE(rig.service.requests().size(), 0);
    }

    // Allowed while a notification server answers, denied while none does; never "not asked".
    void theDesktopsAnswerIsShown_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("status");
        QTest::newRow("a server answers") << true << QStringLiteral("settings.notifications.systemAllowed");
        QTest::newRow("none answers") << false << QStringLiteral("settings.notifications.systemDenied");
    }

    void theDesktopsAnswerIsShown()
    {
        QFETCH(bool, server);
        QFETCH(QString, status);
        test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        test::FakeNotificationService daemon;
        // In the second row the session bus is there but no fake server is registered on it, so
        // "denied" comes from the missing server and not from a missing bus.
        if (server)
            QVERIFY(daemon.registerOn(bus.connect(QStringLiteral("daemon"))));
        test::SettingsRig rig;
        SettingsServices services;
        services.notificationAuthorization
            = std::make_shared<FreedesktopNotificationAuthorization>(bus.connect(QStringLiteral("murmela")));
        SettingsNotificationsTab tab(rig.context({}, services));
        QTRY_COMPARE(tab.systemStatus(),
            server ? SettingsNotificationsTab::SystemStatus::authorized
                   : SettingsNotificationsTab::SystemStatus::denied);
        test::settle();
        QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("systemStatus"))->text(), text(status));
    }

    // Windows that look often (the welcome window, twice a second) ask the server once; a server
    // that takes the name afterwards is asked again, once.
    void theServerIsAskedOnceUntilItsNameChangesHands()
    {
        test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        test::FakeNotificationService first;
        QVERIFY(first.registerOn(bus.connect(QStringLiteral("daemon"))));
        FreedesktopNotificationAuthorization authorization(bus.connect(QStringLiteral("murmela")));
        // asked is kept because the polling below asks an unknown number of times; answers must
        // then catch up with it.
        int asked = 0;
        int answers = 0;
        int authorized = 0;
        const auto ask = [&] {
            ++asked;
            authorization.requestStatus([&](NotificationAuthorization::Status status) {
                ++answers;
                authorized += status == NotificationAuthorization::Status::authorized ? 1 : 0;
            });
        };
        // Ten questions go out with no wait between them. Each gets its own answer, 10 in all, and
        // the eleventh is asked after those have come; the server is still called once.
        for (int turn = 0; turn < 10; ++turn)
            ask();
        QTRY_COMPARE(answers, 10);
        ask();
        QTRY_COMPARE(answers, 11);
        QCOMPARE(authorized, 11);
        QCOMPARE(first.serverInformationCalls(), 1);

        // This constructor finds the existing connection by its name, so the first server gives up
        // the service name on the connection that took it.
        QDBusConnection daemon(QStringLiteral("daemon"));
        QVERIFY(daemon.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        daemon.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        test::FakeNotificationService second;
        QVERIFY(second.registerOn(bus.connect(QStringLiteral("daemon2"))));
        // QTRY_VERIFY evaluates its expression anew at each try, so this asks again until the
        // second server has been called; news of the new owner may need a turn of the event loop
        // to arrive. The inner parentheses keep the comma from splitting the macro's arguments.
        QTRY_VERIFY((ask(), second.serverInformationCalls() == 1));
        QTRY_COMPARE(answers, asked);
        for (int turn = 0; turn < 5; ++turn)
            ask();
        QTRY_COMPARE(answers, asked);
        QCOMPARE(second.serverInformationCalls(), 1);
        QCOMPARE(first.serverInformationCalls(), 1);
    }

    // The settings button tries GNOME's page, then Plasma's; without either the help opens.
    void theSettingsButtonFallsBackToTheHelp()
    {
        test::SettingsRig rig;
        QStringList tried;
        SettingsServices services;
        // No connection of the name "none" was made here, so this one is not connected and no
        // server takes part. The callback writes down each program and returns false for not
        // started, which sends the button on to the next.
        services.notificationAuthorization = std::make_shared<FreedesktopNotificationAuthorization>(
            QDBusConnection(QStringLiteral("none")), [&tried](const QString &program, const QStringList &arguments) {
                tried.append(program + u' ' + arguments.join(u' '));
                return false;
            });
        int help = 0;
        services.showNotificationSettingsHelp = [&help] { ++help; };
        SettingsNotificationsTab tab(rig.context({}, services));
        for (QAbstractButton *button : tab.findChildren<QAbstractButton *>())
            if (button->text() == text(u"settings.notifications.openSystemSettings"))
                button->click();
        QCOMPARE(tried,
            (QStringList {QStringLiteral("gnome-control-center notifications"),
                QStringLiteral("systemsettings kcm_notifications")}));
        // Two refused programs lead to a single help call.
        QCOMPARE(help, 1);
    }
};

MURMELA_TEST_MAIN(TestSettingsNotifications)
#include "tst_settingsnotifications.moc"
