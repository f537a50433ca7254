/*
 * Launches an AppDelegate against a fake service and compares what reaches that service with what
 * was queued. The stored session, the configuration and the outbox entries are all in place before
 * the delegate is built, because its launch steps start from them. Two gates then hold delivery,
 * the network state and the unanswered session check, and they are opened one after the other so
 * that each delivery has a single cause. The outbox, the network monitor and the database are
 * process-wide, so the test ends by finishing pending writes.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "storage/LocalDatabase.h"
#include "LaunchSteps.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;

// Captures queued in the Mind outbox reach the service after a launch with a stored session, with
// no window ever activated: as soon as the network is back, and once the session is confirmed.
class TestOutboxLaunchDrain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aQueuedOutboxIsDeliveredWithNoActivation()
    {
        test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        FakeService service;
        QVERIFY(service.start());
        const QString sources = QStringLiteral("/v1/mind/notebooks/n1/sources");
        service.addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("n1")},
                        {QStringLiteral("title"), QStringLiteral("N")},
                        {QStringLiteral("created_at"), QStringLiteral("t")},
                        {QStringLiteral("updated_at"), QStringLiteral("t")}}}}}));
        service.addRoute("POST", sources,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("id"), QStringLiteral("s1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("title"), QStringLiteral("T")},
                    {QStringLiteral("status"), QStringLiteral("ready")},
                    {QStringLiteral("created_at"), QStringLiteral("t")},
                    {QStringLiteral("updated_at"), QStringLiteral("t")}}));
        AuthTokenStorage::saveToFile(
            {test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        {
            // The delegate has its own configuration store, so the service's address reaches it
            // only through what is persisted here. The base address already ends in /v1, which is
            // why the routes carry that prefix.
            ConfigStore store;
            store.config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
            store.persist();
        }
        service.addRoute("POST", QStringLiteral("/v1/self/memory/index/mind-capture"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("indexed"), false}}));
        // The shared outbox, as the launch finds it.
        MindOutbox &outbox = MindOutbox::shared();
        // The text doubles as the entry's id, so each queued text must be different. All entries
        // share one creation time, so it cannot decide the order in which they are sent.
        const auto queue = [&outbox](const QString &text) {
            MindOutboxEntry entry;
            entry.id = text;
            entry.text = text;
            entry.createdAt = QStringLiteral("2026-12-28T05:00:00Z");
            return outbox.appendNow(entry);
        };
        // Reads the service's record afresh on each call, so the retrying comparisons below can
        // poll it.
        const auto sent = [&service, &sources] {
            QStringList texts;
            for (const auto &request : service.requests("POST", sources))
                texts.append(request.jsonBody().value(QStringLiteral("text")).toString());
            return texts;
        };
        QVERIFY(queue(QStringLiteral("first words")));
        QVERIFY(queue(QStringLiteral("second words")));
        // Offline at launch, and the stored session's confirmation held: nothing can go yet.
        service.holdResponsesTo("GET", QStringLiteral("/v1/auth/me"));
        NetworkMonitor::shared().pathUpdated(QNetworkInformation::Reachability::Disconnected);
        {
            AppServices services;
            services.activateExistingOrClaim = [](const QStringList &) { return true; };
            AppDelegate app(std::move(services));
            QVERIFY(test::launchOnly(app,
                {QStringLiteral("single instance"), QStringLiteral("start-up migration"),
                    QStringLiteral("background work")}));
            // Once the held request has arrived, the launch has really got as far as asking for
            // the session; without this wait, the zero below would hold simply because nothing had
            // run yet.
            QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, 20000);
            QCOMPARE(service.count("POST", sources), 0);
            // The network's return sends them, the session still unconfirmed.
            NetworkMonitor::shared().pathUpdated(QNetworkInformation::Reachability::Online);
            // The parentheses keep the macro from splitting the list at its comma. Comparing whole
            // lists also catches a swapped or repeated text.
            QTRY_COMPARE_WITH_TIMEOUT(
                sent(), (QStringList {QStringLiteral("first words"), QStringLiteral("second words")}), 20000);
            QTRY_COMPARE(service.count("POST", QStringLiteral("/v1/self/memory/index/mind-capture")), 2);
            // One queued meanwhile goes once the session is confirmed.
            QVERIFY(queue(QStringLiteral("later words")));
            service.releaseHeld();
            // Two texts went before, so the third request must be the new one: if an earlier text
            // were sent again, the check of the last text would fail.
            QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 3, 20000);
            QCOMPARE(sent().last(), QStringLiteral("later words"));
            QTRY_COMPARE(service.count("POST", QStringLiteral("/v1/self/memory/index/mind-capture")), 3);
            QTRY_VERIFY(outbox.load().isEmpty());
        }
        // The delegate is gone by now; outstanding writes are finished before the shared database
        // is taken away from under them.
        MindStoreWriter::shared().flush();
        MurmelaSQLiteGate::drain();
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestOutboxLaunchDrain)
#include "tst_outboxlaunchdrain.moc"
