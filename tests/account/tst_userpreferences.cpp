/*
 * Checks reading and saving user preferences against a fake service started anew for each test.
 * Reading gives a decoded set or nothing at all, and failed answers must not throw. Saving tries
 * the address of the domain the fields belong to and falls back to one write of the whole object,
 * so the tests count requests as well as results.
 */
#include <QtTest>

#include "account/UserPreferencesClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::UserPreferencesClient;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

const QString kWhole = QStringLiteral("/v1/sync/preferences");
// Ends in a slash so that a domain name, or the wildcard of the fake, can be appended directly.
const QString kPreferenceDomains = QStringLiteral("/v1/sync/preferences/domains/");

} // namespace

class TestUserPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
    }

    void cleanup() { m_service.reset(); }

    void fetchDecodes()
    {
        // The null must decode to an unset field and the unknown key must be ignored. That leaves
        // two fields set, which is the size expected when the result is encoded again.
        m_service->addRoute("GET", kWhole,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("self_cloud_sync"), true},
                    {QStringLiteral("self_life_enabled"), QJsonValue()},
                    {QStringLiteral("meetings_system_audio_pref"), QStringLiteral("always")},
                    {QStringLiteral("other"), 3}}));
        const auto preferences = runTask(UserPreferencesClient::fetch(m_base, QStringLiteral("tok")));
        QVERIFY(preferences);
        QCOMPARE(preferences->self_cloud_sync, std::optional(true));
        QVERIFY(!preferences->self_life_enabled);
        QCOMPARE(preferences->meetings_system_audio_pref, std::optional(QStringLiteral("always")));
        const auto request = m_service->requests("GET", kWhole).value(0);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        // A read has no body, so it must not announce a type for one.
        QVERIFY(request.header("content-type").isEmpty());
        // Written back, empty fields are left out.
        QCOMPARE(murmela::json::encode(*preferences).size(), 2);
    }

    void fetchEmptyObject()
    {
        // An empty object is a successful answer with no field set, which differs from getting no
        // result.
        m_service->addRoute("GET", kWhole, FakeResponse::json(200, QJsonObject {}));
        QCOMPARE(
            runTask(UserPreferencesClient::fetch(m_base, {})), std::optional(UserPreferencesClient::Preferences {}));
    }

    void fetchFailsToNothing_data()
    {
        // One mistyped field spoils the whole answer. The 201 row has an acceptable body, so only
        // a status of exactly 200 will do, and the last row is a JSON array where an object is
        // needed.
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("mistyped") << FakeResponse::json(
            200, QJsonObject {{QStringLiteral("self_cloud_sync"), QStringLiteral("true")}});
        QTest::newRow("204") << FakeResponse::raw(204, {});
        QTest::newRow("201") << FakeResponse::json(201, QJsonObject {});
        QTest::newRow("500") << FakeResponse::json(500, QJsonObject {});
        QTest::newRow("not json") << FakeResponse::raw(200, "[1]");
    }

    void fetchFailsToNothing()
    {
        QFETCH(FakeResponse, answer);
        m_service->addRoute("GET", kWhole, answer);
        QVERIFY(!runTask(UserPreferencesClient::fetch(m_base, {})));
    }

    void saveThroughDomain()
    {
        m_service->addRoute("PUT", kPreferenceDomains + u'*', FakeResponse::raw(204, {}));
        QVERIFY(runTask(UserPreferencesClient::savePreferences(
            QJsonObject {{QStringLiteral("self_persona_evolution"), false}}, m_base, QStringLiteral("t"))));
        // A single request means that the 204 was accepted for a domain write and that no fallback
        // followed.
        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).path, kPreferenceDomains + QStringLiteral("self"));
    }

    void wholeObjectFallback_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<int>("domainStatus");
        QTest::addColumn<int>("wholeStatus");
        QTest::addColumn<int>("domainWrites");
        QTest::addColumn<bool>("saved");
        // This name begins like a known preference but belongs to no domain, so it goes straight
        // to the whole object.
        const QJsonObject unrouted {{QStringLiteral("meetings_custom"), 1}};
        const QJsonObject routed {{QStringLiteral("self_cloud_sync"), true}};
        QTest::newRow("unrouted, 200") << unrouted << 200 << 200 << 0 << true;
        // The whole write needs exactly 200, although a domain write is content with 204.
        QTest::newRow("unrouted, 204 is not enough") << unrouted << 200 << 204 << 0 << false;
        QTest::newRow("domain refused, 200") << routed << 500 << 200 << 1 << true;
        QTest::newRow("both refused") << routed << 403 << 500 << 1 << false;
    }

    void wholeObjectFallback()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(int, domainStatus);
        QFETCH(int, wholeStatus);
        QFETCH(int, domainWrites);
        QFETCH(bool, saved);
        m_service->addRoute("PUT", kPreferenceDomains + u'*', FakeResponse::raw(domainStatus, {}));
        m_service->addRoute("PUT", kWhole, FakeResponse::raw(wholeStatus, {}));
        QCOMPARE(runTask(UserPreferencesClient::savePreferences(fields, m_base, QStringLiteral("t"))), saved);
        // The added one is the whole write, which takes place in every row; the domain write
        // precedes it only for the routed field.
        QCOMPARE(m_service->requests().size(), domainWrites + 1);
        const auto whole = m_service->requests("PUT", kWhole);
        QCOMPARE(whole.size(), 1);
        // The fallback sends the caller's fields unchanged.
        QCOMPARE(whole.at(0).jsonBody(), fields);
        QCOMPARE(whole.at(0).header("content-type"), QByteArray("application/json"));
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestUserPreferences)
#include "tst_userpreferences.moc"
