#include <QtTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "base/NotificationCenter.h"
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
using test::FakeService;
using test::FakeSyncDomains;

// The signed-in application syncs the dictionary, the snippets and the history with the service at
// launch and on a sign-in, through the sync it makes itself.
class TestCloudSyncPasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesReachTheService_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("launch") << QStringLiteral("background work");
        QTest::newRow("sign-in") << QStringLiteral("sign-in menu observer");
    }

    void passesReachTheService()
    {
        QFETCH(QString, trigger);
        test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        FakeService service;
        QVERIFY(service.start());
        FakeSyncDomains cloud(service, QStringLiteral("/v1"));
        AuthTokenStorage::saveToFile(
            {test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        QVERIFY(LocalDatabase::shared().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        QVERIFY(LocalDatabase::shared().addSnippet(QStringLiteral("sig"), QStringLiteral("Regards")));
        LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("polished"));
        {
            // On disk: the launch reads the configuration again.
            ConfigStore store;
            store.config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
            store.config().cloudSyncEnabled = true;
            store.config().cloudHistorySync = true;
            store.persist();
        }
        {
            AppServices services;
            services.activateExistingOrClaim = [](const QStringList &) { return true; };
            AppDelegate app(std::move(services));
            test::runTask(app.authStore().restored());
            QVERIFY(app.authStore().isLoggedIn());
            QVERIFY(test::launchOnly(app, {QStringLiteral("single instance"), trigger}));
            if (trigger == QStringLiteral("sign-in menu observer"))
                NotificationCenter::shared().post(QLatin1String(AuthStore::kAuthChanged));

            QTRY_COMPARE(cloud.history.items.size(), 1);
            QTRY_COMPARE(cloud.dictionary.items.size(), 1);
            QTRY_COMPARE(cloud.snippets.items.size(), 1);
            QCOMPARE(cloud.dictionary.items[0][QStringLiteral("word")].toString(), QStringLiteral("teh"));
            QCOMPARE(cloud.history.items[0][QStringLiteral("polished_text")].toString(), QStringLiteral("polished"));
            QTRY_VERIFY(LocalDatabase::shared().unsyncedHistory(10).isEmpty());
            QVERIFY(service.requests("GET", QStringLiteral("/v1/sync/dictionary"))
                        .first()
                        .header("authorization")
                        .startsWith("Bearer ey"));
        }
        MurmelaSQLiteGate::drain();
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestCloudSyncPasses)
#include "tst_cloudsyncpasses.moc"
