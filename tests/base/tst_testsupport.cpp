/*
 * Tests the test helpers themselves: the temporary home, paths confined to a folder, the fake HTTP
 * service, and the report of errors from detached coroutines. The network tests start a
 * FakeService, give it routes and send it real requests over the loopback interface, mostly
 * through fetch, whose result runTask hands back as a plain value. The service's own record of
 * requests is then compared with what was sent.
 */
#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::Error;
using namespace murmela::test;

namespace {

// Joins status and body into one value, so a single comparison covers both, as in "404 " with the
// body after it. A reply without an HTTP status gives 0. The request and body are taken by value
// and live in the coroutine across the wait, but the network manager is a reference and must
// outlive the task.
QCoro::Task<QByteArray> fetch(QNetworkAccessManager &network, QNetworkRequest request, QByteArray body)
{
    // The caller owns the reply that post returns. This pointer deletes it when the coroutine
    // ends, after status and body have been read.
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    co_await reply.get();
    co_return QByteArray::number(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) + ' '
        + reply->readAll();
}

// Waiting on the timer first makes the coroutine suspend, so the exception comes after detach has
// returned and no caller is left to catch it.
QCoro::Task<void> failLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw Error(QStringLiteral("test"), 7, QStringLiteral("boom"));
}

} // namespace

class TestTestSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tempHomeIsolatesAndRestores()
    {
        const QString before = qEnvironmentVariable("HOME");
        QString inside;
        {
            // The inner scope lets the home's destructor run before the last three checks, which
            // look at what it put back and removed.
            TempHome home;
            QVERIFY(home.isValid());
            inside = home.path();
            QCOMPARE(Paths::home(), inside);
            QCOMPARE(Paths::dataDir(), inside + QStringLiteral("/.murmela"));
            QCOMPARE(Paths::logDir(), inside + QStringLiteral("/.local/state/Murmela"));
            QCOMPARE(Paths::appSupportDir(), inside + QStringLiteral("/.local/share/Murmela"));
            // The slash must stay part of one flat key, as the look-up in keys() below confirms.
            UserDefaults::shared().setValue(QStringLiteral("murmela.test/slash"), 5);
            UserDefaults::shared().sync();
            QVERIFY(QFile::exists(inside + QStringLiteral("/.config/Murmela/defaults.json")));
            QCOMPARE(UserDefaults::shared().intValue(QStringLiteral("murmela.test/slash")), 5);
            QVERIFY(UserDefaults::shared().keys().contains(QStringLiteral("murmela.test/slash")));
        }
        QCOMPARE(qEnvironmentVariable("HOME"), before);
        QVERIFY(!QDir(inside).exists());
        // The shared defaults object outlives the temporary home, so a value set there must not
        // linger in it.
        QVERIFY(!UserDefaults::shared().contains(QStringLiteral("murmela.test/slash")));
    }

    void resolveInsideKeepsPathsInTheirFolder()
    {
        TempHome home;
        QCOMPARE(
            Paths::resolveInside(home.path(), QStringLiteral("a/b.txt")), home.path() + QStringLiteral("/a/b.txt"));
        // An empty result means refusal. It is expected for a path that climbs out and for an
        // absolute one.
        QVERIFY(Paths::resolveInside(home.path(), QStringLiteral("../x")).isEmpty());
        QVERIFY(Paths::resolveInside(home.path(), QStringLiteral("/etc/passwd")).isEmpty());
        // By its text "out" lies inside the home, but the link leads elsewhere, so comparing names
        // alone would let it through.
        QVERIFY(QFile::link(QStringLiteral("/tmp"), home.filePath(QStringLiteral("out"))));
        QVERIFY(Paths::resolveInside(home.path(), QStringLiteral("out")).isEmpty());
    }

    void fakeServiceAnswersAndRecords()
    {
        FakeService service;
        QVERIFY(service.start());
        // A route added twice answers in turn: the first request gets 500, the second 201. The
        // route is matched without the query, so the "?x=1" sent below still finds it.
        service.addRoute("POST", QStringLiteral("/v1/items"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("busy")}}));
        service.addRoute(
            "POST", QStringLiteral("/v1/items"), FakeResponse::json(201, QJsonObject {{QStringLiteral("id"), 1}}));
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(service.baseUrl(QStringLiteral("/v1")).toString() + QStringLiteral("/items?x=1")));
        request.setRawHeader("Authorization", "Bearer t");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

        QCOMPARE(runTask(fetch(network, request, "{\"a\":1}")), QByteArray("500 {\"error\":\"busy\"}"));
        QCOMPARE(runTask(fetch(network, request, "{\"a\":2}")), QByteArray("201 {\"id\":1}"));
        QCOMPARE(runTask(fetch(network, request, "{\"a\":3}")), QByteArray("201 {\"id\":1}")); // last repeats

        QCOMPARE(service.count("POST", QStringLiteral("/v1/items")), 3);
        const RecordedRequest first = service.requests().first();
        QCOMPARE(first.query.queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
        // Sent as "Authorization" and looked up in lower case, since header names do not depend on
        // case.
        QCOMPARE(first.header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(first.jsonBody().value(QStringLiteral("a")).toInt(), 1);

        // No route was added for this path, so the service must answer 404 by itself.
        request.setUrl(service.baseUrl(QStringLiteral("/nowhere")));
        QVERIFY(runTask(fetch(network, request, {})).startsWith("404 "));
    }

    void fakeServiceStreamsEvents()
    {
        FakeService service;
        QVERIFY(service.start());
        // The star lets the route match "/stream/chat". Each string is sent as one line with a
        // newline after it, so the empty ones become the blank lines that end an event.
        service.addRoute(
            "POST", QStringLiteral("/stream*"), FakeResponse::events({"data: {\"n\":1}", "", "data: [DONE]", ""}, 5));
        QNetworkAccessManager network;
        QNetworkRequest request(service.baseUrl(QStringLiteral("/stream/chat")));
        const QByteArray body = runTask(fetch(network, request, "{}"));
        QCOMPARE(body, QByteArray("200 data: {\"n\":1}\n\ndata: [DONE]\n\n"));
    }

    // Stopped, the service is down to its clients and its port is no other program's, even with the
    // connections it closed still on the port; started on that port again, it answers.
    void fakeServiceKeepsItsPortWhileStopped()
    {
        FakeService service;
        QVERIFY(service.start());
        const quint16 port = service.port();
        service.addRoute("POST", QStringLiteral("/stream"), FakeResponse::events({"data: 1", ""}));
        service.addRoute("GET", QStringLiteral("/ping"), FakeResponse::raw(200, "pong"));
        QNetworkAccessManager network;
        // An ended stream: the service closed that connection first.
        QNetworkRequest stream(service.baseUrl(QStringLiteral("/stream")));
        stream.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // In TCP the side that closes first keeps the connection in TIME_WAIT for a while, so this
        // request leaves an old connection on the port for the restart below to cope with.
        QCOMPARE(runTask(fetch(network, stream, "{}")), QByteArray("200 data: 1\n\n"));
        // A plain socket keeps the connection in the test's hands, so its state can be watched
        // later. The spy exists before the connection starts and so cannot miss the answer, and Qt
        // buffers the write until the socket is connected.
        const auto ping = [&](QTcpSocket &client) {
            QSignalSpy answered(&client, &QIODevice::readyRead);
            client.connectToHost(QHostAddress::LocalHost, port);
            client.write("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            return answered.wait() && client.readAll().startsWith("HTTP/1.1 200 OK");
        };
        // Still connected after its ping, this client gives stop() a live connection to close.
        QTcpSocket open;
        QVERIFY(ping(open));

        service.stop();
        QCOMPARE(service.port(), port);
        QTRY_COMPARE(open.state(), QAbstractSocket::UnconnectedState);
        QTcpSocket refused;
        QSignalSpy failed(&refused, &QAbstractSocket::errorOccurred);
        refused.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(failed.wait());
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
        QTcpServer other;
        // The refused connection shows that nothing listens on the port, and this failed listen
        // shows that it is still taken. Together they tell a held port from a released one.
        QVERIFY(!other.listen(QHostAddress::LocalHost, port));
        QCOMPARE(other.serverError(), QAbstractSocket::AddressInUseError);

        QVERIFY2(service.start(service.port()), qPrintable(service.errorString()));
        QCOMPARE(service.port(), port);
        QTcpSocket again;
        QVERIFY(ping(again));
    }

    void detachedTasksReportWhatTheyThrow()
    {
        QString reported;
        setUncaughtHandler([&](const QString &message) { reported = message; });
        detach(failLater(), QStringLiteral("late work"));
        QTRY_VERIFY(!reported.isEmpty());
        // The text is built from the label given to detach and the error's domain, code and
        // message, here "test", 7 and "boom".
        QVERIFY(reported.startsWith(QStringLiteral("late work failed: test(7): boom")));
        // The handler refers to the local string, so it is removed before that string goes out of
        // scope.
        setUncaughtHandler({});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
