/*
 * Runs ComposeClient's coroutines against a FakeService started for each test, and checks both the
 * results and the requests that went over the wire. A test queues answers with addRoute, calls the
 * client through runTask when it expects a value or failureOf when it expects an error, then reads
 * the recorded requests back. Several answers queued on one method and path are served in the
 * order they were added, so the order of the calls has to match. Failures are told apart by domain
 * and code: "ComposeClient" with the HTTP status for a refusal, "json" for an unreadable answer,
 * and UrlError's badURL for an address that cannot be built.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "account/UrlError.h"
#include "compose/client/ComposeClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/ThrownError.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using murmela::test::failureOf;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

const QString kCompose = QStringLiteral("/v1/self/compose");
const QString kHistory = QStringLiteral("/v1/self/compose/history");

// The index also names the chunk, so citation(2) carries "c2"; the source and the excerpt are the
// same in every citation.
QJsonObject citation(int index)
{
    return {{QStringLiteral("index"), index}, {QStringLiteral("chunk_id"), QStringLiteral("c%1").arg(index)},
        {QStringLiteral("source_id"), QStringLiteral("s1")}, {QStringLiteral("source_title"), QStringLiteral("Plan")},
        {QStringLiteral("excerpt"), QStringLiteral("the budget")}};
}

QJsonObject entry(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("intent"), QStringLiteral("reply")},
        {QStringLiteral("profile"), QStringLiteral("email")}, {QStringLiteral("draft"), QStringLiteral("Thanks!")},
        {QStringLiteral("created_at"), QStringLiteral("2026-12-01T10:00:00Z")}};
}

// A request that names only its intent.
ComposeClient::Request intentOnly(const QString &intent)
{
    ComposeClient::Request request;
    request.intent = intent;
    return request;
}

} // namespace

class TestComposeClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so queued answers and recorded requests do
    // not carry over. When the service does not start, QVERIFY fails here and Qt Test skips the
    // test body.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
    }

    void cleanup() { m_service.reset(); }

    // A failed status is a refusal with that status, whatever the body: the service's own text
    // goes with it when it has one, and a body of any other shape (a page, an object without the
    // keys) is no unreadable answer.
    void checkReadsTheServiceText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 error") << 401 << QByteArray(R"({"error":"unauthorized"})") << u"unauthorized"_s;
        // With both keys present "error" wins, although "message" comes first in the body.
        QTest::newRow("error over message") << 400 << QByteArray(R"({"message":"m","error":"e"})") << u"e"_s;
        QTest::newRow("message") << 429 << QByteArray(R"({"message":"slow down"})") << u"slow down"_s;
        // QCOMPARE takes a null and an empty QString as equal, so QString() here stands for an
        // empty text and in the rows below for a missing one.
        QTest::newRow("empty text counts") << 500 << QByteArray(R"({"error":""})") << QString();
        // A value that is not text beside the message does not spoil reading it.
        QTest::newRow("a number beside") << 500 << QByteArray(R"({"message":"m","retry":3})") << u"m"_s;
        QTest::newRow("html page") << 404 << QByteArray("<html>Not found</html>") << QString();
        QTest::newRow("empty object") << 500 << QByteArray("{}") << QString();
        QTest::newRow("neither key") << 404 << QByteArray(R"({"detail":"x"})") << QString();
        QTest::newRow("array") << 500 << QByteArray(R"(["error"])") << QString();
    }
    void checkReadsTheServiceText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Even the HTML row goes out as application/json, so the content type gives the client no
        // hint that the body is a page.
        m_service->addRoute("POST", kCompose, FakeResponse::raw(status, body, "application/json"));
        const auto failure = failureOf(ComposeClient::generate(m_base, u"tok"_s, intentOnly(u"reply"_s)));
        // Stops the row here when the call succeeded, since the lines below dereference the
        // failure.
        QVERIFY(failure);
        QCOMPARE(failure->domain, u"ComposeClient"_s);
        QCOMPARE(failure->code, status);
        QCOMPARE(failure->message, message);
    }

    void aRequestWithOnlyAnIntentSendsOneKey()
    {
        m_service->addRoute("POST", kCompose,
            FakeResponse::json(
                200, QJsonObject {{u"draft"_s, u"Hi"_s}, {u"intent"_s, u"compose"_s}, {u"profile"_s, u"work"_s}}));
        // The base ends in two extra slashes, yet the request must arrive at exactly kCompose,
        // where it is looked up below.
        const ComposeClient::Response response
            = runTask(ComposeClient::generate(m_base + u"//"_s, u"tok"_s, intentOnly(u"compose"_s)));
        QCOMPARE(response.draft, u"Hi"_s);
        // Optional keys missing from the answer stay unset instead of turning into false or empty
        // values.
        QVERIFY(
            !response.citations && !response.disclaimer && !response.life_context_used && !response.graph_context_used);
        const auto sent = m_service->requests("POST", kCompose);
        QCOMPARE(sent.size(), 1);
        // The whole object is compared, so an unset field sent as null or as an empty string would
        // fail here.
        QCOMPARE(sent.at(0).jsonBody(), (QJsonObject {{u"intent"_s, u"compose"_s}}));
        QCOMPARE(sent.at(0).header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
    }

    void aResponseWithCitationsAndOneBadCitation()
    {
        QJsonObject reply {{u"draft"_s, u"Hi"_s}, {u"intent"_s, u"reply"_s}, {u"profile"_s, u"email"_s},
            {u"life_context_used"_s, true}, {u"disclaimer"_s, u"Check the figures."_s},
            {u"citations"_s, QJsonArray {citation(1), citation(2)}}};
        m_service->addRoute("POST", kCompose, FakeResponse::json(200, reply));
        // The second answer differs from the first only in its citations: the last one has lost
        // its "excerpt", which a citation must have.
        QJsonObject broken = citation(3);
        broken.remove(u"excerpt"_s);
        reply.insert(u"citations"_s, QJsonArray {citation(1), broken});
        m_service->addRoute("POST", kCompose, FakeResponse::json(200, reply));

        const ComposeClient::Response response
            = runTask(ComposeClient::generate(m_base, u"tok"_s, intentOnly(u"reply"_s)));
        // value_or turns missing citations into a count of 0, which fails the comparison instead
        // of reading an empty optional.
        QCOMPARE(response.citations.value_or(QList<MindClient::Citation>()).size(), 2);
        QCOMPARE(response.life_context_used, std::optional<bool>(true));
        const auto failure = failureOf(ComposeClient::generate(m_base, u"tok"_s, intentOnly(u"reply"_s)));
        QVERIFY(failure);
        // One unreadable citation fails the whole answer; it is not dropped from the list with the
        // good one kept.
        QCOMPARE(failure->domain, u"json"_s);
    }

    void historyListsAndDeletes()
    {
        // Served in turn: two entries, none, and an answer without "items".
        m_service->addRoute("GET", kHistory,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {entry(u"h1"_s), entry(u"h2"_s)}}}));
        m_service->addRoute("GET", kHistory, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        m_service->addRoute("GET", kHistory, FakeResponse::json(200, QJsonObject {}));
        const auto items = runTask(ComposeClient::fetchHistory(m_base, u"tok"_s, 30));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1).id, u"h2"_s);
        // Looks at the first recorded request: the 30 passed to fetchHistory travels as limit=30.
        QCOMPARE(m_service->requests("GET", kHistory).value(0).query.queryItemValue(u"limit"_s), u"30"_s);

        // An empty "items" is a valid history, while the next call shows that a missing one is an
        // error.
        QVERIFY(runTask(ComposeClient::fetchHistory(m_base, u"tok"_s, 30)).isEmpty());
        QCOMPARE(failureOf(ComposeClient::fetchHistory(m_base, u"tok"_s, 30))->domain, u"json"_s);

        // A 204 passes without its body being read.
        m_service->addRoute("DELETE", kHistory + u"/*"_s, FakeResponse::raw(204, {}));
        runTask(ComposeClient::deleteHistoryEntry(m_base, u"tok"_s, u"h1"_s));
        // The route is a wildcard, but requests are recorded under the path they came with, so
        // this finds the one for "h1".
        QCOMPARE(m_service->requests("DELETE", kHistory + u"/h1"_s).size(), 1);
    }

    // An id the service sent stays one segment under the history: it cannot reach another path.
    void anIdIsOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        // The three slashes become %2F while the dots stay as they are: with no bare slash between
        // them, ".." is not a segment of its own.
        QTest::newRow("slashes") << u"a/../../x"_s << QByteArray("/v1/self/compose/history/a%2F..%2F..%2Fx");
        // Left bare, the question mark would end the path and turn "x=1" into a query.
        QTest::newRow("query") << u"h?x=1"_s << QByteArray("/v1/self/compose/history/h%3Fx%3D1");
    }
    void anIdIsOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        m_service->addRoute("DELETE", kHistory + u"/*"_s, FakeResponse::raw(204, {}));
        runTask(ComposeClient::deleteHistoryEntry(m_base, u"tok"_s, id));
        // Asks for every request on any path, so a deletion that went astray would be seen too.
        // The target is compared still encoded, since decoding would hide the difference between
        // %2F and a slash.
        const auto sent = m_service->requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).target, target);
    }

    void anIdThatIsNoSegmentOrABadBaseSendsNothing()
    {
        // Percent-encoding cannot help with these ids: an empty one would leave the history's own
        // path, and dots are not encoded, so "." and ".." would still be path steps. They are
        // refused before a request is made.
        for (const QString &id : {QString(), u"."_s, u".."_s})
            QCOMPARE(
                failureOf(ComposeClient::deleteHistoryEntry(m_base, u"tok"_s, id))->code, int(UrlError::Code::badURL));
        QCOMPARE(failureOf(ComposeClient::generate(u"not an address"_s, u"tok"_s, intentOnly(u"reply"_s)))->code,
            int(UrlError::Code::badURL));
        // Covers all four calls above: each failed without reaching the service.
        QVERIFY(m_service->requests().isEmpty());
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestComposeClient)
#include "tst_composeclient.moc"
