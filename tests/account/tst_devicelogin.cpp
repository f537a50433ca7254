/*
 * Drives the browser device sign-in from end to end against a fake service on this machine, with a
 * recording function in place of the browser. A sign-in posts a start request carrying its
 * listener's port and state, opens the browser, then lets a loopback callback, an event stream and
 * polling compete; the tokens themselves come only from an approved poll answer. Tests add their
 * routes first, start the sign-in, then check the recorded requests. The helpers listenerPort and
 * callBack read the port and state out of the recorded start request, so they need one to have
 * arrived.
 */
#include <QtTest>

#include <QTcpSocket>

#include "account/AuthStore.h"
#include "account/BrowserOpener.h"
#include "account/DeviceLoginService.h"
#include "account/SessionContractStore.h"
#include "base/AsyncTimeout.h"
#include "base/Coro.h"
#include "storage/LocalDatabase.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AuthStore;
using murmela::AuthTokenStorage;
using murmela::DeviceLoginError;
using murmela::DeviceLoginService;
using murmela::DeviceLoginTokens;
using murmela::LocalDatabase;
using murmela::SessionContractStore;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::RecordedRequest;
using murmela::test::runTask;

namespace {

// These paths include the /v1 that init also gives to the base address, so a sign-in that put the
// version in twice would miss the routes.
const QString kStart = QStringLiteral("/v1/auth/device/start");
const QString kPoll = QStringLiteral("/v1/auth/device/poll");
const QString kEvents = QStringLiteral("/v1/auth/device/events");

// The device id holds a space and an ampersand on purpose: wherever it travels in an address it
// must be escaped, or the query breaks apart at the ampersand. Both arguments are seconds and go
// into the reply unchecked, so tests can pass zero or negative values.
QJsonObject startReply(int expiresIn, int interval)
{
    return {{QStringLiteral("device_id"), QStringLiteral("dev 1&2")},
        {QStringLiteral("user_code"), QStringLiteral("WXYZ-1234")},
        {QStringLiteral("verification_url"), QStringLiteral("https://hub.example.org/device")},
        {QStringLiteral("verification_uri_complete"), QStringLiteral("https://hub.example.org/device?code=WXYZ-1234")},
        {QStringLiteral("expires_in"), expiresIn}, {QStringLiteral("interval"), interval}};
}

// An empty email leaves the key out altogether instead of sending an empty text; tests use that to
// expect std::nullopt for the address.
FakeResponse approved(const QString &email = QStringLiteral("me@x.org"))
{
    QJsonObject body {{QStringLiteral("status"), QStringLiteral("approved")},
        {QStringLiteral("access_token"), QStringLiteral("acc-secret")},
        {QStringLiteral("refresh_token"), QStringLiteral("ref-secret")}};
    if (!email.isEmpty())
        body.insert(QStringLiteral("email"), email);
    return FakeResponse::json(200, body);
}

FakeResponse pending()
{
    return FakeResponse::json(202, QJsonObject {{QStringLiteral("status"), QStringLiteral("pending")}});
}

// An event stream that stays silent far longer than any test runs, unless the client goes.
FakeResponse silentStream()
{
    // A line that begins with a colon is a comment in the event stream format, so it carries no
    // event and cannot approve the sign-in.
    return FakeResponse::events({": keep-alive"}, 600000);
}

// Whether this process still listens on `port`. Asked of the kernel's socket tables rather than
// by connecting: under load another test's server may take the freed port at once, and a
// connection to a free port can meet itself.
bool stillListens(quint16 port)
{
    // Holds the inode numbers of the sockets this process has open, as text, since that is how the
    // kernel's tables print them.
    QSet<QByteArray> ours;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System asks for entries that are neither plain files nor directories, which is what
    // the links to sockets lead to.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // A target such as "socket:[12345]" gives "12345]" after the bracket, and chopping one
        // character leaves the inode 12345.
        if (target.contains(QLatin1String("socket:[")))
            ours.insert(target.section(u'[', 1).chopped(1).toLatin1());
    }
    // IPv4 and IPv6 sockets are listed in separate tables, so both are searched.
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A kernel without IPv6 has no tcp6 table, so a table that cannot be opened is passed
        // over.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column headings.
        file.readLine();
        while (!file.atEnd()) {
            // The columns are padded with varying blanks, so these are collapsed before the split.
            // The port follows the colon of the local address in hexadecimal: an address ending in
            // ":1092" means port 4242. The size check keeps a short line from being indexed past
            // its end.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // local address, state 0A (listening), inode
            if (fields.size() > 9 && fields.at(3) == "0A"
                && fields.at(1).split(':').value(1).toUInt(nullptr, 16) == port && ours.contains(fields.at(9)))
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs init and cleanup around each data row, so the service, its recorded requests and
// the list of opened pages start afresh every time. Counts in one row therefore never include
// requests from another.
class TestDeviceLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        SessionContractStore::reset();
        m_service = std::make_unique<FakeService>();
        // When a check fails in init, Qt Test does not run the test function, so the tests may
        // take a running service for granted.
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_opened.clear();
        // Records the address instead of showing a page. Tests in which the browser has to act
        // install their own function over this one.
        murmela::BrowserOpener::install([this](const QUrl &url) { m_opened.append(url); });
    }

