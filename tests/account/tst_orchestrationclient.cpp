/*
 * Drives OrchestrationClient::emit against an in-process fake HTTP service and checks both sides
 * of the call: the request that arrived and the optional result that came back. A test adds a
 * route for the path it expects, runs the coroutine to its end with runTask, then reads the
 * recorded request. A readable answer gives an EmitResult, while refused, unreadable and
 * unreachable cases give an empty optional instead of an exception. init starts a new service
 * before a test and cleanup drops it, so routes and recorded requests do not carry over.
 */
#include <QtTest>

#include "account/OrchestrationClient.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::OrchestrationClient;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

class TestOrchestrationClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void pathRule_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("posted");
        // Rows map the path of the configured address to the path posted. No path, "/", "/v1" and
        // "/v1/" all lead to /v1/orchestration/emit. Another prefix is kept without its trailing
        // slash, so "/api/v2/" gives /api/v2/orchestration/emit, and a path that already ends in
        // the endpoint is not extended again.
        QTest::newRow("empty") << ""
                               << "/v1/orchestration/emit";
        QTest::newRow("slash") << "/"
                               << "/v1/orchestration/emit";
        QTest::newRow("v1") << "/v1"
                            << "/v1/orchestration/emit";
        QTest::newRow("v1 slash") << "/v1/"
                                  << "/v1/orchestration/emit";
        QTest::newRow("other") << "/api/v2/"
                               << "/api/v2/orchestration/emit";
        QTest::newRow("already") << "/x/orchestration/emit"
                                 << "/x/orchestration/emit";
    }

    void pathRule()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, posted);
        m_service->addRoute("POST", posted, FakeResponse::json(200, QJsonObject {}));
        // The query sits on the base address, so the client has to change the path alone: with
        // "/v1?k=1", appending text to the whole string would put the endpoint inside the query.
        const QString base = m_service->baseUrl(basePath).toString() + QStringLiteral("?k=1");
        const auto result = runTask(OrchestrationClient::emit(
            base, QStringLiteral("tok"), QStringLiteral("capture.dictation"), std::nullopt, {}, false));
        // An empty JSON object is still a usable answer: the result is present with its fields
        // unset, which differs from the empty optional of a failure.
        QCOMPARE(result, std::optional(OrchestrationClient::EmitResult {}));
        // value(0) yields a default request when nothing reached the expected path, so a wrong
        // path shows up as a failed comparison below and not as an out-of-range access.
        const auto request = m_service->requests("POST", posted).value(0);
        QCOMPARE(request.query.queryItemValue(QStringLiteral("k")), QStringLiteral("1"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
    }

    void bodyAndResult()
    {
        const QString path = QStringLiteral("/v1/orchestration/emit");
        // The answer carries one key the result has no field for; it must not spoil the decoding
        // of the other three.
        m_service->addRoute("POST", path,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("armed"), true}, {QStringLiteral("matched"), 2},
                    {QStringLiteral("run_ids"), QJsonArray {QStringLiteral("r1")}}, {QStringLiteral("extra"), 1}}));
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        const QJsonObject payload {{QStringLiteral("text"), QStringLiteral("hi")}};
        const auto result = runTask(OrchestrationClient::emit(base, QStringLiteral("t"),
            QStringLiteral("capture.dictation"), QStringLiteral("dictation:7"), payload, true));
        QVERIFY(result);
        QCOMPARE(result->armed, std::optional(true));
        QCOMPARE(result->matched, std::optional<qint64>(2));
        QCOMPARE(result->run_ids, std::optional(QStringList {QStringLiteral("r1")}));
        // The whole body is compared, so a key added to the request fails here until it is listed.
        QCOMPARE(m_service->requests().value(0).jsonBody(),
            (QJsonObject {{QStringLiteral("type"), QStringLiteral("capture.dictation")},
                {QStringLiteral("sensitive"), true}, {QStringLiteral("payload"), payload},
                {QStringLiteral("event_id"), QStringLiteral("dictation:7")}}));

        // An empty event id is not sent.
        m_service->clearRequests();
        runTask(OrchestrationClient::emit(base, QStringLiteral("t"), QStringLiteral("x"), QString(), {}, false));
        QVERIFY(!m_service->requests().value(0).jsonBody().contains(QStringLiteral("event_id")));
        QCOMPARE(m_service->requests().value(0).jsonBody().value(QStringLiteral("sensitive")), QJsonValue(false));
    }

    void unusableAnswersGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("204 empty") << 204 << QByteArray();
        QTest::newRow("401") << 401 << QByteArray("{}");
        // A field of the wrong type voids the whole answer, even with status 200; the result is
        // not returned with matched left unset.
        QTest::newRow("mistyped") << 200 << QByteArray(R"({"matched":"two"})");
    }

    void unusableAnswersGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_service->addRoute("POST", QStringLiteral("/v1/orchestration/emit"), FakeResponse::raw(status, body));
        QVERIFY(!runTask(OrchestrationClient::emit(
            m_service->baseUrl().toString(), QStringLiteral("t"), QStringLiteral("x"), std::nullopt, {}, false)));
    }

    void transportFailureIsLogged()
    {
        murmela::test::TempHome home;
        // Port 1 on the loopback address is expected to have no listener, so the connection fails
        // without any outside network.
        QVERIFY(!runTask(OrchestrationClient::emit(QStringLiteral("http://127.0.0.1:1/v1"), QStringLiteral("t"),
            QStringLiteral("x"), std::nullopt, {}, false)));
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("orchestration emit skipped: ")));
        // An address that cannot be used ends the same way as a failed connection: an empty result
        // and no exception.
        QVERIFY(!runTask(OrchestrationClient::emit(
            QStringLiteral("not a url"), QStringLiteral("t"), QStringLiteral("x"), {}, {}, false)));
    }

private:
    std::unique_ptr<FakeService> m_service;
};

MURMELA_TEST_GUILESS_MAIN(TestOrchestrationClient)
#include "tst_orchestrationclient.moc"
