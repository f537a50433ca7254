/*
 * Tests the small HTTP listener that receives the browser's callback after a sign-in. Request
 * lines are first judged directly through requestMatches, then sent over real sockets while a
 * coroutine waits in waitForCallback. Server, client and waiting coroutine share one thread, so a
 * test has to keep the event loop running for any of them to advance. The wait yields true for a
 * matching callback and false when it ends in another way.
 */
#include <QtTest>

#include <QTcpSocket>

#include "account/DeviceLoginService.h"
#include "account/LoopbackAuthServer.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::LoopbackAuthServer;
using murmela::test::runTask;

namespace {

const QString kState = QStringLiteral("0123456789abcdef0123456789abcdef");

// Sends `request` to the server on 127.0.0.1 and returns the whole reply, serving the event
// loop meanwhile (the server answers on this thread).
QByteArray send(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray reply;
    bool closed = false;
    // The handlers are connected before the connection is begun, so no signal can be missed.
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The server closing the connection marks the end of the reply. On a timeout the text "no
    // reply" is returned, which fails the callers' comparisons and shows up in their output.
    if (!QTest::qWaitFor([&] { return closed; }, 10000))
        return "no reply";
    return reply + socket.readAll();
}

} // namespace

class TestLoopbackAuthServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server under test expects the device "dev1". A request needs the GET method in either
    // case, the callback path and the right state; a device id is compared only when it is present
    // and not empty.
    void requestMatching_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("matches");
        const QString good = QStringLiteral("/auth/callback?state=") + kState;
        QTest::newRow("get") << QStringLiteral("GET ") + good + QStringLiteral("&device_id=dev1 HTTP/1.1") << true;
        QTest::newRow("lower-case method") << QStringLiteral("get ") + good + QStringLiteral(" HTTP/1.0") << true;
        QTest::newRow("no device id") << QStringLiteral("GET ") + good + QStringLiteral(" HTTP/1.1") << true;
        QTest::newRow("empty device id") << QStringLiteral("GET ") + good + QStringLiteral("&device_id= HTTP/1.1")
                                         << true;
        QTest::newRow("other device id") << QStringLiteral("GET ") + good + QStringLiteral("&device_id=dev2 HTTP/1.1")
                                         << false;
        // The path is matched by its beginning, so further characters after it are accepted. The
        // row also shows that the HTTP version may be absent.
        QTest::newRow("path continues") << QStringLiteral("GET /auth/callbackX?state=") + kState << true;
        QTest::newRow("wrong state") << QStringLiteral("GET /auth/callback?state=0000&device_id=dev1 HTTP/1.1")
                                     << false;
        // The first state decides, so a correct one later in the query does not help.
        QTest::newRow("state repeated, first wrong")
            << QStringLiteral("GET /auth/callback?state=x&state=") + kState + QStringLiteral(" HTTP/1.1") << false;
        QTest::newRow("no state") << QStringLiteral("GET /auth/callback?device_id=dev1 HTTP/1.1") << false;
        QTest::newRow("other path") << QStringLiteral("GET /favicon.ico?state=") + kState << false;
        QTest::newRow("post") << QStringLiteral("POST ") + good + QStringLiteral(" HTTP/1.1") << false;
        QTest::newRow("no target") << QStringLiteral("GET") << false;
        QTest::newRow("garbage") << QStringLiteral("\x01\x02 nonsense") << false;
        // Placed behind a scheme and host, this target would turn the local address into user
        // information and name another host. It must not match, although its state is right.
        QTest::newRow("another host") << QStringLiteral("GET @evil.example/auth/callback?state=") + kState << false;
    }

    // The server is never started here: matching depends only on the line and the values given to
    // the constructor.
    void requestMatching()
    {
        QFETCH(QString, line);
        QFETCH(bool, matches);
        LoopbackAuthServer server(QStringLiteral("dev1"), kState);
        QCOMPARE(server.requestMatches(line), matches);
    }

    void listensOnLoopbackOnly()
    {
        LoopbackAuthServer server(std::nullopt, kState);
        const quint16 port = server.start();
        QVERIFY(port > 1023);
        QCOMPARE(server.port(), port);
        QTcpSocket outside;
        // Nothing listens on that port on any other address of this machine.
        const QHostAddress any = QHostAddress(QStringLiteral("127.0.0.2"));
        outside.connectToHost(any, port);
        QVERIFY(!outside.waitForConnected(2000));
    }

    void matchingCallbackEndsTheWait()
    {
        LoopbackAuthServer server(std::nullopt, kState);
        const quint16 port = server.start();
        // The device id is set after the start because in a sign-in the port is needed first: it
        // goes out in the start request, and only the reply to that names the device.
        server.setExpectedDeviceID(QStringLiteral("dev1"));
        bool result = false;
        bool ended = false;
        auto wait = [&]() -> QCoro::Task<void> {
            result = co_await server.waitForCallback(60);
            ended = true;
        };
        // A QCoro task starts running when it is created, so the wait is already pending before
        // the first request is sent. Both the task and its closure stay in scope until the wait
        // has ended.
        QCoro::Task<void> waiting = wait();

        // Another path, a wrong state and another device get a 404 and the wait goes on.
        for (const QByteArray &request : {QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n"),
                 QByteArray("GET /auth/callback?state=nope HTTP/1.1\r\n\r\n"),
                 "GET /auth/callback?state=" + kState.toLatin1() + "&device_id=dev2 HTTP/1.1\r\n\r\n",
                 "POST /auth/callback?state=" + kState.toLatin1() + " HTTP/1.1\r\n\r\n"}) {
            const QByteArray reply = send(port, request);
            QVERIFY2(reply.startsWith("HTTP/1.1 404 Not Found\r\n"), reply.constData());
            // Gives the waiting coroutine a chance to resume, so that a wait ended by mistake is
            // seen by the next check.
            QCoreApplication::processEvents();
            QVERIFY(!ended);
        }

        const QByteArray reply = send(
            port, "GET /auth/callback?state=" + kState.toLatin1() + "&device_id=dev1 HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(reply, LoopbackAuthServer::signedInReply());
        // The size is pinned as well, so a change to the reply's wording has to be matched here.
        QCOMPARE(reply.size(), 249);
        // The reply can reach the client before the coroutine has resumed, so its end is waited
        // for and not checked at once.
        QTRY_VERIFY(ended);
        QVERIFY(result);

        // A second matching callback after the wait has no further effect.
        QCOMPARE(send(port, "GET /auth/callback?state=" + kState.toLatin1() + " HTTP/1.1\r\n\r\n"),
            LoopbackAuthServer::signedInReply());
        // The match ended only the wait; the listener went on answering until this call.
        server.stop();
        QVERIFY(!server.isListening());
    }

    // A callback that arrives in two writes is judged once its headers have ended.
    void callbackInPiecesIsRead_data()
    {
        // The request line takes 66 characters, or 68 with its line break. A cut at 20 therefore
        // falls inside it, and one at 70 falls two characters into the Host header.
        QTest::addColumn<int>("cut");
        QTest::newRow("inside the request line") << 20;
        QTest::newRow("inside the headers") << 70;
    }

    void callbackInPiecesIsRead()
    {
        QFETCH(int, cut);
        LoopbackAuthServer server(std::nullopt, kState);
        const quint16 port = server.start();
        std::optional<bool> result;
        auto wait = [&]() -> QCoro::Task<void> { result = co_await server.waitForCallback(60); };
        QCoro::Task<void> waiting = wait();

        QTcpSocket client;
        QByteArray reply;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { reply += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, port);
        // The accepted connection is a child of the server, so finding one shows that the client
        // has been let in.
        QTRY_VERIFY(server.findChild<QTcpSocket *>());
        bool firstPieceRead = false;
        // Watching the server's own end tells when the first piece has arrived. Without that wait
        // both writes could be read as one, and the case would not be tested.
        QObject::connect(server.findChild<QTcpSocket *>(), &QTcpSocket::readyRead, [&] { firstPieceRead = true; });
        const QByteArray request
            = "GET /auth/callback?state=" + kState.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
        client.write(request.left(cut));
        QTRY_VERIFY(firstPieceRead);
        // Nothing may be answered yet, since the headers have not ended.
        QVERIFY(reply.isEmpty());
        client.write(request.mid(cut));
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QTRY_COMPARE(reply, LoopbackAuthServer::signedInReply());
    }

    // Idle connections of another local program: at most a few stay open, none for long, and
    // the browser's callback still gets through.
    void idleConnectionsAreCappedAndClosed()
    {
        LoopbackAuthServer server(std::nullopt, kState);
        const quint16 port = server.start();
        std::optional<bool> result;
        auto wait = [&]() -> QCoro::Task<void> { result = co_await server.waitForCallback(60); };
        QCoro::Task<void> waiting = wait();

        // Has to be larger than kMaxConnections, or the wait for surplus connections to close
        // would prove nothing.
        constexpr int kIdle = 40;
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        int closed = 0;
        for (int i = 0; i < kIdle; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            QObject::connect(idle.back().get(), &QTcpSocket::disconnected, [&closed] { ++closed; });
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // The surplus connections are closed early, without waiting for the request timeout.
        QTRY_VERIFY(closed >= kIdle - LoopbackAuthServer::kMaxConnections);

        QCOMPARE(send(port, "GET /auth/callback?state=" + kState.toLatin1() + " HTTP/1.1\r\n\r\n"),
            LoopbackAuthServer::signedInReply());
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // The remaining idle connections go once their request time is over; the extra 5 s allow
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(closed, kIdle, LoopbackAuthServer::kRequestTimeoutMs + 5000);
    }

    void waitEndsFalse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("time runs out") << QStringLiteral("timeout");
        QTest::newRow("negative time") << QStringLiteral("negative");
        QTest::newRow("stopped") << QStringLiteral("stop");
        QTest::newRow("cancelled") << QStringLiteral("cancel");
        QTest::newRow("destroyed") << QStringLiteral("destroy");
    }

    void waitEndsFalse()
    {
        QFETCH(QString, how);
        // Held by pointer so that the "destroyed" row can delete the server in the middle of the
        // wait.
        auto server = std::make_unique<LoopbackAuthServer>(std::nullopt, kState);
        server->start();
        std::stop_source cancel;
        // The rows that stop, cancel or destroy get 600 s, far longer than the check below waits,
        // so a timeout cannot pass for the end they are meant to cause.
        const double timeout = how == QLatin1String("timeout") ? 0.5 : how == QLatin1String("negative") ? -1 : 600;
        std::optional<bool> result;
        auto wait
            = [&]() -> QCoro::Task<void> { result = co_await server->waitForCallback(timeout, cancel.get_token()); };
        QCoro::Task<void> waiting = wait();
        if (how == QLatin1String("stop"))
            server->stop();
        else if (how == QLatin1String("cancel"))
            cancel.request_stop();
        else if (how == QLatin1String("destroy"))
            server.reset();
        // The optional tells a wait that ended with false from one that has not ended. In the
        // "destroyed" row the coroutine has to finish after its server is gone.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLoopbackAuthServer)
#include "tst_loopbackauthserver.moc"