    void cleanup()
    {
        // The installed function may hold references to locals of the test that has just ended,
        // such as a stop source or a flag, so it is taken out before the next row.
        murmela::BrowserOpener::install({});
        m_service.reset();
    }

    // The first three columns shape the service's reply and the last three say what startDevice
    // must make of it.
    void startRequestAndReply_data()
    {
        // A null value stands for a reply without the key, which differs from a code made of
        // blanks.
        QTest::addColumn<QJsonValue>("userCode");
        QTest::addColumn<bool>("withComplete");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("shownCode");
        QTest::addColumn<QString>("openedPage");
        QTest::addColumn<int>("usedInterval");
        const QString complete = QStringLiteral("https://hub.example.org/device?code=WXYZ-1234");
        const QString plain = QStringLiteral("https://hub.example.org/device");
        const QString dashes = QString::fromUtf8(DeviceLoginService::kNoUserCode);
        QTest::newRow("code") << QJsonValue(QStringLiteral(" WXYZ-1234\n")) << true << 5 << QStringLiteral("WXYZ-1234")
                              << complete << 5;
        QTest::newRow("no code") << QJsonValue() << true << 5 << dashes << complete << 5;
        // Trimming leaves nothing of the blanks, so the placeholder is shown; without the complete
        // address the plain page is opened; and an interval of 0 is raised to 1.
        QTest::newRow("blank code") << QJsonValue(QStringLiteral("   ")) << false << 0 << dashes << plain << 1;
        QTest::newRow("negative interval")
            << QJsonValue(QStringLiteral("A")) << false << -3 << QStringLiteral("A") << plain << 1;
    }

    void startRequestAndReply()
    {
        QFETCH(QJsonValue, userCode);
        QFETCH(bool, withComplete);
        QFETCH(int, interval);
        QFETCH(QString, shownCode);
        QFETCH(QString, openedPage);
        QFETCH(int, usedInterval);
        QJsonObject reply = startReply(300, interval);
        // The default code is removed first, so that the "no code" row really sends a reply
        // without the key.
        reply.remove(QStringLiteral("user_code"));
        if (!userCode.isNull())
            reply.insert(QStringLiteral("user_code"), userCode);
        if (!withComplete)
            reply.remove(QStringLiteral("verification_uri_complete"));
        m_service->addRoute("POST", kStart, FakeResponse::json(200, reply));

        // startDevice is called by itself, with no listener behind it. The port 4242 and the state
        // are just values to find again in the request.
        const auto parsed = runTask(DeviceLoginService::startDevice(m_base, 4242, QStringLiteral("st")));
        QCOMPARE(parsed.userCode, shownCode);
        QCOMPARE(parsed.verificationURIComplete, openedPage);
        QCOMPARE(parsed.interval, usedInterval);
        QCOMPARE(parsed.deviceID, QStringLiteral("dev 1&2"));

        const RecordedRequest start = m_service->requests("POST", kStart).value(0);
        QCOMPARE(start.header("content-type"), QByteArray("application/json"));
        // The sign-in is what obtains the tokens, so its first request has none to send.
        QVERIFY(start.header("authorization").isEmpty());
        const QJsonObject body = start.jsonBody();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the
        // order of insertion. Comparing the whole list also catches a key too many.
        QCOMPARE(QStringList(body.keys()),
            (QStringList {QStringLiteral("client"), QStringLiteral("display_name"), QStringLiteral("loopback_port"),
                QStringLiteral("loopback_state"), QStringLiteral("platform")}));
        // The value is the same on every system: stillListens reads Linux's /proc, and the client
        // is still expected to be "macos".
        QCOMPARE(body.value(QStringLiteral("client")).toString(), QStringLiteral("macos"));
        QCOMPARE(body.value(QStringLiteral("loopback_port")).toInt(), 4242);
        QVERIFY(!body.value(QStringLiteral("display_name")).toString().isEmpty());
    }

