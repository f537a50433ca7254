/*
 * Checks the single sign-on client against a local fake HTTP service: listing the providers and
 * fetching the address where a sign-in begins. The two calls fail in different ways, and the tests
 * pin that down. The list swallows its errors and comes back empty, while the start call throws,
 * with a code and a text the data rows spell out. A new service and base address are made for each
 * test function and data row, so routes and recorded requests don't carry over.
 */
#include <QtTest>

#include "account/SsoClient.h"
#include "account/UrlError.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::SsoClient;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

const QString kProviders = QStringLiteral("/v1/auth/sso/providers");
const QString kSsoStart = QStringLiteral("/v1/auth/sso/start");

// Builds an entry with the three members the decoder is tested to need or use; the name is the id
// in upper case, so okta gives OKTA. The optional members stub and kind are left for a test to
// add.
QJsonObject provider(const QString &id, bool ready)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), id.toUpper()}, {QStringLiteral("ready"), ready}};
}

} // namespace

class TestSsoClient : public QObject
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

    // The first entry has stub and kind, the second has neither, and both must decode, in the
    // order sent. The unknown member beside the list must not upset the decoding.
    void providers()
    {
        QJsonObject withExtras = provider(QStringLiteral("okta"), true);
        withExtras.insert(QStringLiteral("stub"), true);
        withExtras.insert(QStringLiteral("kind"), QStringLiteral("saml"));
        m_service->addRoute("GET", kProviders,
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("providers"), QJsonArray {withExtras, provider(QStringLiteral("az"), false)}},
                    {QStringLiteral("other"), 1}}));
        const QList<SsoClient::Provider> list = runTask(SsoClient::fetchProviders(m_base));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0),
            (SsoClient::Provider {QStringLiteral("okta"), QStringLiteral("OKTA"), true, true, QStringLiteral("saml")}));
        // Not ready is returned all the same; the window filters.
        QCOMPARE(list.at(1).ready, false);
        QVERIFY(m_service->requests("GET", kProviders).value(0).header("authorization").isEmpty());
    }

    void providersFailQuietly_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("no providers member") << FakeResponse::json(200, QJsonObject {{QStringLiteral("x"), 1}});
        // One entry without ready spoils the whole answer: the well-formed provider b in front of
        // it is not returned either. A list is therefore complete or empty, never cut short.
        QJsonObject noReady = provider(QStringLiteral("a"), true);
        noReady.remove(QStringLiteral("ready"));
        QTest::newRow("provider without ready") << FakeResponse::json(200,
            QJsonObject {{QStringLiteral("providers"), QJsonArray {provider(QStringLiteral("b"), true), noReady}}});
        QTest::newRow("status 500") << FakeResponse::json(
            500, QJsonObject {{QStringLiteral("providers"), QJsonArray {}}});
        QTest::newRow("not json") << FakeResponse::raw(200, "<html>");
    }

    void providersFailQuietly()
    {
        QFETCH(FakeResponse, answer);
        m_service->addRoute("GET", kProviders, answer);
        QVERIFY(runTask(SsoClient::fetchProviders(m_base)).isEmpty());
        // A base that is no usable address gives the same empty list as a bad answer, so a caller
        // can't tell the two apart.
        QVERIFY(runTask(SsoClient::fetchProviders(QStringLiteral("no address"))).isEmpty());
    }

    // The provider id holds an ampersand, which would end the value if it were put into the query
    // unescaped: the service would then see "acme " and a second item. Decoding the value and
    // counting one query item together rule that out.
    void startAddressCarriesTheProviderIntact()
    {
        m_service->addRoute("GET", kSsoStart,
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("authorize_url"), QStringLiteral("https://idp.example.org/a?x=1")}}));
        const QUrl url = runTask(SsoClient::start(m_base, QStringLiteral("acme & co+1")));
        QCOMPARE(url, QUrl(QStringLiteral("https://idp.example.org/a?x=1")));
        const auto request = m_service->requests("GET", kSsoStart).value(0);
        QCOMPARE(request.query.queryItemValue(QStringLiteral("provider"), QUrl::FullyDecoded),
            QStringLiteral("acme & co+1"));
        QCOMPARE(request.query.queryItems().size(), 1);
    }

    // The rows fix how a failure is told. A 200 without a usable address is a bad server response,
    // unless its error member is sso_region_denied; a 403 with an empty object counts as that same
    // denial. For a 500 the message member wins over error, so "Down for upkeep" is shown rather
    // than "maintenance", and error is used when there is no message. Code 0 with an empty text
    // marks the row where no UrlError is expected.
    void startFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        const int bad = int(UrlError::Code::badServerResponse);
        const int denied = int(UrlError::Code::noPermissionsToReadFile);
        QTest::newRow("empty address") << FakeResponse::json(
            200, QJsonObject {{QStringLiteral("authorize_url"), QString()}})
                                       << bad << QStringLiteral("SSO unavailable");
        QTest::newRow("not an address") << FakeResponse::json(
            200, QJsonObject {{QStringLiteral("authorize_url"), QStringLiteral("not an address")}})
                                        << bad << QStringLiteral("SSO unavailable");
        QTest::newRow("200 region denied")
            << FakeResponse::json(200, QJsonObject {{QStringLiteral("error"), QStringLiteral("sso_region_denied")}})
            << denied << QStringLiteral("sso_region_denied");
        QTest::newRow("403 empty") << FakeResponse::json(403, QJsonObject {}) << denied
                                   << QStringLiteral("sso_region_denied");
        QTest::newRow("500 message") << FakeResponse::json(500,
            QJsonObject {{QStringLiteral("message"), QStringLiteral("Down for upkeep")},
                {QStringLiteral("error"), QStringLiteral("maintenance")}})
                                     << bad << QStringLiteral("Down for upkeep");
        QTest::newRow("500 error code") << FakeResponse::json(
            500, QJsonObject {{QStringLiteral("error"), QStringLiteral("maintenance")}})
                                        << bad << QStringLiteral("maintenance");
        QTest::newRow("403 html") << FakeResponse::raw(403, "<html>denied</html>", "text/html") << 0 << QString();
    }

    // The exception thrown inside the coroutine comes out of runTask, so plain catch blocks can
    // inspect it. QFAIL covers the case where nothing is thrown, which would otherwise pass
    // unnoticed.
    void startFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, code);
        QFETCH(QString, description);
        m_service->addRoute("GET", kSsoStart, answer);
        try {
            runTask(SsoClient::start(m_base, QStringLiteral("okta")));
            QFAIL("start succeeded");
        } catch (const UrlError &error) {
            QCOMPARE(int(error.urlCode()), code);
            QCOMPARE(error.message(), description);
        } catch (const murmela::Error &error) {
            // A body that is not JSON is a decoding failure, whatever the status.
            QCOMPARE(code, 0);
            QCOMPARE(error.domain(), QStringLiteral("json"));
        }
    }

    // An unusable base is reported as badURL, unlike in the provider list, where it just yields
    // nothing. No route is set up, as no answer is needed for this failure.
    void badBase()
    {
        try {
            runTask(SsoClient::start(QStringLiteral("::"), QStringLiteral("x")));
            QFAIL("start succeeded");
        } catch (const UrlError &error) {
            QCOMPARE(error.urlCode(), UrlError::Code::badURL);
        }
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestSsoClient)
#include "tst_ssoclient.moc"
