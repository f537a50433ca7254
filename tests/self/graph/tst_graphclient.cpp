/*
 * Drives the static calls of GraphClient against a FakeService and checks both ends: how the call
 * finishes for its caller and which request the service recorded. A test adds its routes first,
 * then hands the call's task to outcomeOf, which runs it to its end and turns success or error
 * into one string to compare. The service is the state the tests share; it is renewed around each
 * of them, so the counts of recorded requests start from zero.
 */
#include <QtTest>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "self/graph/GraphClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// What a call ended with: "ok", the service error's domain, code and text, or the error's domain and code.
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    try {
        // The result value is dropped, only the way the call ended counts. An exception of a type
        // not caught below leaves the function and fails the test.
        runTask(std::move(task));
        return u"ok"_s;
    } catch (const HttpStatusError &e) {
        // Handlers are tried in order, so the one that adds the text has to stand before the
        // general one.
        return u"%1 %2 %3"_s.arg(e.domain()).arg(e.code()).arg(e.message());
    } catch (const Error &e) {
        return u"%1 %2"_s.arg(e.domain()).arg(e.code());
    }
}

// Gives the string outcomeOf makes of such an error. The format must stay that of its second
// handler, or the rows expecting a URL error stop matching.
QString urlErrorText(UrlError::Code code)
{
    const UrlError error(code, {});
    return u"%1 %2"_s.arg(error.domain()).arg(error.code());
}

QStringList keys(const QJsonObject &object)
{
    QStringList names = object.keys();
    names.sort();
    return names;
}

} // namespace

class TestGraphClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row too, so a route added for one row cannot
    // answer the next.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
    }
    void cleanup() { m_service.reset(); }

    // Bodies of the graph: missing lists read empty, optional fields are written only when set,
    // an unknown kind stays as it came.
    void recordsDecodeAndEncode()
    {
        for (const QByteArray &body : {"{}"_ba, R"({"entities":null,"edges":null})"_ba}) {
            const auto snapshot = json::decode<GraphClient::Snapshot>(*json::parseObject(body));
            QVERIFY(snapshot && snapshot->entities.isEmpty() && snapshot->edges.isEmpty());
        }
        const auto entity
            = json::decode<GraphClient::Entity>(*json::parseObject(R"({"id":"e1","kind":"company","name":"Ana"})"));
        QVERIFY(entity);
        QCOMPARE(entity->kind, u"company"_s);
        // Aliases and description were not in the body, so they are left out again instead of
        // being written as null.
        QCOMPARE(keys(json::encode(*entity)), (QStringList {u"id"_s, u"kind"_s, u"name"_s}));
        QCOMPARE(keys(json::encode(GraphClient::CreateEntityRequest {u"goal"_s, u"Run"_s, {}})),
            (QStringList {u"kind"_s, u"name"_s}));
        // The unset middle field disappears, but refine is written even when false.
        const QJsonObject extract = json::encode(GraphClient::ExtractRequest {u"Met Ana"_s, {}, false});
        QCOMPARE(keys(extract), (QStringList {u"refine"_s, u"text"_s}));
        QCOMPARE(extract.value(u"refine"_s), QJsonValue(false));

        const QJsonObject result
            = *json::parseObject(R"({"added_entities":1,"merged_entities":0,"added_edges":2,"graph":{}})");
        QVERIFY(json::decode<GraphClient::ExtractResult>(result));
        for (const QString &key : result.keys()) {
            // A fresh copy each round, so exactly one key is lacking; the key is printed when its
            // absence goes unnoticed.
            QJsonObject lacking = result;
            lacking.remove(key);
            QVERIFY2(!json::decode<GraphClient::ExtractResult>(lacking), qPrintable(key));
        }
    }

    void failedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("error text") << 404 << R"({"error":"not found"})"_ba << u"GraphClient 404 not found"_s;
        QTest::newRow("message text") << 500 << R"({"message":"failed"})"_ba << u"GraphClient 500 failed"_s;
        QTest::newRow("error wins") << 409 << R"({"message":"m","error":"e"})"_ba << u"GraphClient 409 e"_s;
        // One value that is no string spoils the whole body: the text under "error" goes unused
        // and the status 400 does not show in the outcome.
        QTest::newRow("a non-string value")
            << 400 << R"({"error":"x","retry":3})"_ba << urlErrorText(UrlError::Code::badServerResponse);
        QTest::newRow("empty body") << 401 << QByteArray() << urlErrorText(UrlError::Code::badServerResponse);
        QTest::newRow("neither key") << 502 << R"({"detail":"x"})"_ba
                                     << urlErrorText(UrlError::Code::badServerResponse);
        // The status is a success, but the id is a number where text is expected, so the error
        // comes from decoding.
        QTest::newRow("success, undecodable") << 200 << R"({"entities":[{"id":1}]})"_ba << u"json 0"_s;
    }
    void failedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // The route has no trailing slash while the base passed below has one; the row passes only
        // if both are joined with a single slash.
        m_service->addRoute("GET", u"/self/graph"_s, FakeResponse::raw(status, body, "application/json"));
        QCOMPARE(outcomeOf(GraphClient::fetchGraph(base() + u"/"_s, u"tok"_s)), outcome);
    }

    // The headers and the joined address of each call; a delete passes whatever its body.
    void requestsCarryTheirHeaders()
    {
        m_service->addRoute("GET", u"/self/graph"_s, FakeResponse::raw(200, "{}", "application/json"));
        m_service->addRoute("POST", u"/self/graph/entities"_s,
            FakeResponse::raw(200, R"({"id":"e1","kind":"person","name":"Ana"})", "application/json"));
        m_service->addRoute("DELETE", u"/self/graph/entities/*"_s, FakeResponse::raw(204, "whatever"));
        QCOMPARE(outcomeOf(GraphClient::fetchGraph(base() + u"//"_s, u"tok"_s)), u"ok"_s);
        QCOMPARE(outcomeOf(GraphClient::createEntity(base(), u"tok"_s, {u"person"_s, u"Ana"_s, {}})), u"ok"_s);
        QCOMPARE(outcomeOf(GraphClient::deleteEntity(base(), u"tok"_s, u"e1"_s)), u"ok"_s);

        const QList<RecordedRequest> sent = m_service->requests();
        // Checked before the elements are read: a failed comparison returns here, so at() is not
        // reached with a missing index.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).target, "/self/graph"_ba);
        QVERIFY(sent.at(0).header("Content-Type").isEmpty());
        QCOMPARE(sent.at(1).header("Content-Type"), "application/json"_ba);
        // The third field of the request was left unset and adds no key to the body.
        QCOMPARE(sent.at(1).jsonBody(), (QJsonObject {{u"kind"_s, u"person"_s}, {u"name"_s, u"Ana"_s}}));
        for (const RecordedRequest &request : sent)
            QCOMPARE(request.header("Authorization"), "Bearer tok"_ba);
    }

    // An id is one path segment: it cannot reach another resource.
    void deleteEncodesTheId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target"); // empty: refused, nothing sent
        QTest::newRow("plain") << u"e-1"_s << "/self/graph/entities/e-1"_ba;
        // The slashes become %2F, so the dots stay inside one segment and do not climb to the
        // edges.
        QTest::newRow("slash") << u"../edges/x"_s << "/self/graph/entities/..%2Fedges%2Fx"_ba;
        QTest::newRow("query") << u"e?all=1"_s << "/self/graph/entities/e%3Fall%3D1"_ba;
        // Dots need no escaping in a URL, and a segment of just two means the parent, so encoding
        // cannot help: the id is refused.
        QTest::newRow("dots") << u".."_s << QByteArray();
    }
    void deleteEncodesTheId()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        // The route is added even for the refused id, so an empty request list shows that the
        // client itself held the call back.
        m_service->addRoute("DELETE", u"/self/graph/entities/*"_s, FakeResponse::raw(204, {}));
        const QString outcome = outcomeOf(GraphClient::deleteEntity(base(), u"tok"_s, id));
        if (target.isEmpty()) {
            QCOMPARE(outcome, urlErrorText(UrlError::Code::badURL));
            QVERIFY(m_service->requests().isEmpty());
            return;
        }
        QCOMPARE(outcome, u"ok"_s);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().constFirst().target, target);
    }

private:
    // Usable only between init and cleanup, while the service exists.
    QString base() const { return m_service->baseUrl().toString(); }

    std::unique_ptr<FakeService> m_service;
};

MURMELA_TEST_GUILESS_MAIN(TestGraphClient)
#include "tst_graphclient.moc"