    // The token has 32 lower-case hex digits, and two calls in a row must differ. Hex digits need
    // no escaping, which is why callBack can put the state into a request line as it stands.
    void stateTokenIsFreshHex()
    {
        const QString first = DeviceLoginService::newStateToken();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch());
        QVERIFY(first != DeviceLoginService::newStateToken());
    }

    // The device id "d 1&2" must come out as "d%201%262" in each usable row.
    void eventStreamAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Base and path both name /v1 here, and the result must have it once.
        QTest::newRow("version once") << QStringLiteral("https://api.x.org/v1")
                                      << QStringLiteral("/v1/auth/device/events")
                                      << QStringLiteral("https://api.x.org/v1/auth/device/events?device_id=d%201%262");
        QTest::newRow("base without version") << QStringLiteral("https://api.x.org") << QStringLiteral("/v1/e")
                                              << QStringLiteral("https://api.x.org/v1/e?device_id=d%201%262");
        QTest::newRow("relative") << QStringLiteral("https://api.x.org/v1") << QStringLiteral("events")
                                  << QStringLiteral("https://api.x.org/v1/events?device_id=d%201%262");
        // A whole address replaces the base, host included, and its old query is dropped: "?old=1"
        // gives way to the device id.
        QTest::newRow("whole address") << QStringLiteral("https://api.x.org/v1")
                                       << QStringLiteral("https://push.x.org/s?old=1")
                                       << QStringLiteral("https://push.x.org/s?device_id=d%201%262");
        // A base without scheme and host yields an empty address, not an exception.
        QTest::newRow("unusable") << QStringLiteral("nothing") << QStringLiteral("/v1/e") << QString();
    }

    void eventStreamAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The fully encoded form is compared because the default text of a QUrl shows an escaped
        // space as a plain one.
        QCOMPARE(DeviceLoginService::eventStreamUrl(base, path, QStringLiteral("d 1&2")).toString(QUrl::FullyEncoded),
            expected);
    }

    // Each way can win the race; the other two are cancelled and the listener stopped.
    void eachWayCanWin_data()
    {
        QTest::addColumn<QString>("winner");
        QTest::newRow("loopback callback") << QStringLiteral("loopback");
        QTest::newRow("event line") << QStringLiteral("event");
        QTest::newRow("data line") << QStringLiteral("data");
        QTest::newRow("polling") << QStringLiteral("polling");
    }

    void eachWayCanWin()
    {
        QFETCH(QString, winner);
        const bool polling = winner == QLatin1String("polling");
        // Polling wins with an interval of 1 s. In the other rows 240 s keeps the regular poll out
        // of the race, so the single poll counted below is the one made after the winner's signal.
        m_service->addRoute("POST", kStart, FakeResponse::json(200, startReply(300, polling ? 1 : 240)));
        if (winner == QLatin1String("event")) {
            // The line has a further word after the event name and must still count as approval;
            // the comment lines around it must not.
            m_service->addRoute("GET", kEvents, FakeResponse::events({": hi", "event: approved extra", ": tail"}, 10));
        } else if (winner == QLatin1String("data")) {
            // The first data line is valid but only pending, so it must not end the race. The
            // second has another key before the type, so a match on the start of the text would
            // miss it.
            m_service->addRoute("GET", kEvents,
                FakeResponse::events({"data: {\"type\":\"pending\"}", "data: {\"id\":1,\"type\":\"approved\"}"}, 10));
        } else {
            m_service->addRoute("GET", kEvents, silentStream());
        }
        if (polling) {
            // Answers for one route are expected in the order they were added: the first poll is
            // told to wait and the second succeeds, hence the count of 2 below.
            m_service->addRoute("POST", kPoll, pending());
            m_service->addRoute("POST", kPoll, approved());
        } else {
            m_service->addRoute("POST", kPoll, approved());
        }
        // Seen listening while the browser opens, so that its end below is seen too.
        bool listenedWhileOpen = false;
        if (winner == QLatin1String("loopback")) {
            // The start request has been recorded by the time the browser opens, so its port and
            // state can be read here. callBack only begins a connection and returns; the callback
            // itself is delivered once the event loop runs again.
            murmela::BrowserOpener::install([this, &listenedWhileOpen](const QUrl &url) {
                m_opened.append(url);
                listenedWhileOpen = stillListens(listenerPort());
                callBack(QStringLiteral("dev 1&2"));
            });
        }

        std::optional<DeviceLoginTokens> tokens;
        std::optional<QString> started;
        bool ended = false;
        // The coroutine reaches its captures through this closure after each suspension, so the
        // closure has to stay a named local that outlives the sign-in. A temporary lambda would be
        // gone at the first resumption.
        auto signIn = [&]() -> QCoro::Task<void> {
            DeviceLoginService::OnStarted onStarted = [&](const QString &code, int expiresIn) {
                started = code + QLatin1Char('/') + QString::number(expiresIn);
                // The code is shown before the browser opens.
                QVERIFY(m_opened.isEmpty());
            };
            // The added slash checks that a base address ending in one still reaches the same
            // routes.
            tokens = co_await DeviceLoginService::loginViaBrowser(m_base + QStringLiteral("/"), onStarted);
            ended = true;
        };
        // The sign-in is detached so that the wait below can put a limit on it; awaiting it
        // directly would hang the test if the race never ended.
        murmela::detach(signIn(), QStringLiteral("test sign-in"));
        // The silent stream and the long interval would hold the sign-in for minutes if the
        // race did not cancel them.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);

        QCOMPARE(started, std::optional(QStringLiteral("WXYZ-1234/300")));
        QCOMPARE(m_opened.value(0).toString(), QStringLiteral("https://hub.example.org/device?code=WXYZ-1234"));
        QVERIFY(tokens);
        QCOMPARE(tokens->accessToken, QStringLiteral("acc-secret"));
        QCOMPARE(tokens->refreshToken, std::optional(QStringLiteral("ref-secret")));
        QCOMPARE(tokens->email, std::optional(QStringLiteral("me@x.org")));
        // Whichever way wins, the tokens are fetched by a poll, so even a callback or an event
        // leads to one poll request.
        QCOMPARE(m_service->count("POST", kPoll), polling ? 2 : 1);
        QCOMPARE(m_service->requests("POST", kPoll).value(0).jsonBody(),
            (QJsonObject {{QStringLiteral("device_id"), QStringLiteral("dev 1&2")}}));
        const RecordedRequest events = m_service->requests("GET", kEvents).value(0);
        // Decoding the query value undoes the escapes and shows that the space and the ampersand
        // arrived intact.
        QCOMPARE(
            events.query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded), QStringLiteral("dev 1&2"));
        QCOMPARE(events.header("accept"), QByteArray("text/event-stream"));
        // Only the loopback row probes the port while the browser opens; in the others the flag
        // keeps its initial false. That row also proves that stillListens can see the listener at
        // all, which gives the negative check after it its meaning.
        QCOMPARE(listenedWhileOpen, winner == QLatin1String("loopback"));
        QVERIFY(!stillListens(listenerPort()));
    }

    // A callback while the poll still answers 202 ends that way only; polling goes on.
    void callbackBeforeApprovalWaitsOn()
    {
        // The interval of 1 s lets the regular polls follow soon after the one caused by the
        // callback. Together they use up two pending answers and the approved one, which makes
        // three.
        m_service->addRoute("POST", kStart, FakeResponse::json(200, startReply(300, 1)));
        // A refused event stream drops out of the race without failing the sign-in.
        m_service->addRoute("GET", kEvents, FakeResponse::json(404, QJsonObject {}));
        m_service->addRoute("POST", kPoll, pending());
        m_service->addRoute("POST", kPoll, pending());
        m_service->addRoute("POST", kPoll, approved(QString()));
        murmela::BrowserOpener::install([this](const QUrl &) { callBack(QString()); });
        const DeviceLoginTokens tokens = runTask(DeviceLoginService::loginViaBrowser(m_base));
        QCOMPARE(tokens.email, std::nullopt);
        QCOMPARE(m_service->count("POST", kPoll), 3);
    }

    void failures_data()
    {
        QTest::addColumn<FakeResponse>("startAnswer");
        QTest::addColumn<FakeResponse>("pollAnswer");
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<QString>("expected");
        // A lifetime of 2 s with a poll each second lets the rows that run into the time limit
        // finish quickly.
        const FakeResponse good = FakeResponse::json(200, startReply(2, 1));
        QTest::newRow("start refused") << FakeResponse::json(500, QJsonObject {}) << pending() << 2
                                       << QStringLiteral("Device login start failed");
        QJsonObject noInterval = startReply(2, 1);
        noInterval.remove(QStringLiteral("interval"));
        QTest::newRow("start undecodable")
            << FakeResponse::json(200, noInterval) << pending() << 2 << QStringLiteral("missing key \"interval\"");
        QTest::newRow("expired") << good << FakeResponse::json(410, QJsonObject {}) << 2
                                 << QStringLiteral("Device login expired");
        QTest::newRow("poll undecodable") << good << FakeResponse::raw(200, "<html>") << 2 << QStringLiteral("json");
        // An approval without tokens is not reported as an error of its own: the sign-in carries
        // on until its lifetime is over.
        QTest::newRow("approved without token")
            << good << FakeResponse::json(200, QJsonObject {{QStringLiteral("status"), QStringLiteral("approved")}})
            << 2 << QStringLiteral("Browser sign-in timed out");
        QTest::newRow("never approved") << good << pending() << 2 << QStringLiteral("Browser sign-in timed out");
        // A negative lifetime must end as an ordinary timeout and not as an endless wait.
        QTest::newRow("negative lifetime") << FakeResponse::json(200, startReply(-5, 1)) << pending() << -5
                                           << QStringLiteral("Browser sign-in timed out");
    }

    // Each row ends in an error whose text must contain the expected words. If nothing is thrown
    // the message stays empty and the check fails, so a sign-in that succeeds by mistake is
    // noticed.
    void failures()
    {
        QFETCH(FakeResponse, startAnswer);
        QFETCH(FakeResponse, pollAnswer);
        QFETCH(QString, expected);
        m_service->addRoute("POST", kStart, startAnswer);
        m_service->addRoute("POST", kPoll, pollAnswer);
        // With the event stream refused and no callback sent, polling alone decides the outcome.
        m_service->addRoute("GET", kEvents, FakeResponse::json(404, QJsonObject {}));
        QString message;
        try {
            runTask(DeviceLoginService::loginViaBrowser(m_base));
        } catch (const murmela::Error &error) {
            // The domain is joined to the message so that a row may name a word from either, as
            // the "json" row does.
            message = error.domain() + QStringLiteral(": ") + error.message();
        }
        QVERIFY2(message.contains(expected), qPrintable(message));
        // The start request already carries the port, so the listener is open before the service
        // answers. Even a refused start therefore has something to close.
        QVERIFY(!stillListens(listenerPort()));
    }

    void invalidBase()
    {
        QVERIFY_THROWS_EXCEPTION(
            DeviceLoginError, runTask(DeviceLoginService::loginViaBrowser(QStringLiteral("nope"))));
    }

    // The caller's stop arrives while the browser is being opened. The sign-in must end with
    // CancelledError, close its listener and send no poll; the interval of 240 s rules out a
    // regular poll slipping in first.
    void callerCancels()
    {
        m_service->addRoute("POST", kStart, FakeResponse::json(200, startReply(300, 240)));
        m_service->addRoute("GET", kEvents, silentStream());
        std::stop_source stop;
        murmela::BrowserOpener::install([&stop](const QUrl &) { stop.request_stop(); });
        QVERIFY_THROWS_EXCEPTION(
            murmela::CancelledError, runTask(DeviceLoginService::loginViaBrowser(m_base, {}, stop.get_token())));
        QVERIFY(!stillListens(listenerPort()));
        QCOMPARE(m_service->count("POST", kPoll), 0);
    }

    void authStoreCompletesTheSession()
    {
        // Declared first so that the directory outlives the database opened inside it.
        murmela::test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        m_service->addRoute("POST", kStart, FakeResponse::json(200, startReply(300, 1)));
        m_service->addRoute("GET", kEvents, FakeResponse::json(404, QJsonObject {}));
        m_service->addRoute("POST", kPoll, approved(QString()));
        // A failing answer here must not undo the sign-in: the store still counts as logged in and
        // merely has no email.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(500, QJsonObject {}));
        {
            // The block ends the store's life before the shared database is taken away below.
            AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
            runTask(store.loginViaBrowser(m_base));
            QVERIFY(store.isLoggedIn());
            QCOMPARE(store.email(), std::nullopt);
            QCOMPARE(store.accessToken(), std::optional(QStringLiteral("acc-secret")));
        }
        // The sign-in must leave a success line in the log, but neither token may appear there.
        const QString log = murmela::test::loggedText();
        QVERIFY(log.contains(QLatin1String("Auth: browser device login OK")));
        QVERIFY(!log.contains(QLatin1String("acc-secret")));
        QVERIFY(!log.contains(QLatin1String("ref-secret")));
        LocalDatabase::replaceShared(nullptr);
    }

