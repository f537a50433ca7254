/*
 * Checks the memory search client from building the address to dropping stale answers. The
 * data-driven tests call the address and decoding functions directly and send nothing; the tests
 * of a failed status and of a superseded answer go through a FakeService, which init starts anew
 * and cleanup destroys. answerFor supplies a body that decodes and that names the query it
 * answers, so an answer can be matched to its request. The network tests register their route or
 * handler before the search starts.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "self/memory/MemoryClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The query goes into the JSON unescaped, so it must hold no quote or backslash; the callers use
// x, ab and abc.
QByteArray answerFor(const QString &query)
{
    return (uR"({"query":"%1","items":[{"source":"note","id":"n1","title":"T","snippet":"s","score":0.9}],
"counts":{"notes":1,"mind":0,"email":0,"graph":0},"limit":20})"_s)
        .arg(query)
        .toUtf8();
}

} // namespace

class TestMemoryClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        // When this fails, Qt Test skips the test function, so no test runs against a service that
        // is not listening.
        QVERIFY(m_service->start());
    }
    void cleanup() { m_service.reset(); }

    void searchAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("address");
        // The query "a&b c" must become a%26b%20c: a bare & would end q and begin another
        // parameter.
        QTest::newRow("no sources") << u"https://api.example/v1"_s << QStringList()
                                    << u"https://api.example/v1/memory/search?q=a%26b%20c&limit=20"_s;
        // The comma between the sources is encoded too, as %2C, and the slash that ends the base
        // must not double the one before memory.
        QTest::newRow("given order, after q and limit")
            << u"https://api.example/v1/"_s << QStringList {u"mind"_s, u"note"_s}
            << u"https://api.example/v1/memory/search?q=a%26b%20c&limit=20&sources=mind%2Cnote"_s;
        // Slashes around the base are stripped on both sides, while the // after https: stays.
        QTest::newRow("base slashes") << u"//https://api.example/v1//"_s << QStringList()
                                      << u"https://api.example/v1/memory/search?q=a%26b%20c&limit=20"_s;
    }
    void searchAddress()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, sources);
        QFETCH(QString, address);
        // FullyEncoded matters here: the default form of QUrl::toString would show %20 as a space.
        QCOMPARE(MemoryClient::searchAddress(base, u"a&b c"_s, 20, sources).toString(QUrl::FullyEncoded), address);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("full") << answerFor(u"x"_s) << true;
        // Neither a source of an unknown name nor the extra count "episodes" may cost the user the
        // whole answer.
        QTest::newRow("unknown source")
            << R"({"query":"x","items":[{"source":"later","id":"1","title":"","snippet":"","score":1}],"counts":{"notes":0,"mind":0,"email":0,"graph":0,"episodes":2},"limit":20})"_ba
            << true;
        // One hit without its score fails the whole response; the hit is not just skipped.
        QTest::newRow("a hit without score")
            << R"({"query":"x","items":[{"source":"note","id":"1","title":"","snippet":""}],"counts":{"notes":0,"mind":0,"email":0,"graph":0},"limit":20})"_ba
            << false;
        QTest::newRow("counts without graph")
            << R"({"query":"x","items":[],"counts":{"notes":0,"mind":0,"email":0},"limit":20})"_ba << false;
        QTest::newRow("empty object") << "{}"_ba << false;
    }
    void decoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        // Each body must be a well-formed JSON object, since the parse result is dereferenced
        // directly. The rows with false parse but lack a member.
        QCOMPARE(json::decode<MemoryClient::Response>(*json::parseObject(body)).has_value(), decodes);
    }

    void hitPaths()
    {
        MemoryClient::Hit hit {u"note"_s, u"7"_s, {}, {}, 1, u"/notes/7"_s, QString(), std::nullopt};
        QCOMPARE(hit.openPath(), std::optional<QString>(u"/notes/7"_s));
        hit.open_url = u"/n/7"_s;
        QCOMPARE(hit.openPath(), std::optional<QString>(u"/n/7"_s));
        hit.open_url.reset();
        // With open_url reset, an empty url_hint counts as no path: the result is nullopt, not an
        // empty string.
        hit.url_hint = QString();
        QCOMPARE(hit.openPath(), std::nullopt);
        MemoryClient::Hit other = hit;
        // Both hits have the id 7, so the source has to be part of the stable id to keep them
        // apart.
        other.source = u"mind"_s;
        QVERIFY(hit.stableID() != other.stableID());
    }

    // A failed status says nothing of its body.
    void failedStatusIsABadServerResponse()
    {
        // The body would decode, so only the status 500 can cause the error; a client that ignored
        // the status would return and reach QFAIL.
        m_service->addRoute("GET", u"/memory/search"_s, FakeResponse::raw(500, answerFor(u"x"_s), "application/json"));
        try {
            runTask(MemoryClient::search(base(), u"tok"_s, u"x"_s, 20));
            QFAIL("no error");
        } catch (const UrlError &error) {
            QCOMPARE(error.code(), int(UrlError::Code::badServerResponse));
        }
        QCOMPARE(m_service->requests().constFirst().header("Authorization"), "Bearer tok"_ba);
    }

    // The answer for "ab" arriving after the one for "abc" is dropped: only the latest applies.
    void aSupersededAnswerIsDropped()
    {
        m_service->setHandler("GET", u"/memory/search"_s, [](const RecordedRequest &request) {
            return FakeResponse::raw(200, answerFor(request.query.queryItemValue(u"q"_s)), "application/json");
        });
        // Holding starts before the searches do, otherwise an answer could arrive before the test
        // sets the order.
        m_service->holdResponses();
        MemoryClient::LatestQuery latest;
        QStringList applied;
        // The query is taken by value, so the copy lives in the coroutine's frame across the
        // suspension.
        auto searchFor = [&](QString query) -> QCoro::Task<void> {
            // A QCoro task runs at once up to its first suspension, so the numbers follow the
            // order of the calls: "ab" gets its number before "abc".
            const quint64 number = latest.begin();
            auto searching = MemoryClient::search(base(), u"tok"_s, query, 20);
            const MemoryClient::Response response = co_await searching;
            // Asked after the await, because a newer search may have begun in the meantime.
            if (latest.isLatest(number))
                applied.append(response.query);
        };
        auto first = searchFor(u"ab"_s);
        auto second = searchFor(u"abc"_s);
        // Both requests must have reached the service first; releasing earlier could miss the one
        // for "abc".
        QTRY_COMPARE(m_service->heldCount(), 2);
        m_service->releaseHeldWhere([](const RecordedRequest &r) { return r.query.queryItemValue(u"q"_s) == u"abc"; });
        runTask(std::move(second));
        m_service->releaseHeld();
        runTask(std::move(first));
        QCOMPARE(applied, QStringList {u"abc"_s});
    }

private:
    QString base() const { return m_service->baseUrl().toString() + u"/"_s; }

    // Replaced for each test function and data row, so routes, held answers and recorded requests
    // do not carry over.
    std::unique_ptr<FakeService> m_service;
};

MURMELA_TEST_GUILESS_MAIN(TestMemoryClient)
#include "tst_memoryclient.moc"
