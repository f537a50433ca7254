/*
 * Runs one launch of the signed-in application against a fake server and checks what the sync pass
 * sent. The order of the setup matters: a temporary home and a fresh shared database, then the
 * server's routes, then the stored sign-in, one usage event and the saved configuration, so that
 * everything is in place before AppDelegate is built. The results are polled, because the requests
 * finish on later turns of the event loop.
 */
#include <QtTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "LaunchSteps.h"
#include "support/FakeService.h"
#include "support/FakeSyncDomains.h"
#include "support/FakeTokens.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::FakeSyncDomains;

// The launch's sync pass of a signed-in application uploads the usage events and sends the
// custom transforms; the voice items and workflows wait for the voice library's stores.
class TestListSyncPasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theLaunchPassSendsTransformsAndUsageEvents()
    {
        test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        FakeService service;
        QVERIFY(service.start());
        FakeSyncDomains cloud(service, QStringLiteral("/v1"));
        FakeSyncDomains::Domain transforms;
        FakeSyncDomains::route(service, QStringLiteral("/v1/sync/transforms"), &transforms);
        service.addRoute("POST", QStringLiteral("/v1/insights/events"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("accepted"), 1}}));
        AuthTokenStorage::saveToFile(
            {test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        LocalDatabase::shared().insertInsightsEvent(900, 3, 3, {}, QStringLiteral("org.gnome.Terminal"),
            QStringLiteral("Terminal"), QStringLiteral("coding"), QStringLiteral("local"));
        {
            // This store is saved and destroyed before the application builds its own, which then
            // starts from the saved address and switches.
            ConfigStore store;
            store.config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
            store.config().cloudSyncEnabled = true;
            store.config().cloudHistorySync = true;
            CustomTransform shorter;
            shorter.id = QStringLiteral("T1");
            shorter.name = QStringLiteral("shorter");
            shorter.prompt = QStringLiteral("Make it shorter");
            store.config().customTransforms.items = {shorter};
            store.persist();
        }
        {
            AppServices services;
            services.activateExistingOrClaim = [](const QStringList &) { return true; };
            AppDelegate app(std::move(services));
            // The stored sign-in is restored by a task, which has to finish before isLoggedIn()
            // means anything.
            test::runTask(app.authStore().restored());
            QVERIFY(app.authStore().isLoggedIn());
            QVERIFY(test::launchOnly(app, {QStringLiteral("single instance"), QStringLiteral("background work")}));

            QTRY_COMPARE(transforms.items.size(), 1);
            QCOMPARE(transforms.items[0][QStringLiteral("name")].toString(), QStringLiteral("shorter"));
            QTRY_VERIFY(LocalDatabase::shared().unsyncedInsights(10).isEmpty());
            QTRY_COMPARE(app.configStore().config().customTransformsVersion, qint64(1));
            // These counts are read after the waits above, when the pass has shown that it ran;
            // earlier they would be zero in any case.
            QCOMPARE(service.count("GET", QStringLiteral("/v1/sync/voice")), 0);
            QCOMPARE(service.count("GET", QStringLiteral("/v1/sync/workflows")), 0);
        }
        // The application is gone by now; jobs left on the gate finish before the shared database
        // is taken away.
        MurmelaSQLiteGate::drain();
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestListSyncPasses)
#include "tst_listsyncpasses.moc"
