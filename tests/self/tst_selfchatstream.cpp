/*
 * Drives the streamed chat call against a FakeService and checks what reaches the delta callback,
 * how the call ends and what it sent. The table test reduces a run to two comparable values, the
 * list of deltas and one outcome text, so that answers and errors fit the same columns. The tests
 * with a paused stream hold the call after its first event, then resume it, stop it or let its
 * silence limit run out. Each test body starts its own service and adds the route before the call,
 * so request counts begin at zero.
 */
#include <QtTest>

#include <stop_token>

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

const QByteArray kSse = "text/event-stream";
// All three members are present because the decoder insists: a row below leaves out message_id and
// ends in a json error.
const QByteArray kAnswer = R"({"answer":"Yes","mode":"reflect","message_id":"m2"})";

} // namespace

class TestSelfChatStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One answer sent whole; the deltas seen in order and how the call ended.
    void events_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QStringList>("deltas");
        QTest::addColumn<QString>("outcome");
        // The content type decides how the body is read: the same answer sent as application/json,
        // in the row "a JSON 2xx", is taken whole and not searched for data lines.
        const auto sse = [](const QByteArray &body) { return FakeResponse::raw(200, body, kSse); };
        // This is the text events() builds from a reply: the word answer, then its answer and
        // message_id.
        const QString yes = QStringLiteral("answer Yes m2");
        // Lines count one by one, not as blank-separated events: the event, id and comment lines
        // are passed over, and two data lines in a row are two objects. The empty delta is still
        // handed over, as an empty string. The answer ends the reading, so "late" never reaches
        // the callback.
        QTest::newRow("deltas, then the answer")
            << sse("event: delta\ndata: {\"delta\":\"Ye\"}\nid: 1\n\n: note\ndata: {\"delta\":\"\"}\n"
                   "data: {\"delta\":\"s\"}\nevent: done\ndata: "
                   + kAnswer + "\ndata: {\"delta\":\"late\"}\n")
            << QStringList {QStringLiteral("Ye"), QString(), QStringLiteral("s")} << yes;
        // The prefix includes its space. Without it neither line is recognised, so there is no
        // delta, and the stream ends without an answer.
        QTest::newRow("data: without its space") << sse("data:{\"delta\":\"a\"}\ndata:" + kAnswer + "\n")
                                                 << QStringList() << urlError(UrlError::Code::cannotParseResponse);
        // The marker does not stand in for an answer: the call fails, though the delta before it
        // stays delivered.
        QTest::newRow("a bracketed end marker")
            << sse("data: {\"delta\":\"a\"}\ndata: [DONE]\n") << QStringList {QStringLiteral("a")}
            << urlError(UrlError::Code::cannotParseResponse);
        // The delta takes precedence and the "answer" beside it is ignored. Taking it would fail
        // the decoding, as that object has no message_id.
        QTest::newRow("delta and answer in one object")
            << sse("data: {\"delta\":\"d\",\"answer\":\"no\"}\ndata: " + kAnswer + "\n")
            << QStringList {QStringLiteral("d")} << yes;
        // Only an error given as a string ends the call; this object is passed over and the answer
        // after it is returned.
        QTest::newRow("an error that is no text")
            << sse("data: {\"error\":{\"code\":1}}\ndata: " + kAnswer + "\n") << QStringList() << yes;
        // The string becomes the message of an error with the code -1. The CRLF endings must leave
        // no stray CR in it.
        QTest::newRow("an error event") << sse("data: {\"delta\":\"a\"}\r\ndata: {\"error\":\"quota\"}\r\n")
                                        << QStringList {QStringLiteral("a")} << QStringLiteral("SelfClient -1 quota");
        // The missing message_id makes this a decoding error, even though the deltas already gave
        // the same text.
        QTest::newRow("an answer without message_id after deltas")
            << sse("data: {\"delta\":\"a\"}\ndata: {\"answer\":\"a\",\"mode\":\"m\"}\n")
            << QStringList {QStringLiteral("a")} << QStringLiteral("json 0");
        // The key alone marks the object as the answer, so null gives a decoding error and not the
        // cannotParseResponse of a stream without one.
        QTest::newRow("an answer of null")
            << sse("data: {\"answer\":null}\n") << QStringList() << QStringLiteral("json 0");
        // A status of 200 and received deltas are not enough: no reply is pieced together from the
        // deltas.
        QTest::newRow("no answer") << sse("data: {\"delta\":\"a\"}\n") << QStringList {QStringLiteral("a")}
                                   << urlError(UrlError::Code::cannotParseResponse);
        // A bare CR ends a line too, and the last line counts although the stream closes without
        // ending it.
        QTest::newRow("CR endings, no last end")
            << sse("data: {\"delta\":\"a\"}\rdata: {\"delta\":\"b\"}\rdata: " + kAnswer)
            << QStringList {QStringLiteral("a"), QStringLiteral("b")} << yes;
        // The x's alone fill the limit, so the prefix and the JSON around them push the line over
        // it. None of the cut-off delta is handed over.
        QTest::newRow("an over-long line")
            << sse("data: {\"delta\":\"" + QByteArray(SelfClient::kMaxEventLineBytes, 'x') + "\"}\n") << QStringList()
            << urlError(UrlError::Code::dataLengthExceedsMaximum);
        QTest::newRow("a JSON 2xx") << FakeResponse::raw(200, kAnswer, "application/json") << QStringList() << yes;
        // The newline that ends the body is trimmed from the message, and the header's 5 is read
        // as seconds.
        QTest::newRow("a 429 with Retry-After 5")
            << FakeResponse::raw(429, "slow down\n").withHeader("Retry-After", "5") << QStringList()
            << QStringLiteral("SelfClient 429 slow down after 5");
    }

    void events()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QStringList, deltas);
        QFETCH(QString, outcome);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/chat"), response);
        QStringList seen;
        QString got;
        try {
            const SelfClient::ChatResponse reply = runTask(SelfClient::streamChat(service.baseUrl().toString(),
                QStringLiteral("t"), QStringLiteral("q"), QStringLiteral("reflect"), QString(), std::nullopt,
                [&seen](const QString &delta) { seen.append(delta); }));
            got = QStringLiteral("answer %1 %2").arg(reply.answer, reply.message_id);
        } catch (const HttpStatusError &e) {
            // This handler stands before the one for Error so that the Retry-After value gets into
            // the outcome. An answer without that header would read "after 0".
            got = QStringLiteral("%1 %2 %3 after %4")
                      .arg(e.domain())
                      .arg(e.code())
                      .arg(e.message())
                      .arg(e.retryAfterSeconds().value_or(0));
        } catch (const Error &e) {
            got = QStringLiteral("%1 %2").arg(e.domain()).arg(e.code());
            // Only errors of this domain are compared by message; for the others the domain and
            // code suffice, so their wording may change.
            if (e.domain() == QLatin1String("SelfClient"))
                got += QLatin1Char(' ') + e.message();
        }
        QCOMPARE(got, outcome);
        QCOMPARE(seen, deltas);
        // One request whatever the outcome: neither the 429 nor a stream that breaks off is tried
        // again within the call.
        QCOMPARE(service.count("POST", QStringLiteral("/self/chat")), 1);
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer t"));
        // The comparison is of the whole object, so it also shows that the empty persona prompt
        // and the absent context add no keys.
        QCOMPARE(request.jsonBody(),
            (QJsonObject {{QStringLiteral("message"), QStringLiteral("q")},
                {QStringLiteral("mode"), QStringLiteral("reflect")}, {QStringLiteral("stream"), true}}));
    }

    // An empty persona prompt is left out; one space is the user's and goes as it is.
    void personaPrompt_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one space") << QStringLiteral(" ") << true;
    }

    void personaPrompt()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, sent);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/chat"), FakeResponse::raw(200, "data: " + kAnswer + "\n", kSse));
        // The context is an empty string here, not nullopt, and is left out all the same.
        runTask(SelfClient::streamChat(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("q"),
            QStringLiteral("plan"), prompt, QString(), {}));
        const QJsonObject body = service.requests().first().jsonBody();
        QCOMPARE(body.contains(QLatin1String("persona_prompt")), sent);
        // A missing key reads as an empty string, so this line alone could not tell "absent" from
        // "empty"; the check above does.
        QCOMPARE(body.value(QLatin1String("persona_prompt")).toString(), sent ? prompt : QString());
        QVERIFY(!body.contains(QLatin1String("context_block")));
    }

    // A delta reaches its callback while the stream still runs: the rest is sent only once the
    // first delta has been seen.
    void deltasArriveAsTheyCome()
    {
        FakeService service;
        QVERIFY(service.start());
        FakeResponse stream
            = FakeResponse::events({"data: {\"delta\":\"a\"}", "data: {\"delta\":\"b\"}", "data: " + kAnswer});
        // The service sends one event and then waits for resumeEvents.
        stream.eventPauseAfter = 1;
        service.addRoute("POST", QStringLiteral("/self/chat"), stream);
        QStringList deltas;
        auto task = SelfClient::streamChat(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("q"),
            QStringLiteral("plan"), {}, {}, [&deltas](const QString &delta) { deltas.append(delta); });
        // Spins the event loop until the callback has run. The answer is not sent yet, so a client
        // that handed over its deltas at the end would time out here.
        QTRY_COMPARE(deltas, QStringList {QStringLiteral("a")});
        QVERIFY(!task.isReady());
        service.resumeEvents();
        QCOMPARE(runTask(std::move(task)).message_id, QStringLiteral("m2"));
        QCOMPARE(deltas, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    }

    // The client's own silence limit reads as a time-out, the caller's stop as a cancel; a delta
    // handed over before the stop stays delivered.
    void timeoutIsToldFromACancel_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("silence") << false << urlError(UrlError::Code::timedOut);
        QTest::newRow("stop") << true << urlError(UrlError::Code::cancelled);
    }

    void timeoutIsToldFromACancel()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, outcome);
        FakeService service;
        QVERIFY(service.start());
        FakeResponse stream = FakeResponse::events({"data: {\"delta\":\"a\"}", "data: " + kAnswer});
        stream.eventPauseAfter = 1;
        service.addRoute("POST", QStringLiteral("/self/chat"), stream);
        std::stop_source stop;
        SelfClient::CallOptions options;
        // Both rows pass the token, but only the stop row uses it. Its limit of 600000 ms is too
        // far off to interfere; the silence row has 300 ms.
        options.stop = stop.get_token();
        // The stream pauses after its first line: the limit or the stop ends it.
        options.timeoutMs = cancel ? 600000 : 300;
        QStringList deltas;
        auto task = SelfClient::streamChat(
            service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("q"), QStringLiteral("plan"), {}, {},
            [&deltas](const QString &delta) { deltas.append(delta); }, options);
        if (cancel) {
            // The stop waits for the delta, otherwise the call could end before there was anything
            // to keep.
            QTRY_COMPARE(deltas, QStringList {QStringLiteral("a")});
            stop.request_stop();
        }
        QString got;
        try {
            runTask(std::move(task));
            got = QStringLiteral("answer");
        } catch (const Error &e) {
            got = QStringLiteral("%1 %2").arg(e.domain()).arg(e.code());
        }
        QCOMPARE(got, outcome);
        // Checked for the stop alone, since the silence row never waited for its delta.
        if (cancel)
            QCOMPARE(deltas, QStringList {QStringLiteral("a")});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfChatStream)
#include "tst_selfchatstream.moc"
