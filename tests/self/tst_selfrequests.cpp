/*
 * Drives the SelfClient calls and AccountHttp::exchange against a fake HTTP service and checks
 * what reaches the service and how the call ends. Reads are repeated on busy answers and lost
 * connections, writes are sent once. The tests turn the end of a call into a short text, so a
 * table row can state it, and swap the client's wait for one that only notes its length. Both the
 * service and the noted waits start afresh for each row, so counts and lists hold that row's
 * traffic alone.
 */
#include <QtTest>

#include <stop_token>

#include <QBuffer>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "self/client/SelfClient.h"
#include "self/SelfFixtures.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace murmela::test::self;

namespace {

// What a call ended with: "ok", or the error's domain, code and text (and Retry-After).
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
        // The result itself is dropped: "ok" says only that the call ended without an exception.
        return QStringLiteral("ok");
    } catch (const HttpStatusError &e) {
        // This catch stands ahead of the one for Error, so an HTTP failure keeps its message and
        // Retry-After. A 503 with Retry-After 5 reads "SelfClient 503 HTTP 503 after 5".
        QString text = QStringLiteral("%1 %2 %3").arg(e.domain()).arg(e.code()).arg(e.message());
        if (e.retryAfterSeconds())
            text += QStringLiteral(" after %1").arg(*e.retryAfterSeconds());
        return text;
    } catch (const Error &e) {
        // Domain and code only, so rows for network and JSON errors do not depend on the wording
        // of a message.
        return QStringLiteral("%1 %2").arg(e.domain()).arg(e.code());
    }
}

// An empty retryAfter sends no header at all. That differs from "0", which is sent and which the
// client has to judge.
FakeResponse status(int code, const QByteArray &retryAfter = {}, const QByteArray &body = {})
{
    FakeResponse response = FakeResponse::raw(code, body);
    if (!retryAfter.isEmpty())
        response.withHeader("Retry-After", retryAfter);
    return response;
}

} // namespace

class TestSelfRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so no route, request or wait
    // is carried over from one row to the next.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_waits.clear();
    }

    void cleanup() { m_service.reset(); }

    // A read's answers in turn; the requests it made, the waits between them and how it ended.
    void readRetry_data()
    {
        QTest::addColumn<QList<FakeResponse>>("answers");
        QTest::addColumn<int>("requests"); // 0: not counted
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QString>("outcome");
        const FakeResponse ok = FakeResponse::raw(200, kBrief, "application/json");
        QTest::newRow("503 then 200") << QList {status(503), ok} << 2 << QList {400} << QStringLiteral("ok");
        // A single answer serves all three requests, so the last answer of a route repeats. The
        // wait doubles from 400 to 800 ms, and no wait follows the third failure because the read
        // gives up there.
        QTest::newRow("502 three times") << QList {status(502)} << 3 << QList {400, 800}
                                         << QStringLiteral("SelfClient 502 HTTP 502");
        // The 120 seconds asked for are cut to a wait of 60000 ms.
        QTest::newRow("429, Retry-After 120")
            << QList {status(429, "120"), ok} << 2 << QList {60000} << QStringLiteral("ok");
        // The service's 5 seconds replace both the 400 and the 800 ms, and the value stays on the
        // error that ends the read.
        QTest::newRow("503, Retry-After 5")
            << QList {status(503, "5")} << 3 << QList {5000, 5000} << QStringLiteral("SelfClient 503 HTTP 503 after 5");
        // Zero, a negative number and a date give no usable wait: the read falls back to 400 and
        // 800 ms, and the error carries no "after".
        QTest::newRow("Retry-After 0") << QList {status(503, "0")} << 3 << QList {400, 800}
                                       << QStringLiteral("SelfClient 503 HTTP 503");
        QTest::newRow("Retry-After negative")
            << QList {status(504, "-3")} << 3 << QList {400, 800} << QStringLiteral("SelfClient 504 HTTP 504");
        QTest::newRow("Retry-After a date") << QList {status(503, "Wed, 21 Oct 2015 07:28:00 GMT")} << 3
                                            << QList {400, 800} << QStringLiteral("SelfClient 503 HTTP 503");
        // A 401 is final: one request and no wait, as for the other unretried answers in the rows
        // that follow.
        QTest::newRow("401") << QList {status(401)} << 1 << QList<int>() << QStringLiteral("SelfClient 401 HTTP 401");
        QTest::newRow("404") << QList {status(404)} << 1 << QList<int>() << QStringLiteral("SelfClient 404 HTTP 404");
        // The body, trimmed, becomes the error's text. Without a body, or with one that is not
        // UTF-8, the text is "HTTP" and the code.
        QTest::newRow("500 with a text") << QList {status(500, {}, "Internal error\n")} << 1 << QList<int>()
                                         << QStringLiteral("SelfClient 500 Internal error");
        QTest::newRow("a JSON error, trimmed, unparsed")
            << QList {status(400, {}, "  {\"error\":\"self disabled\"}\r\n")} << 1 << QList<int>()
            << QStringLiteral("SelfClient 400 {\"error\":\"self disabled\"}");
        QTest::newRow("a body that is no UTF-8")
            << QList {status(500, {}, "\xff\xfe")} << 1 << QList<int>() << QStringLiteral("SelfClient 500 HTTP 500");
        // A success that cannot be decoded ends as a JSON error and is not asked for again.
        QTest::newRow("2xx, empty body") << QList {FakeResponse::raw(200, {}, "application/json")} << 1 << QList<int>()
                                         << QStringLiteral("json 0");
        QTest::newRow("2xx, a key missing") << QList {FakeResponse::raw(200, R"({"mode":"m"})", "application/json")}
                                            << 1 << QList<int>() << QStringLiteral("json 0");
        // A lost connection is retried like a busy service; the two waits stand for three
        // attempts.
        QTest::newRow("connection lost") << QList {FakeResponse::hungUp()} << 0 << QList {400, 800}
                                         << urlError(UrlError::Code::networkConnectionLost);
    }

    void readRetry()
    {
        QFETCH(QList<FakeResponse>, answers);
        QFETCH(int, requests);
        QFETCH(QList<int>, waits);
        QFETCH(QString, outcome);
        // The answers go to the same route one after another, and the order of adding is the order
        // in which the service gives them.
        for (const FakeResponse &answer : answers)
            m_service->addRoute("GET", QStringLiteral("/self/brief"), answer);
        QCOMPARE(outcomeOf(SelfClient::get<SelfClient::Brief>(
                     base(), QStringLiteral("t"), QStringLiteral("/self/brief"), recordingWaits())),
            outcome);
        // Qt sends a GET again by itself once when the connection drops before any answer: there the
        // waits count the attempts.
        if (requests > 0)
            QCOMPARE(m_service->count("GET", QStringLiteral("/self/brief")), requests);
        QCOMPARE(m_waits, waits);
        const RecordedRequest request = m_service->requests().first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer t"));
        // A read has no body, so it must not claim a content type.
        QVERIFY(request.header("Content-Type").isEmpty());
        QVERIFY(request.header("Accept").isEmpty());
    }

    // Writes are sent once, busy or not; a body goes with its content type, none without one.
    void writesAreSentOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray(R"({"enabled":true})");
        QTest::newRow("POST JSON") << QByteArray("POST") << QByteArray(R"({"note_id":"n"})");
        QTest::newRow("POST empty") << QByteArray("POST") << QByteArray();
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
    }

    void writesAreSentOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        // A read would try a 503 three times, so the single request checked below shows that
        // writes take no part in the retry.
        m_service->addRoute(method, QStringLiteral("/self/x"), status(503));
        // Stays unset for an empty row, so the client is given no body at all rather than an empty
        // one, and Content-Type must then be missing.
        std::optional<QByteArray> sent;
        if (!body.isEmpty())
            sent = body;
        QCOMPARE(outcomeOf(SelfClient::send(
                     method, base(), QStringLiteral("t"), QStringLiteral("/self/x"), sent, recordingWaits())),
            QStringLiteral("SelfClient 503 HTTP 503"));
        QCOMPARE(m_service->count(method, QStringLiteral("/self/x")), 1);
        QVERIFY(m_waits.isEmpty());
        const RecordedRequest request = m_service->requests().first();
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Content-Type"), body.isEmpty() ? QByteArray() : QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer t"));
    }

    // A POST whose connection closes after the service read it, before any answer, reached the
    // service once: Qt's own resend on a new connection is never let through, whichever client
    // sends it (the assistant's helpers, a plain exchange, a body streamed from a device).
    void aDroppedPostIsWrittenOnce_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("context ingest") << QStringLiteral("ingest");
        QTest::newRow("episode") << QStringLiteral("episode");
        QTest::newRow("exchange from memory") << QStringLiteral("memory");
        QTest::newRow("exchange from a device") << QStringLiteral("device");
    }
    void aDroppedPostIsWrittenOnce()
    {
        QFETCH(QString, via);
        // One wildcard route answers all four ways of sending, whatever path they use under
        // /self/.
        m_service->addRoute("POST", QStringLiteral("/self/*"), FakeResponse::hungUp());
        QBuffer device;
        // The data goes in before open(), since QBuffer ignores setData() while open. The exchange
        // gets a bare pointer to the buffer, which must outlive it; outcomeOf finishes the task
        // within this scope.
        device.setData(R"({"x":1})");
        QVERIFY(device.open(QIODevice::ReadOnly));
        QString outcome;
        if (via == u"ingest") {
            outcome
                = outcomeOf(SelfClient::ingestContext(base(), QStringLiteral("t"), SelfClient::ContextIngestRequest()));
        } else if (via == u"episode") {
            outcome = outcomeOf(SelfClient::createEpisode(base(), QStringLiteral("t"), QStringLiteral("app_focus"),
                QStringLiteral("Editor"), QStringLiteral("20 min"), std::nullopt, std::nullopt, std::nullopt));
        } else {
            AccountHttp::Request request;
            request.method = "POST";
            request.url = SelfClient::address(base(), QStringLiteral("/self/x"));
            AccountHttp::Extras extras;
            if (via == u"memory")
                request.jsonBody = QByteArray(R"({"x":1})");
            else
                extras.bodyDevice = &device;
            outcome = outcomeOf(AccountHttp::exchange(std::move(request), std::move(extras)));
        }
        QCOMPARE(outcome, QStringLiteral("URLError %1").arg(int(UrlError::Code::networkConnectionLost)));
        // Counts the requests to all paths, so a resend would show wherever it went.
        QCOMPARE(m_service->requests().size(), 1);
        // Only these two rows send a body spelled out in this test; the helpers build their own.
        if (via == u"memory" || via == u"device")
            QCOMPARE(m_service->requests().first().body, QByteArray(R"({"x":1})"));
    }

    // A stop during the wait ends the read as a cancel and sends nothing more, with the injected
    // wait and with the timer's own (a minute long here, so the stop surely comes inside it).
    void cancelDuringBackOff_data()
    {
        QTest::addColumn<bool>("injected");
        QTest::newRow("injected wait") << true;
        QTest::newRow("timer") << false;
    }

    void cancelDuringBackOff()
    {
        QFETCH(bool, injected);
        // Retry-After 60 stretches the wait to a minute. Without it the timer row would have only
        // 400 ms in which to stop.
        m_service->addRoute("GET", QStringLiteral("/self/brief"), status(503, "60"));
        std::stop_source stop;
        SelfClient::CallOptions options;
        options.stop = stop.get_token();
        if (injected) {
            // Asks for the stop from inside the wait and returns at once, so the client meets it
            // as soon as the wait is over. stop is held by reference and outlives the task, which
            // ends within this function.
            options.sleep = [&stop](int) -> QCoro::Task<void> {
                stop.request_stop();
                co_return;
            };
        }
        // QCoro tasks start when they are created, not when awaited. The request is therefore
        // under way already, and the count below can reach 1 before outcomeOf runs the task to its
        // end.
        auto task
            = SelfClient::get<SelfClient::Brief>(base(), QStringLiteral("t"), QStringLiteral("/self/brief"), options);
        if (!injected) {
            QTRY_COMPARE(m_service->count("GET", QStringLiteral("/self/brief")), 1);
            stop.request_stop();
        }
        QCOMPARE(outcomeOf(std::move(task)), urlError(UrlError::Code::cancelled));
        QCOMPARE(m_service->count("GET", QStringLiteral("/self/brief")), 1);
    }

    // The base is trimmed of "/" at both ends; one that makes no address sends nothing.
    void bases_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("outcome");
        // With /v1, /v1/ and /v1// the request must have the same target, /v1/self/brief, with no
        // doubled slash.
        QTest::newRow("no slash") << QStringLiteral("/v1") << QStringLiteral("ok");
        QTest::newRow("one slash") << QStringLiteral("/v1/") << QStringLiteral("ok");
        QTest::newRow("two slashes") << QStringLiteral("/v1//") << QStringLiteral("ok");
        // The address is refused before anything goes out, so the service must see no request.
        QTest::newRow("a space") << QStringLiteral("/v 1") << urlError(UrlError::Code::badURL);
    }

    void bases()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, outcome);
        m_service->addRoute(
            "GET", QStringLiteral("/v1/self/brief"), FakeResponse::raw(200, kBrief, "application/json"));
        const QString baseURL = m_service->baseUrl().toString() + suffix;
        QCOMPARE(outcomeOf(SelfClient::get<SelfClient::Brief>(
                     baseURL, QStringLiteral("t"), QStringLiteral("/self/brief"), recordingWaits())),
            outcome);
        if (outcome == QLatin1String("ok")) {
            QCOMPARE(m_service->requests().size(), 1);
            QCOMPARE(m_service->requests().first().target, QByteArray("/v1/self/brief"));
        } else {
            QVERIFY(m_service->requests().isEmpty());
        }
    }

private:
    // Asked of the service on each call, because init makes a new one for each row.
    QString base() const { return m_service->baseUrl().toString(); }

    // The wait it puts in place returns at once, so a row with a 60000 ms wait does not take a
    // minute.
    SelfClient::CallOptions recordingWaits()
    {
        SelfClient::CallOptions options;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
        // stored function must live as long as the task it returns.
        options.sleep = [this](int milliseconds) -> QCoro::Task<void> {
            m_waits.append(milliseconds);
            co_return;
        };
        return options;
    }

    std::unique_ptr<FakeService> m_service;
    // Milliseconds, in the order the waits were asked for. One test object serves all rows, so
    // init has to clear the list.
    QList<int> m_waits;
};

MURMELA_TEST_GUILESS_MAIN(TestSelfRequests)
#include "tst_selfrequests.moc"
