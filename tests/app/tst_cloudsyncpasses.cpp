/*
 * Runs the real sync of the application against a fake service and checks that local rows arrive
 * there, once for a launch and once for a sign-in. The order of the setup matters: database,
 * service, stored tokens and configuration have to exist before the application is built, because
 * it reads them itself. A wrapper around the sync client counts finished passes, which lets the
 * test wait for the last one before it takes the database away.
 */
#include <QtTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "app/sync/SyncServiceClient.h"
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

namespace {

// The application's own sync, counting the passes that got to their last domain (the usage events
// go last in every pass).
class CountedSync final : public SyncServiceClient
{
public:
    // Like the other overrides up to the insights, this only hands its arguments on and waits, so
    // the passes do the real work and nothing is counted yet.
    QCoro::Task<void> pushPreferences(QString baseURL, QString token, AppConfig config, QString style) override
    {
        co_await m_sync.pushPreferences(baseURL, token, config, style);
    }
    void notePreferencesChanged() override { m_sync.notePreferencesChanged(); }
    QCoro::Task<void> syncDictionary(QString baseURL, QString token) override
    {
        co_await m_sync.syncDictionary(baseURL, token);
    }
    QCoro::Task<void> syncSnippets(QString baseURL, QString token) override
    {
        co_await m_sync.syncSnippets(baseURL, token);
    }
    QCoro::Task<void> syncPreferences(QString baseURL, QString token, ConfigStore &configStore) override
    {
        co_await m_sync.syncPreferences(baseURL, token, configStore);
    }
    QCoro::Task<void> syncHistory(QString baseURL, QString token) override
    {
        co_await m_sync.syncHistory(baseURL, token);
    }
    QCoro::Task<void> syncVoice(QString baseURL, QString token) override { co_await m_sync.syncVoice(baseURL, token); }
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override { co_await m_sync.syncNotes(baseURL, token); }
    QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore &configStore) override
    {
        co_await m_sync.syncTransforms(baseURL, token, configStore);
    }
    QCoro::Task<void> syncWorkflows(QString baseURL, QString token) override
    {
        co_await m_sync.syncWorkflows(baseURL, token);
    }
    QCoro::Task<void> syncInsights(QString baseURL, QString token) override
    {
        // Counted however the domain ended: the pass goes on to its end either way.
        struct Count
        {
            // The destructor adds one when the coroutine's frame is left, after the awaited sync
            // has ended, be it by returning or by an exception. A plain increment after the wait
            // would miss the exception.
            int &passes;
            ~Count() { ++passes; }
        } count {passesEnded};
        co_await m_sync.syncInsights(baseURL, token);
    }

    // Read by the test through its own pointer to the same object that the application uses.
    int passesEnded = 0;

private:
    CloudSyncClient m_sync;
};

} // namespace

// The signed-in application syncs the dictionary, the snippets and the history with the service at
// launch and on a sign-in, through the sync it makes itself.
class TestCloudSyncPasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesReachTheService_data()
    {
        QTest::addColumn<QString>("trigger");
        // The launch syncs once at once and once more when the stored session is confirmed.
        QTest::addColumn<int>("passes");
        QTest::newRow("launch") << QStringLiteral("background work") << 2;
        // Here the launch step only puts the observer in place. The single pass comes from the
        // notification that the test posts afterwards.
        QTest::newRow("sign-in") << QStringLiteral("sign-in menu observer") << 1;
    }

    void passesReachTheService()
    {
        QFETCH(QString, trigger);
        QFETCH(int, passes);
        // Made first and therefore destroyed last, after the service, the application and the
        // database have finished with the directory.
        test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        FakeService service;
        QVERIFY(service.start());
        FakeSyncDomains cloud(service, QStringLiteral("/v1"));
        // Stored before the application exists, so that it finds a session to restore. The token
        // is made with 3600 as its lifetime, so it has not run out during the test.
        AuthTokenStorage::saveToFile(
            {test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        // One row for each domain that is checked below, written before the first pass so that
        // this pass has something to send.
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
            // Stands in for the search for another running instance, so the test does not depend
            // on what else runs on the machine.
            services.activateExistingOrClaim = [](const QStringList &) { return true; };
            const auto sync = std::make_shared<CountedSync>();
            // Returns the same object at each call, which keeps the test's counter and the
            // application's sync one and the same.
            services.makeSyncService = [sync] { return sync; };
            AppDelegate app(std::move(services));
            // The session has to be restored before the launch steps run, as the sync belongs to a
            // signed-in user.
            test::runTask(app.authStore().restored());
            QVERIFY(app.authStore().isLoggedIn());
            QVERIFY(test::launchOnly(app, {QStringLiteral("single instance"), trigger}));
            if (trigger == QStringLiteral("sign-in menu observer"))
                NotificationCenter::shared().post(QLatin1String(AuthStore::kAuthChanged));

            // The passes run while the event loop turns, so arrivals are waited for. Exactly one
            // item each also shows that the second pass of a launch sends no duplicates.
            QTRY_COMPARE(cloud.history.items.size(), 1);
            QTRY_COMPARE(cloud.dictionary.items.size(), 1);
            QTRY_COMPARE(cloud.snippets.items.size(), 1);
            QCOMPARE(cloud.dictionary.items[0][QStringLiteral("word")].toString(), QStringLiteral("teh"));
            QCOMPARE(cloud.history.items[0][QStringLiteral("polished_text")].toString(), QStringLiteral("polished"));
            // The row must also be marked as synced locally, which can happen a little after the
            // service has received it.
            QTRY_VERIFY(LocalDatabase::shared().unsyncedHistory(10).isEmpty());
            QVERIFY(service.requests("GET", QStringLiteral("/v1/sync/dictionary"))
                        .first()
                        .header("authorization")
                        .startsWith("Bearer ey"));
            // The history's lane and the shared stores outlive the delegate: a pass still on its way
            // would land in the next test's database.
            QTRY_COMPARE(sync->passesEnded, passes);
        }
        // Work still queued at the gate is finished first, since it could otherwise reach for a
        // database that the next line removes.
        MurmelaSQLiteGate::drain();
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestCloudSyncPasses)
#include "tst_cloudsyncpasses.moc"
