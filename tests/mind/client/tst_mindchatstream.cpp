/*
 * Runs the streaming chat call against a local fake service and checks the callbacks, the final
 * answer and the errors. Each test starts its own service and adds the route before calling the
 * client; runTask() then drives the coroutine to its result or exception. Whole canned bodies
 * cover the reading of event lines, while paused, repeated and held replies control the timing.
 * The time-out test goes one layer down to MindHttp::exchange(), where the limits can be set.
 */
#include <QtTest>

#include <stop_token>

#include "account/UrlError.h"
#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Used both as the payload of a `data:` line and as a complete JSON reply. It needs the message
// id: an answer without one fails to decode, as a row below shows.
const QByteArray kAnswerEvent = R"({"answer":"Yes","message_id":"m2"})";

} // namespace

class TestMindChatStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each stream is sent as one body; `seen` lists the callbacks in order, `outcome` the answer
    // or the error (domain and code).
    void eventStreams_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QString>("outcome");
        // The charset parameter is there on purpose: the reply must be taken as a stream with it
        // present.
        const QByteArray sse = "text/event-stream; charset=utf-8";
        // Lines other than `data:` are passed over, and each data line is an event of its own
        // without a blank line to end it. The step has no detail and so prints a dash. The answer
        // ends the call, so the delta `late` is not reported.
        QTest::newRow("steps, deltas, answer")
            << sse
            << QByteArray("event: x\n: comment\n\ndata: {\"step\":{\"id\":\"r\",\"label\":\"L\"}}\n"
                          "data: {\"delta\":\"Ye\"}\ndata: {\"delta\":\"s\"}\ndata: ")
                + kAnswerEvent + "\ndata: {\"delta\":\"late\"}\n"
            << QStringList {QStringLiteral("step r L -"), QStringLiteral("delta Ye"), QStringLiteral("delta s")}
            << QStringLiteral("answer Yes");
        // An error text inside a stream with status 200 becomes a MindClient error with code -1.
        // Fragments delivered before it stay delivered. The lines end in CR LF here.
        QTest::newRow("error event") << sse << QByteArray("data: {\"delta\":\"a\"}\r\ndata: {\"error\":\"quota\"}\r\n")
                                     << QStringList {QStringLiteral("delta a")}
                                     << QStringLiteral("MindClient -1 quota");
        QTest::newRow("no space after data") << sse << "data:{\"delta\":\"a\"}\ndata:" + kAnswerEvent + "\n"
                                             << QStringList {QStringLiteral("delta a")} << QStringLiteral("answer Yes");
        // A lone CR ends a line too. The answer has no line end at all, so the end of the body
        // must complete the last line.
        QTest::newRow("CR endings") << sse << "data: {\"delta\":\"a\"}\rdata: {\"delta\":\"b\"}\rdata: " + kAnswerEvent
                                    << QStringList {QStringLiteral("delta a"), QStringLiteral("delta b")}
                                    << QStringLiteral("answer Yes");
        // Passed over without an error: a payload that is not JSON, an array, an error that is not
        // text and a step without an id. A line with both delta and answer counts as a delta, so
        // `no` does not become the answer.
        QTest::newRow("skipped lines")
            << sse
            << "data: word\ndata: [1]\ndata: {\"error\":{}}\ndata: {\"step\":{\"label\":\"x\"}}\n"
               "data: {\"delta\":\"d\",\"answer\":\"no\"}\ndata: "
                + kAnswerEvent + "\n"
            << QStringList {QStringLiteral("delta d")} << QStringLiteral("answer Yes");
        // With another content type the whole body is decoded as the answer, and no callback runs.
        QTest::newRow("not a stream") << QByteArray("application/json") << kAnswerEvent << QStringList()
                                      << QStringLiteral("answer Yes");
        // Fragments alone do not make an answer: a stream that closes without an answer event is
        // an error.
        QTest::newRow("ends without answer")
            << sse << QByteArray("data: {\"delta\":\"a\"}\n") << QStringList {QStringLiteral("delta a")}
            << QStringLiteral("URLError %1").arg(int(UrlError::Code::cannotDecodeContentData));
        QTest::newRow("answer without message id") << sse << QByteArray("data: {\"answer\":\"a\"}\n") << QStringList()
                                                   << QStringLiteral("MindClient.DecodingError");
        // The x's alone fill the limit, so with the text around them the line is over it. The call
        // fails and none of the line reaches the callback.
        QTest::newRow("over-long line")
            << sse << "data: {\"delta\":\"" + QByteArray(MindClient::kMaxEventLineBytes, 'x') + "\"}\n"
            << QStringList() << QStringLiteral("URLError %1").arg(int(UrlError::Code::dataLengthExceedsMaximum));
        QTest::newRow("failure status") << QByteArray("application/json") << QByteArray(R"({"error":"no notebook"})")
                                        << QStringList() << QStringLiteral("MindClient 404 no notebook");
    }

    void eventStreams()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, seen);
        QFETCH(QString, outcome);
        FakeService service;
        QVERIFY(service.start());
        // The status is read from the expected outcome to save a column: `MindClient 404 no
        // notebook` contains ` 404 ` and makes the service reply with 404, every other row with
        // 200.
        const int status = outcome.contains(QLatin1String(" 404 ")) ? 404 : 200;
        service.addRoute("POST", QStringLiteral("/*"), FakeResponse::raw(status, body, contentType));
        QStringList calls;
        const auto onStep = [&calls](const MindClient::ChatStep &step) {
            calls.append(
                QStringLiteral("step %1 %2 %3")
                    .arg(step.id, step.label.value_or(QStringLiteral("-")), step.detail.value_or(QStringLiteral("-"))));
        };
        const auto onDelta = [&calls](const QString &delta) { calls.append(QStringLiteral("delta ") + delta); };
        // The `true` asks for learning mode, which must show up twice in the request: as
        // `learning=1` in the query and as a field in the body.
        MindClient::ChatQuestion question {QStringLiteral("q"), std::nullopt, std::nullopt, true, {}};
        QString got;
        // Handlers are tried in order, so the decoding error stands before the general one and is
        // reported by its name.
        try {
            const MindClient::ChatResponse answer = runTask(MindClient::streamChat(
                service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n1"), question, onStep, onDelta));
            got = QStringLiteral("answer ") + answer.answer;
        } catch (const MindClient::DecodingError &) {
            got = QStringLiteral("MindClient.DecodingError");
        } catch (const Error &e) {
            got = e.domain() + QLatin1Char(' ') + QString::number(e.code());
            // Other domains are compared by domain and code only, so their message texts may
            // change without breaking a row.
            if (e.domain() == QLatin1String("MindClient"))
                got += QLatin1Char(' ') + e.message();
        }
        QCOMPARE(got, outcome);
        QCOMPARE(calls, seen);
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.query.query(), QStringLiteral("learning=1"));
        // Compares the exact bytes. The absent optional fields and the empty last field are left
        // out of the body, and `stream` is added by the client.
        QCOMPARE(request.body, QByteArray(R"({"learning":true,"message":"q","stream":true})"));
    }

    // A fragment reaches its callback while the stream still runs: the fake sends the rest only
    // once the first fragment has been seen.
    void fragmentsArriveAsTheyCome()
    {
        FakeService service;
        QVERIFY(service.start());
        FakeResponse stream
            = FakeResponse::events({"data: {\"delta\":\"a\"}", "data: {\"delta\":\"b\"}", "data: " + kAnswerEvent});
        // Holds the stream after its first event until resumeEvents() is called.
        stream.eventPauseAfter = 1;
        service.addRoute("POST", QStringLiteral("/*"), stream);
        QStringList deltas;
        // The task is kept instead of being run to its end, so the test can look in while the call
        // is still open. The callback writes to `deltas` by reference, so that list has to outlive
        // the task.
        auto task = MindClient::streamChat(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n"),
            {QStringLiteral("q"), std::nullopt, std::nullopt, false, {}}, {},
            [&deltas](const QString &delta) { deltas.append(delta); });
        // Waits while processing events, which lets the exchange move on without finishing the
        // task.
        QTRY_COMPARE(deltas, QStringList {QStringLiteral("a")});
        // This is the actual proof: had the fragment been handed over only at the end, the task
        // would be ready by now.
        QVERIFY(!task.isReady());
        service.resumeEvents();
        QCOMPARE(runTask(std::move(task)).message_id, QStringLiteral("m2"));
        QCOMPARE(deltas, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    }

    // A stop asked for in a callback ends the call at once, even inside one arriving piece.
    void stopInACallbackCancels()
    {
        FakeService service;
        QVERIFY(service.start());
        // All three events lie in one body, so the second delta may already have been received
        // when the first callback asks for the stop.
        service.addRoute("POST", QStringLiteral("/*"),
            FakeResponse::raw(200, "data: {\"delta\":\"a\"}\ndata: {\"delta\":\"b\"}\ndata: " + kAnswerEvent + "\n",
                "text/event-stream"));
        QStringList deltas;
        std::stop_source stop;
        try {
            runTask(MindClient::streamChat(
                service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n"),
                {QStringLiteral("q"), std::nullopt, std::nullopt, false, {}}, {},
                [&deltas, &stop](const QString &delta) {
                    deltas.append(delta);
                    // Takes effect before the next event is handed over: `b` must not be reported
                    // and the answer must not be returned.
                    stop.request_stop();
                },
                stop.get_token()));
            QFAIL("the answer came");
        } catch (const UrlError &e) {
            QCOMPARE(e.urlCode(), UrlError::Code::cancelled);
        }
        QCOMPARE(deltas, QStringList {QStringLiteral("a")});
    }

    // Qt ends a transfer time-out like an abort; the client's own limit reads as a time-out, a
    // stop request as a cancel.
    void timeoutIsToldFromACancel_data()
    {
        // A zero in `totalMs` means that the row sets no overall limit.
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("code");
        // The service holds its reply, so nothing arrives and the idle limit of 100 is what ends
        // the call.
        QTest::newRow("silence") << 100 << 0 << false << int(UrlError::Code::timedOut);
        // Lines keep coming, but the whole exchange is limited.
        QTest::newRow("whole exchange") << 600000 << 150 << false << int(UrlError::Code::timedOut);
        // The idle limit is out of reach here, so only the stop request can end the exchange.
        QTest::newRow("stop request") << 600000 << 0 << true << int(UrlError::Code::cancelled);
    }

    void timeoutIsToldFromACancel()
    {
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        QFETCH(bool, cancel);
        QFETCH(int, code);
        FakeService service;
        QVERIFY(service.start());
        if (totalMs > 0) {
            // Steady traffic keeps the idle limit from being the cause; the overall limit has to
            // end the exchange although data still arrives.
            service.addRoute("GET", QStringLiteral("/*"), FakeResponse::events(QList<QByteArray>(200, "data: {}"), 20));
        } else {
            service.addRoute("GET", QStringLiteral("/*"), FakeResponse::json(200, QJsonObject()));
            service.holdResponses();
        }
        std::stop_source stop;
        MindHttp::Exchange exchange;
        exchange.url = service.baseUrl(QStringLiteral("/mind/notebooks"));
        exchange.idleMs = idleMs;
        // Set only when the row gives a value; otherwise the exchange keeps its default instead of
        // receiving a zero.
        if (totalMs > 0)
            exchange.totalMs = totalMs;
        exchange.stop = stop.get_token();
        auto task = MindHttp::exchange(exchange);
        if (cancel) {
            // Waits until the request has reached the service, so that the stop meets a running
            // exchange and not one that has yet to start.
            QTRY_COMPARE(service.heldCount(), 1);
            stop.request_stop();
        }
        try {
            runTask(std::move(task));
            QFAIL("no error");
        } catch (const UrlError &e) {
            // Compared as int because the table column holds the code as a plain number.
            QCOMPARE(int(e.urlCode()), code);
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatStream)
#include "tst_mindchatstream.moc"