private:
    // Takes the port from the first start request of the row. Before that request has arrived
    // there is no port to report.
    quint16 listenerPort() const
    {
        return quint16(
            m_service->requests("POST", kStart).value(0).jsonBody().value(QStringLiteral("loopback_port")).toInt());
    }

    // The browser's call to the loopback listener, with the state the sign-in sent.
    void callBack(const QString &deviceID)
    {
        const QJsonObject start = m_service->requests("POST", kStart).value(0).jsonBody();
        // The function returns before the connection exists, so the socket lives on the heap and
        // deletes itself once disconnected. The test object as parent covers a connection that
        // never gets that far.
        auto *socket = new QTcpSocket(this);
        QByteArray line
            = "GET /auth/callback?state=" + start.value(QStringLiteral("loopback_state")).toString().toLatin1();
        // The id "dev 1&2" becomes "dev%201%262" here. An empty id leaves the parameter out, as a
        // callback without a device id would.
        if (!deviceID.isEmpty())
            line += "&device_id=" + QUrl::toPercentEncoding(deviceID);
        // The line is captured by value, since the local is gone by the time the socket connects.
        connect(socket, &QTcpSocket::connected, socket, [socket, line] { socket->write(line + " HTTP/1.1\r\n\r\n"); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->connectToHost(QHostAddress::LocalHost, quint16(start.value(QStringLiteral("loopback_port")).toInt()));
    }

    std::unique_ptr<FakeService> m_service;
    QString m_base;
    QList<QUrl> m_opened;
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
MURMELA_TEST_GUILESS_MAIN(TestDeviceLogin)
#include "tst_devicelogin.moc"
