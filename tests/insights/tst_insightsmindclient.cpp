/*
 * Runs the counters' fetch against an HTTP service started inside the test and checks both ends:
 * what the caller gets back and what went over the wire. A test first registers a route with a
 * fixed status and body, then drives the coroutine to its end with runTask, and last reads the
 * service's record of requests. The service is rebuilt around a data row as well as a plain test,
 * so the exact request counts start from nothing.
 */
#include <QTest>

#include "account/UrlError.h"
#include "insights/client/InsightsMindClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;

namespace {

// The five values differ from one another, so the comparison with {3, 12, 40, 2, 0} also fails if
// two counters are swapped on the way.
const QByteArray kCounters = R"({"notebooks":3,"sources":12,"chat_this_month":40,"artifacts":2,"team_notebooks":0})";

} // namespace

// The Mind counters' request and what its answer may be.
class TestInsightsMindClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
    }
    void cleanup() { m_service.reset(); }

    void fetchesTheCounters_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plain base") << u"/v1"_qs << kCounters;
        QTest::newRow("trailing slashes") << u"/v1///"_qs << kCounters;
        QTest::newRow("keys it does not know")
            << u"/v1/"_qs
            << QByteArray(R"({"notebooks":3,"sources":12,"chat_this_month":40,"artifacts":2,"team_notebooks":0,)"
                          R"("plan":"team","extra":{"a":1}})");
    }
    void fetchesTheCounters()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, body);
        m_service->addRoute("GET", u"/v1/insights/mind"_qs, FakeResponse::raw(200, body, "application/json"));
        // The suffix is appended as plain text, so the base may end in no slash, one or three; the
        // recorded target below must be /v1/insights/mind in all these cases.
        const CloudInsightsMind mind
            = test::runTask(InsightsMindClient::fetch(m_service->baseUrl().toString() + suffix, u"tok-1"_qs));
        QCOMPARE(mind, (CloudInsightsMind {3, 12, 40, 2, 0}));
        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.constFirst().target, QByteArray("/v1/insights/mind"));
        QCOMPARE(requests.constFirst().header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(requests.constFirst().header("Content-Type").isEmpty());
        QVERIFY(requests.constFirst().body.isEmpty());
    }

    // Only a 200 with the five whole counters is an answer; a refusal's own text is never read.
    void refusesEverythingElse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("badResponse");
        // A 200 whose body lacks a key, spells it otherwise or holds text for a number still
        // throws, but with a code other than badServerResponse. That code belongs to the rows with
        // another status.
        QTest::newRow("no team notebooks") << 200
                                           << QByteArray(R"({"notebooks":3,"sources":1,"chat_this_month":4,)"
                                                         R"("artifacts":2})")
                                           << false;
        QTest::newRow("camel-case chat key") << 200
                                             << QByteArray(R"({"notebooks":3,"sources":1,"chatThisMonth":4,)"
                                                           R"("artifacts":2,"team_notebooks":0})")
                                             << false;
        QTest::newRow("a counter as text") << 200
                                           << QByteArray(R"({"notebooks":"3","sources":1,"chat_this_month":4,)"
                                                         R"("artifacts":2,"team_notebooks":0})")
                                           << false;
        // This body would be accepted with a 200, so the row is refused for its status alone.
        QTest::newRow("201") << 201 << kCounters << true;
        QTest::newRow("204") << 204 << QByteArray() << true;
        QTest::newRow("401 with a message") << 401 << QByteArray(R"({"error":"unauthorized"})") << true;
        QTest::newRow("500") << 500 << QByteArray() << true;
    }
    void refusesEverythingElse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, badResponse);
        m_service->addRoute("GET", u"/v1/insights/mind"_qs, FakeResponse::raw(status, body, "application/json"));
        try {
            test::runTask(InsightsMindClient::fetch(m_service->baseUrl(u"/v1"_qs).toString(), u"tok"_qs));
            // Reached when nothing was thrown; without it a fetch that succeeds would pass over
            // the catch block and its checks unnoticed.
            QFAIL("the fetch succeeded");
        } catch (const std::exception &error) {
            QCOMPARE(UrlError::codeOf(error) == UrlError::Code::badServerResponse, badResponse);
            // The 401 row sends this word in its body, so finding it in what() would mean the
            // answer's text had been copied into the error.
            QVERIFY(!QString::fromUtf8(error.what()).contains(u"unauthorized"_qs));
        }
        // Exactly one request also means that a refusal is not followed by a second try.
        QCOMPARE(m_service->count("GET", u"/v1/insights/mind"_qs), 1);
    }

    void anAddressThatCannotBeFormedFailsBeforeSending()
    {
        // The base here is not taken from the service, and the macro accepts an Error or a type
        // derived from it, not any exception.
        QVERIFY_THROWS_EXCEPTION(Error, test::runTask(InsightsMindClient::fetch(u"not an address"_qs, u"t"_qs)));
        QCOMPARE(m_service->requests().size(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsMindClient)
#include "tst_insightsmindclient.moc"
