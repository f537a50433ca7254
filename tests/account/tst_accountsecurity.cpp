#include <QtTest>

#include "account/AccountSecurityClient.h"
#include "account/AuthError.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AccountDeviceCard;
using murmela::AccountSecurityClient;
using murmela::AuthError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

const QString kSummary = QStringLiteral("/v1/auth/security-summary");
const QString kDevices = QStringLiteral("/v1/auth/devices");

QJsonObject device(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("display_name"), QStringLiteral("Desk")}};
}

} // namespace

class TestAccountSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
    }

    void cleanup() { m_service.reset(); }

    void summary()
    {
        m_service->addRoute("GET", kSummary,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("score"), 3}, {QStringLiteral("max_score"), 5},
                    {QStringLiteral("level"), QStringLiteral("fair")},
                    {QStringLiteral("counts"), QJsonObject {{QStringLiteral("passkeys"), 1}}}}));
        const auto summary = runTask(AccountSecurityClient::fetchSummary(m_base, QStringLiteral("tok")));
        QCOMPARE(summary.score, 3);
        QCOMPARE(summary.max_score, 5);
        QVERIFY(!summary.recommendations);
        QCOMPARE(summary.counts->passkeys, std::optional<qint64>(1));
        QVERIFY(!summary.counts->sessions);
        QCOMPARE(m_service->requests("GET", kSummary).value(0).header("authorization"), QByteArray("Bearer tok"));
    }

    void devices()
    {
        QJsonObject current = device(QStringLiteral("b"));
        current.insert(QStringLiteral("current"), true);
        current.insert(QStringLiteral("client_name"), QStringLiteral("Murmela"));
        m_service->addRoute("GET", kDevices,
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("devices"), QJsonArray {device(QStringLiteral("a")), current}}}));
        // Served after the first answer.
        m_service->addRoute(
            "GET", kDevices, FakeResponse::json(200, QJsonObject {{QStringLiteral("devices"), QJsonArray {}}}));
        const QList<AccountDeviceCard> list = runTask(AccountSecurityClient::fetchDevices(m_base, QStringLiteral("t")));
        QCOMPARE(list.size(), 2);
        QVERIFY(!list.at(0).client_name && !list.at(0).last_seen_at && !list.at(0).current);
        QCOMPARE(list.at(1).current, std::optional(true));
        QVERIFY(runTask(AccountSecurityClient::fetchDevices(m_base, QStringLiteral("t"))).isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("isServerError");
        QTest::newRow("summary without level")
            << kSummary
            << FakeResponse::json(200, QJsonObject {{QStringLiteral("score"), 3}, {QStringLiteral("max_score"), 5}})
            << false;
        QTest::newRow("devices without key") << kDevices << FakeResponse::json(200, QJsonObject {}) << false;
        QTest::newRow("401") << kDevices << FakeResponse::json(401, QJsonObject {}) << true;
        QTest::newRow("404") << kSummary << FakeResponse::json(404, QJsonObject {}) << true;
        QTest::newRow("500") << kSummary << FakeResponse::json(500, QJsonObject {}) << true;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(FakeResponse, answer);
        QFETCH(bool, isServerError);
        m_service->addRoute("GET", path, answer);
        try {
            if (path == kSummary)
                runTask(AccountSecurityClient::fetchSummary(m_base, QStringLiteral("t")));
            else
                runTask(AccountSecurityClient::fetchDevices(m_base, QStringLiteral("t")));
            QFAIL("expected a failure");
        } catch (const AuthError &error) {
            QVERIFY(isServerError);
            QCOMPARE(error.kind(), AuthError::Kind::server);
            QCOMPARE(error.message(), QStringLiteral("Request failed"));
        } catch (const murmela::Error &error) {
            QVERIFY(!isServerError);
            QCOMPARE(error.domain(), QStringLiteral("json"));
        }
    }

    void invalidAddressSendsNothing()
    {
        try {
            runTask(AccountSecurityClient::fetchSummary(QStringLiteral("nowhere"), QStringLiteral("t")));
            QFAIL("expected invalidURL");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::invalidURL);
        }
        QCOMPARE(m_service->requests().size(), 0);
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestAccountSecurity)
#include "tst_accountsecurity.moc"
