/*
 * Runs the process-wide session contract store against a local fake HTTP service and checks what
 * it keeps after good, partial, failed and unreachable fetches. A refresh gets the JSON contract,
 * and the store then hands out the event path while RefreshPolicy takes over the leeway. Both hold
 * static state that outlives a test function, so each test and data row starts from a reset store,
 * the default leeway and a new service. The tests queue answers first, then run the refresh
 * coroutine to its end and read the static getters.
 */
#include <QtTest>

#include "account/JWTHelper.h"
#include "account/SessionContractStore.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::RefreshPolicy;
using murmela::SessionContractStore;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

// The base handed to the store already ends in /v1/, so for a request to match this path the store
// has to add just auth/session-contract.
const QString kContractPath = QStringLiteral("/v1/auth/session-contract");

} // namespace

class TestSessionContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well. Without the reset, a contract cached by an earlier row
    // would still be fresh, and an unforced refresh would send no request to the new service. The
    // leeway is put back too, so a row that expects the default can't be satisfied or broken by
    // the value of the row before.
    void init()
    {
        SessionContractStore::reset();
        RefreshPolicy::setAccessRefreshLeewaySeconds(RefreshPolicy::kDefaultLeewaySeconds);
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString() + QStringLiteral("/");
    }

    void cleanup() { m_service.reset(); }

    // A null QJsonValue stands for a member left out of the contract, while an empty string is
    // sent as such. Both must end at the default path, as must one made of white space.
    void eventPathFromTheContract_data()
    {
        QTest::addColumn<QJsonValue>("ssePath");
        QTest::addColumn<QString>("expected");
        const QString fallback = QLatin1String(SessionContractStore::kDefaultSsePath);
        QTest::newRow("absent") << QJsonValue() << fallback;
        QTest::newRow("empty") << QJsonValue(QString()) << fallback;
        QTest::newRow("blank") << QJsonValue(QStringLiteral(" \n\t")) << fallback;
        QTest::newRow("trimmed") << QJsonValue(QStringLiteral("  /v2/events\n")) << QStringLiteral("/v2/events");
        QTest::newRow("whole address") << QJsonValue(QStringLiteral("https://push.example.org/e"))
                                       << QStringLiteral("https://push.example.org/e");
    }

    void eventPathFromTheContract()
    {
        QFETCH(QJsonValue, ssePath);
        QFETCH(QString, expected);
        // Before the first fetch the getter already answers with the default, so callers need not
        // wait for a refresh.
        QCOMPARE(SessionContractStore::ssePath(), QLatin1String(SessionContractStore::kDefaultSsePath));
        // Extra members and only some of the known ones still decode.
        QJsonObject contract {{QStringLiteral("access_ttl_sec"), 900}, {QStringLiteral("future_member"), true}};
        if (!ssePath.isNull())
            contract.insert(QStringLiteral("sse_path"), ssePath);
        m_service->addRoute("GET", kContractPath, FakeResponse::json(200, contract));
        runTask(SessionContractStore::refresh(m_base, false));
        QVERIFY(SessionContractStore::cached().has_value());
        QCOMPARE(SessionContractStore::ssePath(), expected);

        const auto request = m_service->requests("GET", kContractPath).value(0);
        QCOMPARE(request.header("x-murmela-client"), QByteArray("macos"));
        QVERIFY(request.header("authorization").isEmpty());
    }

    // Passes the clock in, so an hour goes by without waiting. An unforced refresh 3599 s after
    // the first fetch sends nothing; the forced one at +10 s is sent though the contract is fresh;
    // the one at +3611 s, 3601 s after the forced fetch, is sent again. The single route answers
    // all three requests.
    void fetchesOnlyWhenForcedOrStale()
    {
        m_service->addRoute("GET", kContractPath, FakeResponse::json(200, QJsonObject {}));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        runTask(SessionContractStore::refreshAt(m_base, false, now));
        runTask(SessionContractStore::refreshAt(m_base, false, now.addSecs(3599)));
        QCOMPARE(m_service->count("GET", kContractPath), 1);
        runTask(SessionContractStore::refreshAt(m_base, true, now.addSecs(10)));
        QCOMPARE(m_service->count("GET", kContractPath), 2);
        runTask(SessionContractStore::refreshAt(m_base, false, now.addSecs(10 + 3601)));
        QCOMPARE(m_service->count("GET", kContractPath), 3);
    }

    void failedFetchKeepsTheEarlierContract()
    {
        m_service->addRoute("GET", kContractPath,
            FakeResponse::json(200, QJsonObject {{QStringLiteral("sse_path"), QStringLiteral("/v1/kept")}}));
        // Routes added for the same path answer in the order they were added: the good contract,
        // then a 500, then a body that doesn't parse. The later refreshes are forced, since a
        // fresh contract would otherwise keep them from reaching the service.
        m_service->addRoute("GET", kContractPath, FakeResponse::json(500, QJsonObject {}));
        m_service->addRoute("GET", kContractPath, FakeResponse::raw(200, "not json"));
        runTask(SessionContractStore::refresh(m_base, false));
        runTask(SessionContractStore::refresh(m_base, true));
        QCOMPARE(SessionContractStore::ssePath(), QStringLiteral("/v1/kept"));
        runTask(SessionContractStore::refresh(m_base, true));
        QCOMPARE(SessionContractStore::ssePath(), QStringLiteral("/v1/kept"));
        QCOMPARE(m_service->count("GET", kContractPath), 3);
    }

    void unreachableServiceGivesTheDefaults()
    {
        const QString base = m_base;
        m_service.reset();
        // With the service destroyed nothing answers at its old address. Neither this failure nor
        // the malformed base may come out of refresh as an exception, which would end the test
        // here.
        runTask(SessionContractStore::refresh(base, false));
        runTask(SessionContractStore::refresh(QStringLiteral("not an address"), false));
        QVERIFY(!SessionContractStore::cached());
        QCOMPARE(SessionContractStore::ssePath(), QLatin1String(SessionContractStore::kDefaultSsePath));
        QCOMPARE(RefreshPolicy::accessRefreshLeewaySeconds(), RefreshPolicy::kDefaultLeewaySeconds);
    }

    void leewayFromTheContract_data()
    {
        QTest::addColumn<QJsonValue>("leeway");
        QTest::addColumn<double>("expected");
        QTest::newRow("120") << QJsonValue(120) << 120.0;
        QTest::newRow("1") << QJsonValue(1) << 1.0;
        // Zero and negative values count as no value, so 1 is the smallest leeway tried here that
        // is taken over.
        QTest::newRow("zero") << QJsonValue(0) << RefreshPolicy::kDefaultLeewaySeconds;
        QTest::newRow("negative") << QJsonValue(-30) << RefreshPolicy::kDefaultLeewaySeconds;
        QTest::newRow("absent") << QJsonValue() << RefreshPolicy::kDefaultLeewaySeconds;
    }

    void leewayFromTheContract()
    {
        QFETCH(QJsonValue, leeway);
        QFETCH(double, expected);
        QJsonObject contract {{QStringLiteral("poll_interval_sec"), 5}};
        if (!leeway.isNull())
            contract.insert(QStringLiteral("access_refresh_leeway_sec"), leeway);
        m_service->addRoute("GET", kContractPath, FakeResponse::json(200, contract));
        runTask(SessionContractStore::refresh(m_base, false));
        QVERIFY(SessionContractStore::cached().has_value());
        // The refresh itself passes the leeway on to RefreshPolicy; no further call is needed.
        QCOMPARE(RefreshPolicy::accessRefreshLeewaySeconds(), expected);
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestSessionContract)
#include "tst_sessioncontract.moc"
