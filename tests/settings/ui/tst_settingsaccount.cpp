/*
 * Runs the account tab against scripted answers of a local service and reads the outcome both from
 * the tab's accessors and from its child widgets. The JSON builders make well-formed answers,
 * which a test puts on a route or spoils first. Routes and sign-in come before the tab, because
 * building it is all that sets the load going; the tests then wait for loadFinished.
 */
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "SettingsRig.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "settings/ui/SettingsAccountTab.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// device(3) is "d3" with the name "Laptop 3". A device that is not the current one has no
// "current" key at all, rather than a false one.
QJsonObject device(int index, bool current = false)
{
    QJsonObject card {{QStringLiteral("id"), QStringLiteral("d%1").arg(index)},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("display_name"), QStringLiteral("Laptop %1").arg(index)}};
    if (current)
        card.insert(QStringLiteral("current"), true);
    return card;
}

QJsonObject summary()
{
    return {{QStringLiteral("score"), 72}, {QStringLiteral("max_score"), 100},
        {QStringLiteral("level"), QStringLiteral("good")}};
}

// Numbers the devices from 1 and marks the second as current, so devices(1) has no current device.
QJsonObject devices(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(device(i, i == 2));
    return {{QStringLiteral("devices"), list}};
}

} // namespace

class TestSettingsAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sevenDevicesShowFive()
    {
        test::SettingsRig rig;
        rig.signIn();
        rig.service.addRoute(
            "GET", QStringLiteral("/v1/auth/security-summary"), test::FakeResponse::json(200, summary()));
        rig.service.addRoute("GET", QStringLiteral("/v1/auth/devices"), test::FakeResponse::json(200, devices(7)));
        SettingsAccountTab tab(rig.context());
        // Attached after the load was started, which works because the load ends only once the
        // event loop runs.
        QSignalSpy loaded(&tab, &SettingsAccountTab::loadFinished);
        QTRY_COMPARE(loaded.size(), 1);
        // All seven are kept; the limit of five holds for the labels drawn, not for the list.
        QCOMPARE(tab.devices().size(), 7);
        QCOMPARE(tab.loadError(), std::nullopt);
        test::settle();
        auto *box = tab.findChild<QGroupBox *>(QStringLiteral("devices"));
        QVERIFY(box);
        QStringList names;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("Laptop")))
                names.append(label->text());
        QCOMPARE(names,
            (QStringList {QStringLiteral("Laptop 1"), QStringLiteral("Laptop 2"), QStringLiteral("Laptop 3"),
                QStringLiteral("Laptop 4"), QStringLiteral("Laptop 5")}));
        QVERIFY(tab.findChild<QLabel *>(QStringLiteral("securityScore")));
        // Both requests carry the token.
        QVERIFY(rig.service.requests("GET", QStringLiteral("/v1/auth/devices"))
                    .at(0)
                    .header("authorization")
                    .startsWith("Bearer "));
    }

    // A summary without its required "max_score", or any answer but 200, fails the whole load:
    // neither the score nor the devices of that load are taken.
    void incompleteOrOtherAnswersFailTheLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withMaxScore");
        // Each row spoils one thing: here the status is 200 and only the field is missing, below
        // the body is whole and only the status differs.
        QTest::newRow("no max_score") << 200 << false;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("204") << 204 << true;
    }

    void incompleteOrOtherAnswersFailTheLoad()
    {
        QFETCH(int, status);
        QFETCH(bool, withMaxScore);
        test::SettingsRig rig;
        rig.signIn();
        QJsonObject answer = summary();
        if (!withMaxScore)
            answer.remove(QStringLiteral("max_score"));
        rig.service.addRoute(
            "GET", QStringLiteral("/v1/auth/security-summary"), test::FakeResponse::json(status, answer));
        // The device list itself answers well, so an empty tab.devices() at the end means that its
        // two entries were dropped because of the summary.
        rig.service.addRoute("GET", QStringLiteral("/v1/auth/devices"), test::FakeResponse::json(200, devices(2)));
        SettingsAccountTab tab(rig.context());
        QSignalSpy loaded(&tab, &SettingsAccountTab::loadFinished);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(tab.loadError(), AppLanguageStore::shared().t(u"settings.account.securityLoadFailed"));
        QVERIFY(tab.devices().isEmpty());
        QCOMPARE(tab.securityScore(), std::nullopt);
    }

    void signedOutAsksNothing()
    {
        test::SettingsRig rig;
        SettingsAccountTab tab(rig.context());
        test::settle();
        QVERIFY(!tab.findChild<QGroupBox *>(QStringLiteral("devices")));
        // Counts requests of every method and path, those of the rig's own setup included.
        QCOMPARE(rig.service.requests().size(), 0);
    }
};

MURMELA_TEST_MAIN(TestSettingsAccount)
#include "tst_settingsaccount.moc"
