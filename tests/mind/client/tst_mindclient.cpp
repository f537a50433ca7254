/*
 * Checks the plain request-and-reply calls of MindClient against a local fake service: what goes
 * out on the wire, how replies are decoded and how failures are reported. Each test starts its own
 * service, adds a route with a canned reply, runs one or more calls through runTask() and then
 * inspects the recorded requests. Failures fall into separate domains, `MindClient` for a status,
 * `json` for a body that does not decode and `URLError` for transport, and thrownBy() returns them
 * as values so that they can be compared.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// A reply body for one notebook. The count of 3 is there so that a test can see an optional number
// arrive.
QJsonObject notebookJson(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05Z")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-01-02T03:04:05Z")}, {QStringLiteral("source_count"), 3}};
}

// The error a call threw, or a default error when it threw nothing.
template <typename T> Error thrownBy(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &e) {
        // Returned by value as the base type; domain, code and message are what the tests compare.
        return e;
    }
    // The domain `none` matches no expected value, so a call that wrongly succeeds fails the
    // comparison in the test.
    return Error(QStringLiteral("none"), -1, QString());
}

} // namespace

class TestMindClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listNotebooksSendsTheStandardRequest()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                                 QJsonArray {notebookJson(QStringLiteral("n1"), QStringLiteral("Work")),
                                     notebookJson(QStringLiteral("n2"), QStringLiteral("Home"))}},
                    {QStringLiteral("limits"), QJsonObject()}}));
        // Slashes at the join are trimmed however many there are.
        const QString base = service.baseUrl(QStringLiteral("/v1")).toString() + QStringLiteral("//");
        // The search text contains `&`, `=`, `+` and `#`, which would split or cut the query if
        // sent unescaped. The sort order is empty and the folder absent, to show that both are
        // left out.
        const auto list = runTask(MindClient::listNotebooks(base, QStringLiteral("tok"), QStringLiteral("all"),
            QStringLiteral("a b&c=d+e#f"), QString(), std::nullopt));
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items.at(1).id, QStringLiteral("n2"));
        QCOMPARE(list.items.at(1).title, QStringLiteral("Home"));
        // The count is optional in the decoded notebook, hence the comparison with an optional.
        QCOMPARE(list.items.at(0).source_count, std::optional<qint64>(3));

        const auto requests = service.requests("GET", QStringLiteral("/v1/mind/notebooks"));
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &request = requests.first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // A GET request has no body and therefore announces no content type.
        QVERIFY(request.header("Content-Type").isEmpty());
        QCOMPARE(request.query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("all"));
        // Full decoding is asked for because the default form may leave some characters escaped,
        // and the result must equal the text that was passed in.
        QCOMPARE(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a b&c=d+e#f"));
        // Empty and absent items are not sent.
        QVERIFY(!request.query.hasQueryItem(QStringLiteral("sort")));
        QVERIFY(!request.query.hasQueryItem(QStringLiteral("folder_id")));
    }

    void listWithoutItemsIsEmptyAndWithoutQueryHasNone()
    {
        FakeService service;
        QVERIFY(service.start());
        // A null list counts as an empty one and is not a decoding error.
        service.addRoute("GET", QStringLiteral("/mind/notebooks"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonValue::Null}}));
        const auto list = runTask(MindClient::listNotebooks(service.baseUrl().toString(), QString()));
        QVERIFY(list.items.isEmpty());
        const RecordedRequest request = service.requests().first();
        // With no filter given, no query is sent at all.
        QVERIFY(request.query.isEmpty());
        // An empty token still sends the header.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer"));
    }

    void statusErrorsMapToTheServiceError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("error text") << 404 << QByteArray(R"({"error":"notebook gone"})")
                                    << QStringLiteral("notebook gone");
        // The error text is used only when every value in the body is text. The number 3 under
        // `retry` spoils that, so the message falls back to the status.
        QTest::newRow("not all text") << 500 << QByteArray(R"({"error":"x","retry":3})") << QStringLiteral("HTTP 500");
        // An empty error text is still taken as given; the message stays empty and is not replaced
        // by `HTTP 403`.
        QTest::newRow("empty error text") << 403 << QByteArray(R"({"error":""})") << QString();
        QTest::newRow("empty body") << 503 << QByteArray() << QStringLiteral("HTTP 503");
        // Only the `error` key is consulted; text under `message` does not replace the status
        // line.
        QTest::newRow("message only") << 401 << QByteArray(R"({"message":"expired"})") << QStringLiteral("HTTP 401");
        // A redirect is an error like any other status outside success, not something to follow.
        QTest::newRow("redirect") << 302 << QByteArray() << QStringLiteral("HTTP 302");
    }

    void statusErrorsMapToTheServiceError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        FakeService service;
        QVERIFY(service.start());
        FakeResponse response = FakeResponse::raw(status, body, "application/json");
        // Integer division picks the whole redirect class: 302 / 100 is 3. The target lies on the
        // same service, so a client that followed it would leave a recorded request behind.
        if (status / 100 == 3)
            response.withHeader("Location", service.baseUrl(QStringLiteral("/elsewhere")).toEncoded());
        service.addRoute("GET", QStringLiteral("/mind/notebooks"), response);
        const Error error = thrownBy(MindClient::listNotebooks(service.baseUrl().toString(), QStringLiteral("t")));
        QCOMPARE(error.domain(), QStringLiteral("MindClient"));
        QCOMPARE(error.code(), status);
        QCOMPARE(error.message(), message);
        // Only the redirect row can break this; the others name no such address.
        QCOMPARE(service.count("GET", QStringLiteral("/elsewhere")), 0);
    }

    void undecodableRepliesAndTransportFailuresKeepTheirOwnDomain()
    {
        FakeService service;
        QVERIFY(service.start());
        // The id is a number where text is expected. The status is 200, so the failure comes from
        // decoding and carries the domain `json`, not `MindClient`.
        service.addRoute("GET", QStringLiteral("/mind/notebooks"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("items"), QJsonArray {QJsonObject {{QStringLiteral("id"), 5}}}}}));
        QCOMPARE(thrownBy(MindClient::listNotebooks(service.baseUrl().toString(), QStringLiteral("t"))).domain(),
            QStringLiteral("json"));

        // Listening without naming a port makes the system pick a free one. After closing, nothing
        // answers there, which gives a refused connection without relying on a fixed number.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port must be read before close(), as a server that no longer listens reports 0.
        const QString deadBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QCOMPARE(
            thrownBy(MindClient::listNotebooks(deadBase, QStringLiteral("t"))).domain(), QStringLiteral("URLError"));
        // Text that is no usable address ends in the same domain as a refused connection, so
        // callers can handle both alike.
        QCOMPARE(thrownBy(MindClient::listNotebooks(QStringLiteral("not a url"), QStringLiteral("t"))).domain(),
            QStringLiteral("URLError"));
    }

    void createHighlightEncodesThePathAndLeavesOutAbsentFields()
    {
        FakeService service;
        QVERIFY(service.start());
        QJsonObject highlight {{QStringLiteral("id"), QStringLiteral("h1")},
            {QStringLiteral("notebook_id"), QStringLiteral("a/b?c")},
            {QStringLiteral("kind"), QStringLiteral("manual")}, {QStringLiteral("quote"), QStringLiteral("q")},
            {QStringLiteral("color"), QStringLiteral("blue")},
            {QStringLiteral("created_from"), QStringLiteral("dictate")},
            {QStringLiteral("created_at"), QStringLiteral("x")}, {QStringLiteral("updated_at"), QStringLiteral("x")}};
        service.addRoute("POST", QStringLiteral("/mind/notebooks/*"), FakeResponse::json(200, highlight));
        // Only three fields are set. The others stay absent and must not appear in the body, not
        // even as null.
        MindClient::HighlightCreateBody body;
        body.kind = QStringLiteral("manual");
        body.quote = QStringLiteral("q");
        body.created_from = QStringLiteral("dictate");
        const auto created = runTask(MindClient::createHighlight(
            service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("a/b?c"), body));
        QCOMPARE(created.id, QStringLiteral("h1"));

        const RecordedRequest request = service.requests().first();
        // The fake decodes the path it records; that "?" stayed in the path shows it was escaped.
        QCOMPARE(request.path, QStringLiteral("/mind/notebooks/a/b?c/highlights"));
        // An unescaped `?` in the id would have moved `c/highlights` into the query.
        QVERIFY(request.query.isEmpty());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Sorted so that the comparison does not depend on the order of the keys.
        QStringList keys = request.jsonBody().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList {QStringLiteral("created_from"), QStringLiteral("kind"), QStringLiteral("quote")}));
    }

    // What reaches the wire: one "/" at the join, an identifier as one escaped segment, query
    // values escaped outside the unreserved set.
    void addressesAreEscapedOnTheWire()
    {
        FakeService service;
        QVERIFY(service.start());
        // The wildcard accepts any path, so a wrongly built address shows up in the comparisons
        // below and not as a missing route.
        service.addRoute("GET", QStringLiteral("/*"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray()}}));
        const QString base = service.baseUrl(QStringLiteral("/v1///")).toString();
        // The sort order is absent in the middle of the arguments, so the folder must follow the
        // search text directly, with no empty item between them.
        runTask(MindClient::listNotebooks(base, QStringLiteral("t"), QStringLiteral("all"),
            QStringLiteral("a b&c=d+e#f~"), std::nullopt, QStringLiteral("f/1")));
        // The id holds a slash, a question mark, a hash, a blank and a percent sign, each of which
        // would change the address if it went out as it is.
        runTask(MindClient::listNotebookEdges(base, QStringLiteral("t"), QStringLiteral("a/b?c#d %"), true));
        const QList<RecordedRequest> requests = service.requests();
        QCOMPARE(requests.size(), 2);
        // The target is the raw request text, whereas the recorded path is decoded. Going through
        // the search text, the blank becomes `%20`, `&` `%26`, `=` `%3D`, `+` `%2B` and `#` `%23`,
        // while `~` stays as it is. The slash in the folder id becomes `%2F`.
        QCOMPARE(
            requests.at(0).target, QByteArray("/v1/mind/notebooks?scope=all&q=a%20b%26c%3Dd%2Be%23f~&folder_id=f%2F1"));
        // The slashes in the id are escaped too, so it remains one segment between `notebooks` and
        // `edges`. The percent sign becomes `%25`, and the flag is sent as 1.
        QCOMPARE(requests.at(1).target, QByteArray("/v1/mind/notebooks/a%2Fb%3Fc%23d%20%25/edges?include_dismissed=1"));
    }

    void createNotebookSendsTitleAndEmptyDescription()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/mind/notebooks"),
            FakeResponse::json(200, notebookJson(QStringLiteral("n9"), QStringLiteral(" Inbox "))));
        // The blanks around the title are deliberate: the client must pass it on untrimmed.
        const auto notebook = runTask(
            MindClient::createNotebook(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral(" Inbox ")));
        QCOMPARE(notebook.id, QStringLiteral("n9"));
        const QJsonObject sent = service.requests().first().jsonBody();
        // Comparing the whole object also rules out further fields. The description is sent as an
        // empty string although the caller gave none.
        QCOMPARE(sent,
            (QJsonObject {
                {QStringLiteral("title"), QStringLiteral(" Inbox ")}, {QStringLiteral("description"), QString()}}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindClient)
#include "tst_mindclient.moc"
