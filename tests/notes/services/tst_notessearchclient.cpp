/*
 * Sends searches through NotesSearchClient::searchIDs() to a local FakeService and checks the
 * outgoing query as well as the set of note ids or the error it returns. Failures come back inside
 * the result, not as exceptions, so the tests look at ok() first and then at ids or error. Queries
 * that are too short succeed with an empty set and cause no request.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesSearchClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AppLanguageStore;
namespace NotesEmptyGuard = murmela::NotesEmptyGuard;
using murmela::NotesSearchClient;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;
using Kind = NotesSearchClient::SearchError::Kind;

namespace {

const QString kToken = QStringLiteral("tok-search");
const QString kPath = QStringLiteral("/v1/sync/notes/search");

// Builds one search hit. Without a noteID the "note" object is left out entirely, which makes the
// client fall back to the hit's own id.
QJsonObject hit(const QString &id, const std::optional<QString> &noteID)
{
    QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("snippet"), QStringLiteral("…")}};
    if (noteID)
        object.insert(QStringLiteral("note"), QJsonObject {{QStringLiteral("id"), *noteID}});
    return object;
}

} // namespace

class TestNotesSearchClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // There is no cleanup(): the assignment destroys the service of the previous row, so
        // routes and recorded requests start empty each time.
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // A trailing "/" of the base is dropped before the path.
        m_base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
    }

    // Three hits give two ids. The first and third name the same note, which the set merges, and
    // their own ids "h1" and "h3" must not show up; the second has no note, so its own id "note-b"
    // counts.
    void answersTheHitsNoteIDs()
    {
        m_service->addRoute("GET", kPath,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                                 QJsonArray {hit(QStringLiteral("h1"), QStringLiteral("note-a")),
                                     hit(QStringLiteral("note-b"), std::nullopt),
                                     hit(QStringLiteral("h3"), QStringLiteral("note-a"))}},
                    {QStringLiteral("total"), 3}}));
        const auto result
            = runTask(NotesSearchClient::searchIDs(QStringLiteral("  milk & honey+\n"), m_base, kToken, 50));
        QVERIFY(result.ok());
        QCOMPARE(*result.ids, (QSet<QString> {QStringLiteral("note-a"), QStringLiteral("note-b")}));
        const auto requests = m_service->requests("GET", kPath);
        QCOMPARE(requests.size(), 1);
        // The blanks and the line break around the query are gone, while the inner spaces, "&" and
        // the final "+" survive the round trip.
        QCOMPARE(
            requests[0].query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("milk & honey+"));
        QCOMPARE(requests[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(requests[0].header("Authorization"), "Bearer " + kToken.toUtf8());
    }

    // The raw query as it left the client: "+" escaped so that no server reads it as a space.
    void encodesTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("rawQuery");
        // A literal "+" is legal in a URL query, and QUrlQuery does not escape it by itself, so
        // the client has to produce %2B on its own.
        QTest::newRow("plus") << QStringLiteral("c++") << QStringLiteral("q=c%2B%2B&limit=50");
        QTest::newRow("ampersand and equals")
            << QStringLiteral("salt & pepper=1") << QStringLiteral("q=salt%20%26%20pepper%3D1&limit=50");
        // The outer blanks are trimmed before encoding and the inner one becomes %20. Each
        // Cyrillic letter takes two UTF-8 bytes, so the first one becomes %D1%81.
        QTest::newRow("Cyrillic and spaces")
            << QStringLiteral(" список покупок ")
            << QStringLiteral("q=%D1%81%D0%BF%D0%B8%D1%81%D0%BE%D0%BA%20%D0%BF%D0%BE%D0%BA%D1%83%D0%BF%D0%BE%D0%BA"
                              "&limit=50");
        // Two user-perceived characters are the shortest query that is sent; a single emoji is
        // refused in shortQueryAsksNothing().
        QTest::newRow("two emoji") << QStringLiteral("👍👍") << QStringLiteral("q=%F0%9F%91%8D%F0%9F%91%8D&limit=50");
    }

    void encodesTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, rawQuery);
        m_service->addRoute(
            "GET", kPath, FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {}}}));
        const auto result = runTask(NotesSearchClient::searchIDs(query, m_base, kToken, 50));
        QVERIFY(result.ok());
        const auto requests = m_service->requests("GET", kPath);
        QCOMPARE(requests.size(), 1);
        // Compares the whole encoded string, so it also fixes the order, q before limit, and rules
        // out further parameters.
        QCOMPARE(requests[0].query.query(QUrl::FullyEncoded), rawQuery);
        QCOMPARE(
            requests[0].query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), NotesEmptyGuard::trimmed(query));
    }

    // "total" is not used: missing or null is a good answer.
    void answerWithoutTotal_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("missing") << QByteArray(R"({"items":[{"id":"n1"}]})");
        // A "note" that is null is treated like a missing one: the hit's own id is used.
        QTest::newRow("null") << QByteArray(R"({"items":[{"id":"n1","note":null}],"total":null})");
    }

    void answerWithoutTotal()
    {
        QFETCH(QByteArray, body);
        m_service->addRoute("GET", kPath, FakeResponse::raw(200, body, "application/json"));
        const auto result = runTask(NotesSearchClient::searchIDs(QStringLiteral("milk"), m_base, kToken, 50));
        QVERIFY(result.ok());
        QCOMPARE(*result.ids, QSet<QString> {QStringLiteral("n1")});
    }

    void shortQueryAsksNothing_data()
    {
        QTest::addColumn<QString>("query");
        // Plain literals work for a QString column because Qt Test converts const char * to
        // QString there.
        QTest::newRow("empty") << "";
        QTest::newRow("one letter in blanks") << " x \n";
        // One user-perceived character, two or more UTF-16 units.
        QTest::newRow("one emoji") << QStringLiteral("👍");
        // "e" followed by U+0301 has a length of 2 as a QString but counts as one character, so a
        // check on size() would let it through.
        QTest::newRow("letter and combining mark") << QStringLiteral("e\u0301");
    }

    void shortQueryAsksNothing()
    {
        QFETCH(QString, query);
        const auto result = runTask(NotesSearchClient::searchIDs(query, m_base, kToken, 50));
        // A short query is not an error: the result is ok and its set is present but empty. No
        // route is registered, and the total request count shows that the service was not asked.
        QVERIFY(result.ok());
        QVERIFY(result.ids->isEmpty());
        QCOMPARE(m_service->requests().size(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");

        // The kind follows the status first: outside the accepted range it is server, whatever the
        // body holds. A 200 with a body that cannot be used counts as transport.
        QTest::newRow("server status") << 503 << QByteArray("{}") << int(Kind::server);
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(Kind::transport);
        QTest::newRow("no items") << 200 << QByteArray(R"({"total":1})") << int(Kind::transport);
        // One hit without an id fails the whole answer; it is not dropped from the list.
        QTest::newRow("hit without id") << 200 << QByteArray(R"({"items":[{"snippet":"x"}],"total":1})")
                                        << int(Kind::transport);
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        m_service->addRoute("GET", kPath, FakeResponse::raw(status, body, "application/json"));
        const auto result = runTask(NotesSearchClient::searchIDs(QStringLiteral("milk"), m_base, kToken, 50));
        QVERIFY(!result.ok());
        QCOMPARE(int(result.error->kind), kind);
        const QString text = result.error->localizedDescription();
        QVERIFY(!text.isEmpty());
        // Only a server error carries a status, which is filled into the localized text. For the
        // transport rows the description is the error's own message unchanged.
        if (Kind(kind) == Kind::server) {
            QCOMPARE(result.error->status, status);
            QCOMPARE(text,
                AppLanguageStore::fillPlaceholders(
                    AppLanguageStore::shared().t(u"notes.searchServerError"), {QString::number(status)}));
        } else {
            QCOMPARE(text, result.error->message);
        }
    }

    // Covers two ways of not reaching a service. An address without a scheme gives invalidURL and
    // a general localized text; a valid address with nobody listening gives transport.
    void unusableAddressAndNoService()
    {
        const auto invalid
            = runTask(NotesSearchClient::searchIDs(QStringLiteral("milk"), QStringLiteral("nope"), kToken, 5));
        QVERIFY(!invalid.ok());
        QCOMPARE(invalid.error->kind, Kind::invalidURL);
        QCOMPARE(invalid.error->localizedDescription(), AppLanguageStore::shared().t(u"notes.searchError"));

        const QString closed = m_base;
        // Stopping the service frees its port, so the address saved above is still well formed but
        // the connection fails.
        m_service.reset();
        const auto refused = runTask(NotesSearchClient::searchIDs(QStringLiteral("milk"), closed, kToken, 5));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error->kind, Kind::transport);
        QVERIFY(!refused.error->message.isEmpty());
    }

private:
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

// The test class is defined in this .cpp file, so the moc output for its Q_OBJECT has to be
// included here, after the class.
MURMELA_TEST_GUILESS_MAIN(TestNotesSearchClient)
#include "tst_notessearchclient.moc"
