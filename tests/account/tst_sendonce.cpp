#include <QtTest>

#include "account/AccountHttp.h"
#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AppLanguage;
using murmela::AppLanguageStore;
using murmela::HttpStatusError;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;
namespace AccountHttp = murmela::AccountHttp;
using namespace Qt::StringLiterals;

namespace {

// Short enough for a held answer to end the exchange soon; the held one waits far longer.
constexpr int kLimitMs = 400;

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// One request as a service client sends it: a status it refuses becomes HttpStatusError, a body
// that is no JSON object the decoder's error; what the user reads is the shared sentence of it.
QString sendAndTell(const QByteArray &method, const QUrl &url, bool viaTransfer)
{
    try {
        AccountHttp::Reply reply;
        if (viaTransfer) {
            AccountHttp::Transfer x;
            x.method = method;
            x.url = url;
            x.body = method == "GET" || method == "DELETE" ? std::nullopt : std::optional<QByteArray>("{\"a\":1}");
            x.idleMs = kLimitMs;
            x.totalMs = kLimitMs;
            reply = runTask(AccountHttp::transfer(std::move(x)));
        } else {
            AccountHttp::Request request;
            request.method = method;
            request.url = url;
            if (method != "GET" && method != "DELETE")
                request.jsonBody = "{\"a\":1}";
            request.timeoutMs = kLimitMs;
            reply = runTask(AccountHttp::exchange(std::move(request)));
        }
        if (!reply.isSuccess())
            throw HttpStatusError(u"Client"_s, reply.status, u"refused"_s);
        if (!murmela::json::parseObject(reply.body))
            throw murmela::Error(u"json"_s, 0, u"not a JSON object"_s);
        return u"ok"_s;
    } catch (const std::exception &error) {
        return murmela::requestFailureText(error);
    }
}

} // namespace

class TestSendOnce : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Whatever its method and whatever the service does with it, a request reaches the service
    // once, also on a connection the service closes after reading it (Qt writes a GET, PUT or
    // DELETE again by itself there), and the failure reads as what happened.
    void everyMethodReachesTheServiceOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("viaTransfer");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("told");
        const QList<QPair<QString, FakeResponse>> faults {
            {u"drop after read"_s, FakeResponse::hungUp()},
            {u"500"_s, FakeResponse::raw(500, "{\"error\":\"boom\"}", "application/json")},
            {u"401"_s, FakeResponse::raw(401, "{\"error\":\"unauthorized\"}", "application/json")},
            {u"malformed"_s, FakeResponse::raw(200, "{\"a\":", "application/json")},
            {u"HTML"_s, FakeResponse::raw(200, "<html><body>Hello</body></html>", "text/html")},
            {u"hang"_s, FakeResponse::raw(200, "{}", "application/json").withDelay(60000)},
        };
        const QHash<QString, QString> texts {
            {u"drop after read"_s, t(u"request.error.noAnswer")},
            {u"500"_s, AppLanguageStore::fillPlaceholders(t(u"request.error.serviceFault"), {u"500"_s})},
            {u"401"_s, t(u"request.error.signIn")},
            {u"malformed"_s, t(u"compose.error.unreadable")},
            {u"HTML"_s, t(u"compose.error.unreadable")},
            {u"hang"_s, t(u"compose.error.timedOut")},
        };
        for (const QByteArray method : {"GET", "PUT", "DELETE", "PATCH", "POST"}) {
            for (const bool viaTransfer : {false, true}) {
                for (const auto &[fault, answer] : faults) {
                    QTest::addRow(
                        "%s %s, %s", method.constData(), viaTransfer ? "transfer" : "exchange", qPrintable(fault))
                        << method << viaTransfer << answer << texts.value(fault);
                }
            }
        }
    }

    void everyMethodReachesTheServiceOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, viaTransfer);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, told);
        QVERIFY(!told.isEmpty());
        FakeService service;
        QVERIFY(service.start());
        // A request before on the same service, which keeps its connection open: a kept-alive
        // connection the service closes is where Qt writes a request again.
        service.addRoute("GET", u"/v1/warm"_s, FakeResponse::json(200, QJsonObject {{u"ok"_s, true}}));
        service.addRoute(method, u"/v1/thing"_s, answer);
        QCOMPARE(sendAndTell("GET", service.baseUrl(u"/v1/warm"_s), viaTransfer), u"ok"_s);
        QCOMPARE(sendAndTell(method, service.baseUrl(u"/v1/thing"_s), viaTransfer), told);
        // A second write would have been read before the client saw its connection close.
        QCOMPARE(service.count(method, u"/v1/thing"_s), 1);
    }

    // A redirect is followed by an exchange (to the same or a safer scheme), never by a transfer,
    // and each hop is written once.
    void redirectsAreFollowedByAnExchangeOnly()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", u"/v1/old"_s,
            FakeResponse::raw(302, {}, "text/plain").withHeader("Location", service.baseUrl(u"/v1/new"_s).toEncoded()));
        service.addRoute("GET", u"/v1/new"_s, FakeResponse::json(200, QJsonObject {{u"ok"_s, true}}));
        AccountHttp::Request request;
        request.url = service.baseUrl(u"/v1/old"_s);
        QCOMPARE(runTask(AccountHttp::exchange(request)).status, 200);
        AccountHttp::Transfer x;
        x.url = service.baseUrl(u"/v1/old"_s);
        QCOMPARE(runTask(AccountHttp::transfer(std::move(x))).status, 302);
        QCOMPARE(service.count("GET", u"/v1/old"_s), 2);
        QCOMPARE(service.count("GET", u"/v1/new"_s), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSendOnce)
#include "tst_sendonce.moc"
