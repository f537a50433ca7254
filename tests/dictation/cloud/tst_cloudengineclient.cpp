/*
 * Drives CloudEngineClient, which turns one whole recording into text, against a fake HTTP and
 * WebSocket service and checks both what is sent and how the call ends. With its REST flag set,
 * transcribe() uploads a multipart form; without it, the client tries the socket first and uploads
 * by REST when that attempt fails. Socket rules are tested through transcribeWebSocket(), since
 * the fallback in transcribe() would hide the socket's own error. The usual order in a test is to
 * script the service, run the call to its end, then read the recorded requests, frames and close
 * codes. Tests that expect a failure fold texts and error into one Ending, so success and failure
 * rows share the same checks.
 */
#include <QtTest>

#include <QRegularExpression>

#include "account/UrlError.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/DictationSocket.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::CloudEngineClient;
using murmela::CloudError;
using murmela::test::CloudService;
using murmela::test::FakeResponse;
using murmela::test::runTask;
using murmela::test::SocketStep;
using namespace std::chrono_literals;

namespace {

// The Authorization checks below spell out "Bearer tok-123", so a change here has to be made there
// too.
const QString kToken = QStringLiteral("tok-123");

// What a call ended with: its texts, or the error's domain, code and message.
struct Ending
{
    // Both texts stay empty when the call failed, so a row that expects an error also proves that
    // no text came back.
    QString raw;
    QString polished;
    QString domain;
    // Success rows expect 0 here together with an empty domain. Tests that compare the code alone
    // rely on a real error having another value.
    int code = 0;
    QString message;
};

// Takes the task by value and moves it on, because a QCoro task cannot be copied. failureOf()
// fills the optional on success; if it stays unset, the texts fall back to empty strings while the
// error fields come from the returned Failure.
Ending endingOf(QCoro::Task<murmela::CloudEngineResult> task)
{
    std::optional<murmela::CloudEngineResult> result;
    const murmela::test::Failure failure = murmela::test::failureOf(std::move(task), &result);
    return {result ? result->rawText : QString(), result ? result->polishedText : QString(), failure.domain,
        failure.code, failure.message};
}

const QString kCloud = QLatin1String(CloudError::kDomain);
// The codes are plain ints because Ending and the int columns of the data tables hold ints, and
// QCOMPARE wants the same type on both sides.
constexpr int kServer = int(CloudError::Code::server);
constexpr int kBadResponse = int(CloudError::Code::badResponse);
constexpr int kTimeout = int(CloudError::Code::timeout);

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its _data
// table, so no row sees the temporary home of another. The services and clients are locals of the
// test functions, so no connection state passes between tests either.
class TestCloudEngineClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;

    // Shortens the wait for one socket message to 300 ms, so that tests with a silent socket end
    // quickly. The other limits keep their defaults; a script that delays a message by more than
    // 300 ms needs its own Limits.
    static CloudEngineClient::Limits shortLimits()
    {
        CloudEngineClient::Limits limits;
        limits.socketRead = 300ms;
        return limits;
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // The header takes 44 bytes. The size at offset 4 counts what follows that field, 36 bytes of
    // header plus the audio, and the size at offset 40 counts the audio alone. Half a second at
    // 32000 bytes per second is 16000 bytes, giving 16036 and 16000.
    void wavHeaderForUpload()
    {
        const QByteArray wav = CloudEngineClient::sttBuildWAV(QByteArray());
        QCOMPARE(wav.size(), 44);
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), 36u);
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), 0u);
        const QByteArray pcm = murmela::test::speech(0.5);
        const QByteArray full = CloudEngineClient::sttBuildWAV(pcm);
        QCOMPARE(qFromLittleEndian<quint32>(full.constData() + 4), quint32(36 + pcm.size()));
        QCOMPARE(qFromLittleEndian<quint32>(full.constData() + 40), quint32(pcm.size()));
        QCOMPARE(full.mid(44), pcm);
    }

    // The language column lists what the caller passes and languageText what the form must carry.
    // REST sends one language, the first of the list, and an empty text when the list is empty.
    void multipartBytes_data()
    {
        QTest::addColumn<QStringList>("language");
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QByteArray>("languageText");
        QTest::newRow("no audio, automatic language") << QStringList() << QByteArray() << QByteArray();
        QTest::newRow("two languages send the first") << QStringList {QStringLiteral("ru"), QStringLiteral("en")}
                                                      << QByteArray("\x01\x02\x03\x04", 4) << QByteArray("ru");
        // An empty first entry is sent as it is; the client does not move on to "en".
        QTest::newRow("empty first language")
            << QStringList {QString(), QStringLiteral("en")} << QByteArray("\x10\x00", 2) << QByteArray();
    }

    // Compares the whole body byte for byte, so part order, line ends and the closing boundary are
    // all fixed. A new form field, or a changed order of the present ones, has to be repeated in
    // the expected text.
    void multipartBytes()
    {
        QFETCH(QStringList, language);
        QFETCH(QByteArray, pcm);
        QFETCH(QByteArray, languageText);
        CloudService service;
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("polished_text"), QStringLiteral("Hi.")}}));
        CloudEngineClient client;
        runTask(client.transcribe(service.base(), kToken, pcm, murmela::test::mailContext(), language, {}, true));

        const auto requests = service.http.requests("POST", QStringLiteral("/v1/dictation/transcribe"));
        QCOMPARE(requests.size(), 1);
        const auto &request = requests.first();
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
        const QByteArray contentType = request.header("content-type");
        // The boundary differs from run to run, so only its shape can be checked: "Boundary-" and
        // an upper-case UUID. The captured group is then used to build the expected body, which
        // proves that header and body use the same boundary.
        static const QRegularExpression form(QStringLiteral(
            "^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
        const auto match = form.match(QString::fromLatin1(contentType));
        QVERIFY2(match.hasMatch(), contentType.constData());
        const QByteArray b = match.captured(1).toLatin1();

        // Builds the WAV header by hand instead of calling sttBuildWAV(), so that an error there
        // cannot cancel itself out. The two size fields start as zeros and are filled in below: 4
        // bytes of audio give 40 at offset 4 and 4 at offset 40.
        QByteArray header("RIFF", 4);
        header += QByteArray::fromHex("00000000") + "WAVEfmt " + QByteArray::fromHex("1000000001000100803e0000007d0000")
            + QByteArray::fromHex("02001000") + "data" + QByteArray::fromHex("00000000");
        qToLittleEndian<quint32>(quint32(36 + pcm.size()), header.data() + 4);
        qToLittleEndian<quint32>(quint32(pcm.size()), header.data() + 40);
        // The order is context, language, audio. The language part is present even when its text
        // is empty, and the last boundary ends in two more dashes, which closes the form.
        const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\n"
            + murmela::test::kMailContextJson + "\r\n--" + b
            + "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n" + languageText + "\r\n--" + b
            + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"audio.wav\"\r\n"
              "Content-Type: audio/wav\r\n\r\n"
            + header + pcm + "\r\n--" + b + "--\r\n";
        QCOMPARE(request.body, expected);
    }

    // One client makes both calls, so a boundary made once per client and then kept would fail
    // here. The rest of the content type is fixed, which leaves the boundary as the part that can
    // differ.
    void boundaryIsFreshForEachRequest()
    {
        CloudService service;
        service.http.addRoute(
            "POST", QStringLiteral("/v1/dictation/transcribe"), FakeResponse::json(200, QJsonObject {}));
        CloudEngineClient client;
        for (int i = 0; i < 2; ++i)
            runTask(client.transcribe(service.base(), kToken, {}, {}, {}, {}, true));
        const auto requests = service.http.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).header("content-type") != requests.at(1).header("content-type"));
    }

    // On success the raw text falls back to the polished one, but not the other way round. On a
    // failure status the message comes from a string "error" member, or else from the body itself.
    // An empty domain with code 0 stands for success.
    void restReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("both texts") << 200 << QByteArray(R"({"raw_text":"hi there","polished_text":"Hi there."})")
                                    << "hi there"
                                    << "Hi there." << QString() << 0 << QString();
        QTest::newRow("polished only is also the raw text") << 200 << QByteArray(R"({"polished_text":"Hi."})") << "Hi."
                                                            << "Hi." << QString() << 0 << QString();
        // Status 201 counts as success just like 200. The missing polished text stays empty, so a
        // caller can tell that no polishing came back.
        QTest::newRow("raw only leaves polished empty")
            << 201 << QByteArray(R"({"raw_text":"hi"})") << "hi" << QString() << QString() << 0 << QString();
        // A member of the wrong type is treated as absent and does not fail the reply.
        QTest::newRow("polished not a string") << 200 << QByteArray(R"({"polished_text":5,"raw_text":"x"})") << "x"
                                               << QString() << QString() << 0 << QString();
        // The body parses as JSON but is not an object, which is a bad response. Text that does
        // not parse at all, as in the "plain text" row, ends in the JSON parse error's own domain
        // instead.
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << QString() << QString() << kCloud << kBadResponse
                               << "Invalid server response";
        QTest::newRow("bare number") << 200 << QByteArray("42") << QString() << QString() << kCloud << kBadResponse
                                     << "Invalid server response";
        QTest::newRow("plain text") << 200 << QByteArray("all good") << QString() << QString()
                                    << QString::fromLatin1(murmela::JsonParseError::kDomain) << 1 << QString();
        QTest::newRow("error member") << 500 << QByteArray(R"({"error":"quota exceeded","code":7})") << QString()
                                      << QString() << kCloud << kServer << "quota exceeded";
        QTest::newRow("error not a string is the body")
            << 400 << QByteArray(R"({"error":3})") << QString() << QString() << kCloud << kServer << R"({"error":3})";
        QTest::newRow("plain failure body")
            << 502 << QByteArray("Bad gateway") << QString() << QString() << kCloud << kServer << "Bad gateway";
        // An empty body is valid UTF-8, so the message is empty as well. The fixed text "REST
        // failed" stands in when the bytes cannot be decoded, as in the next row.
        QTest::newRow("empty failure body")
            << 503 << QByteArray() << QString() << QString() << kCloud << kServer << QString();
        QTest::newRow("failure body not UTF-8")
            << 500 << QByteArray("\xff\xfe\xfd", 3) << QString() << QString() << kCloud << kServer << "REST failed";
    }

    // Runs each reply through transcribe() with REST preferred, so no socket attempt can change
    // the ending.
    void restReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        CloudService service;
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"), FakeResponse::raw(status, body));
        CloudEngineClient client;
        const Ending ending
            = endingOf(client.transcribe(service.base(), kToken, murmela::test::speech(0.1), {}, {}, {}, true));
        QCOMPARE(ending.domain, domain);
        QCOMPARE(ending.code, code);
        // The parser's message text is not part of the contract, so for parse errors only domain
        // and code are compared; the message column of that row is ignored.
        if (domain != QLatin1String(murmela::JsonParseError::kDomain))
            QCOMPARE(ending.message, message);
        QCOMPARE(ending.raw, raw);
        QCOMPARE(ending.polished, polished);
        // One request even after a 5xx status: the client does not repeat a failed upload.
        QCOMPARE(service.http.count("POST", QStringLiteral("/v1/dictation/transcribe")), 1);
    }

    void invalidAddress_data()
    {
        QTest::addColumn<bool>("preferREST");
        QTest::newRow("REST") << true;
        QTest::newRow("socket, then REST") << false;
    }

    // No service is started, because the address must be rejected before anything is sent. Without
    // the REST flag the socket attempt comes first, yet the caller gets the same invalidURL error
    // as with REST alone.
    void invalidAddress()
    {
        QFETCH(bool, preferREST);
        CloudEngineClient client;
        const Ending ending
            = endingOf(client.transcribe(QStringLiteral("not an address"), kToken, {}, {}, {}, {}, preferREST));
        QCOMPARE(ending.domain, kCloud);
        QCOMPARE(ending.code, int(CloudError::Code::invalidURL));
        QCOMPARE(ending.message, QStringLiteral("Invalid API URL"));
    }

    // https becomes wss and http becomes ws, while host, port and base path stay and
    // "/dictation/ws" is added at the end. Another scheme passes through unchanged, so a base that
    // already says wss works too.
    void socketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("https") << "https://api.example.org/v1"
                               << "wss://api.example.org/v1/dictation/ws";
        QTest::newRow("http") << "http://127.0.0.1:8080/v1"
                              << "ws://127.0.0.1:8080/v1/dictation/ws";
        QTest::newRow("other scheme stays") << "wss://api.example.org"
                                            << "wss://api.example.org/dictation/ws";
    }

    void socketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QCOMPARE(murmela::DictationSocket::address(base).toString(), address);
    }

    // Follows one successful exchange from handshake to close: the start frame, the whole
    // recording in a single append, then the commit, after which the service sends two interim
    // texts and the final one.
    void socketExchange()
    {
        CloudService service;
        service.socket.onConnect({SocketStep::auth()});
        // The replies are tied to the commit frame, so they cannot arrive before the audio has
        // been sent. The 20 ms pause makes the second partial a separate, later message.
        service.socket.onFrame(QStringLiteral("commit"),
            {SocketStep::partial(QStringLiteral("hel")), SocketStep::partial(QStringLiteral("hello")).after(20),
                SocketStep::final(QStringLiteral("Hello."), QStringLiteral("hello"))});
        const QByteArray pcm = murmela::test::speech(1.5);
        CloudEngineClient client;
        QStringList partials;
        const auto result = runTask(client.transcribe(
            service.base(), kToken, pcm, murmela::test::mailContext(), {QStringLiteral("en"), QStringLiteral("ru")},
            [&](const QString &text) { partials.append(text); }, false));

        QCOMPARE(result.polishedText, QStringLiteral("Hello."));
        QCOMPARE(result.rawText, QStringLiteral("hello"));
        QCOMPARE(partials, (QStringList {QStringLiteral("hel"), QStringLiteral("hello")}));
        // After a good socket result no REST upload may follow, or the same recording would be
        // transcribed twice.
        QCOMPARE(service.http.requests().size(), 0);
        QCOMPARE(service.socket.handshakes().size(), 1);
        QCOMPARE(service.socket.handshakes().first().header("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(service.socket.handshakes().first().path, QStringLiteral("/v1/dictation/ws"));
        QCOMPARE(service.socket.frameTypes(),
            (QStringList {QStringLiteral("start"), QStringLiteral("append"), QStringLiteral("commit")}));

        const QJsonObject start = service.socket.frames().at(0);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(start.value(QLatin1String("session_id")).toString())
                    .hasMatch());
        // The socket sends the full language list, unlike the REST form, which sends the first
        // entry alone.
        QCOMPARE(start.value(QLatin1String("language")).toArray(),
            (QJsonArray {QStringLiteral("en"), QStringLiteral("ru")}));
        QCOMPARE(start.value(QLatin1String("mode")).toString(), QStringLiteral("dictation"));
        QCOMPARE(start.value(QLatin1String("engine")).toString(), QStringLiteral("cloud"));
        // Both sides are compared as parsed objects, so member order and white space do not matter
        // here, while the REST form is checked against the exact bytes.
        QCOMPARE(start.value(QLatin1String("context")).toObject(),
            QJsonDocument::fromJson(murmela::test::kMailContextJson).object());

        const QJsonObject append = service.socket.frames().at(1);
        // The default of -1 tells a missing position from a real 0.
        QCOMPARE(append.value(QLatin1String("position")).toInt(-1), 0);
        const QJsonObject packet = append.value(QLatin1String("packets")).toObject();
        QCOMPARE(packet.value(QLatin1String("audio_encoding")).toString(), QStringLiteral("pcm_s16le"));
        QCOMPARE(packet.value(QLatin1String("sample_rate")).toInt(), 16000);
        QCOMPARE(packet.value(QLatin1String("channels")).toInt(), 1);
        QCOMPARE(packet.value(QLatin1String("byte_encoding")).toString(), QStringLiteral("base64"));
        // The duration follows from the byte count: 16000 samples per second of 2 bytes each make
        // 32000 bytes per second, so 48000 bytes last 1.5 s.
        QCOMPARE(packet.value(QLatin1String("packet_duration_sec")).toDouble(), 1.5);
        QCOMPARE(packet.value(QLatin1String("volumes")).toArray(), QJsonArray {0.5});
        QCOMPARE(packet.value(QLatin1String("chunks")).toArray().size(), 1);
        QCOMPARE(murmela::test::pcmOf(append), pcm);
        // The total must match the number of append frames, here one, and not the number of
        // samples or bytes.
        QCOMPARE(service.socket.frames().at(2).value(QLatin1String("total_packets")).toInt(), 1);

        // The call can return before the service has seen the close, so this check polls instead
        // of comparing at once.
        QTRY_COMPARE(service.socket.closeCodes(), QList<int> {1001});
        QCOMPARE(client.webSocket(), nullptr);
    }

    // Each row is a list of service messages with the interim texts the caller must see and the
    // way the call must end. Most rows put their odd message before a normal final one, to show
    // that it is skipped and the exchange goes on.
    void socketMessages_data()
    {
        QTest::addColumn<QList<SocketStep>>("messages");
        QTest::addColumn<QStringList>("partials");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const auto final = SocketStep::final(QStringLiteral("Done."), QStringLiteral("done"));
        // An empty preview_text still takes precedence over raw_text, so "x" is not used in its
        // place, and an empty interim text is not handed to the callback.
        QTest::newRow("empty preview beside raw text passes nothing on")
            << QList<SocketStep> {SocketStep::text(R"({"status":"partial","body":{"preview_text":"","raw_text":"x"}})"),
                   final}
            << QStringList() << "done"
            << "Done." << QString() << 0 << QString();
        QTest::newRow("raw text alone is the interim text")
            << QList<SocketStep> {SocketStep::text(R"({"status":"partial","body":{"raw_text":"so far"}})"), final}
            << QStringList {QStringLiteral("so far")} << "done"
            << "Done." << QString() << 0 << QString();
        // Messages the client does not know, and valid JSON that is not an object, are ignored. In
        // a REST reply a JSON array is an error; here it must not end the exchange.
        QTest::newRow("partial without body, unknown and statusless messages are skipped")
            << QList<SocketStep> {SocketStep::text(R"({"status":"partial"})"),
                   SocketStep::text(R"({"status":"queued"})"), SocketStep::text(R"({"body":{}})"),
                   SocketStep::text("[1]"), SocketStep::text("7"), final}
            << QStringList() << "done"
            << "Done." << QString() << 0 << QString();
        QTest::newRow("final with raw text only")
            << QList<SocketStep> {SocketStep::text(R"({"status":"final","body":{"raw_text":"only raw"}})")}
            << QStringList() << "only raw" << QString() << QString() << 0 << QString();
        // Binary frames are read like text frames as long as they hold UTF-8. Bytes that do not
        // decode are skipped, as the next row shows, and do not count as a parse error.
        QTest::newRow("binary final") << QList<SocketStep> {SocketStep::binary(
            R"({"status":"final","body":{"polished_text":"Bin.","raw_text":"bin"}})")}
                                      << QStringList() << "bin"
                                      << "Bin." << QString() << 0 << QString();
        QTest::newRow("binary that is not UTF-8 is skipped")
            << QList<SocketStep> {SocketStep::binary(QByteArray("\xff\xfe", 2)), final} << QStringList() << "done"
            << "Done." << QString() << 0 << QString();
        QTest::newRow("error with message")
            << QList<SocketStep> {SocketStep::error(QStringLiteral("no credits"))} << QStringList() << QString()
            << QString() << kCloud << kServer << "no credits";
        QTest::newRow("error without message")
            << QList<SocketStep> {SocketStep::text(R"({"status":"error"})")} << QStringList() << QString() << QString()
            << kCloud << kServer << "Unknown error";
        // A final message whose body is not an object ends the call at once with badResponse,
        // since no better answer can be expected after it.
        QTest::newRow("final without body")
            << QList<SocketStep> {SocketStep::text(R"({"status":"final","body":"x"})")} << QStringList() << QString()
            << QString() << kCloud << kBadResponse << "Invalid server response";
        // A text frame that does not parse ends the call, whereas undecodable binary is passed
        // over.
        QTest::newRow("not JSON") << QList<SocketStep> {SocketStep::text("status: final")} << QStringList() << QString()
                                  << QString() << QString::fromLatin1(murmela::JsonParseError::kDomain) << 1
                                  << QString();
    }

    // Calls transcribeWebSocket() directly, so the socket's error reaches the test and is not
    // replaced by the outcome of a REST attempt. The short read limit keeps a row from hanging if
    // its closing message is wrongly skipped.
    void socketMessages()
    {
        QFETCH(QList<SocketStep>, messages);
        QFETCH(QStringList, partials);
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        CloudService service;
        service.socket.onFrame(QStringLiteral("commit"), messages);
        CloudEngineClient client(shortLimits());
        QStringList seen;
        const Ending ending = endingOf(client.transcribeWebSocket(service.base(), kToken, murmela::test::speech(0.2),
            {}, {}, [&](const QString &text) { seen.append(text); }));
        QCOMPARE(ending.domain, domain);
        QCOMPARE(ending.code, code);
        if (domain != QLatin1String(murmela::JsonParseError::kDomain))
            QCOMPARE(ending.message, message);
        QCOMPARE(ending.raw, raw);
        QCOMPARE(ending.polished, polished);
        QCOMPARE(seen, partials);
        // Every ending closes the socket as going away.
        QTRY_COMPARE(service.socket.closeCodes(), QList<int> {1001});
    }

    // The auth message alone does not finish a call. With nothing after it, the read gives up
    // after 300 ms with a cloud time-out, and the client still closes the socket properly.
    void silentSocketEndsAtTheReadLimit()
    {
        CloudService service;
        service.socket.onConnect({SocketStep::auth()});
        CloudEngineClient client(shortLimits());
        const Ending ending = endingOf(client.transcribeWebSocket(service.base(), kToken, {}, {}, {}, {}));
        QCOMPARE(ending.domain, kCloud);
        QCOMPARE(ending.code, kTimeout);
        QTRY_COMPARE(service.socket.closeCodes(), QList<int> {1001});
    }

    void readLimitCountsEachRead()
    {
        // Messages 250 ms apart outlast one 600 ms read limit in all, but never within one read.
        CloudService service;
        QList<SocketStep> steps;
        // Three partials and the final message, 250 ms apart, put the final at about 1000 ms. A
        // single 600 ms limit over the whole exchange would fail here, while one that starts anew
        // with each read passes.
        for (int i = 0; i < 3; ++i)
            steps.append(SocketStep::partial(QString::number(i)).after(250));
        steps.append(SocketStep::final(QStringLiteral("Late."), QStringLiteral("late")).after(250));
        service.socket.onFrame(QStringLiteral("commit"), steps);
        CloudEngineClient::Limits limits;
        limits.socketRead = 600ms;
        CloudEngineClient client(limits);
        // The last argument is an empty callback although partials do arrive, so the client has to
        // check it before calling.
        const auto result = runTask(client.transcribeWebSocket(service.base(), kToken, {}, {}, {}, {}));
        QCOMPARE(result.polishedText, QStringLiteral("Late."));
    }

    // The client reads at most 120 messages per attempt. Of the 130 partials the first 120 reach
    // the callback, then the attempt ends as a time-out and the final message, number 131, is not
    // used. The messages come without delay, so the 300 ms read limit plays no part.
    void messageCapEndsTheAttempt()
    {
        CloudService service;
        QList<SocketStep> steps;
        for (int i = 0; i < 130; ++i)
            steps.append(SocketStep::partial(QStringLiteral("p%1").arg(i)));
        steps.append(SocketStep::final(QStringLiteral("Too late."), QStringLiteral("too late")));
        service.socket.onFrame(QStringLiteral("commit"), steps);
        CloudEngineClient client(shortLimits());
        int partials = 0;
        const Ending ending = endingOf(
            client.transcribeWebSocket(service.base(), kToken, {}, {}, {}, [&](const QString &) { ++partials; }));
        QCOMPARE(ending.domain, kCloud);
        QCOMPARE(ending.code, kTimeout);
        QCOMPARE(partials, 120);
    }

    // Four ways for the socket to fail, all of which must lead to the REST upload. A refusal of 0
    // means that the upgrade is accepted, and an empty logged text means that just the general log
    // wording is checked.
    void fallbackToRest_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QList<SocketStep>>("onStart");
        QTest::addColumn<QString>("logged");
        QTest::newRow("upgrade refused") << 401 << QList<SocketStep>() << QString();
        QTest::newRow("dropped after start") << 0 << QList<SocketStep> {SocketStep::drop()} << QString();
        QTest::newRow("server error") << 0 << QList<SocketStep> {SocketStep::error(QStringLiteral("engine down"))}
                                      << "WSS failed: engine down, trying REST";
        // Nothing follows the auth message, so this row reaches REST only after the 300 ms read
        // limit has passed.
        QTest::newRow("silent socket") << 0 << QList<SocketStep> {SocketStep::auth()} << QString();
    }

    void fallbackToRest()
    {
        QFETCH(int, refusal);
        QFETCH(QList<SocketStep>, onStart);
        QFETCH(QString, logged);
        CloudService service;
        if (refusal)
            service.socket.refuseWith(FakeResponse::json(refusal, QJsonObject {}));
        // The onStart steps run when the commit frame arrives, that is, after the audio has been
        // sent.
        service.socket.onFrame(QStringLiteral("commit"), onStart);
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("raw_text"), QStringLiteral("rest")},
                    {QStringLiteral("polished_text"), QStringLiteral("Rest.")}}));
        const QByteArray pcm = murmela::test::speech(0.75);
        CloudEngineClient client(shortLimits());
        const auto result = runTask(client.transcribe(service.base(), kToken, pcm, {}, {}, {}, false));
        QCOMPARE(result.polishedText, QStringLiteral("Rest."));
        QCOMPARE(result.rawText, QStringLiteral("rest"));
        const auto uploads = service.http.requests("POST", QStringLiteral("/v1/dictation/transcribe"));
        QCOMPARE(uploads.size(), 1);
        // The upload must hold the complete recording, even if the socket had already received the
        // audio before it failed.
        QVERIFY(uploads.first().body.contains(CloudEngineClient::sttBuildWAV(pcm)));
        const QString log = murmela::test::loggedText();
        // The log has to name the failed socket attempt and the switch to REST. On a mismatch the
        // whole log is printed, because the exact wording of transport errors is not fixed here.
        QVERIFY2(log.contains(QStringLiteral("WSS failed: ")) && log.contains(QStringLiteral(", trying REST")),
            qPrintable(log));
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
    }

    // Preferring REST also rules out the opposite fallback: when the upload fails, the error goes
    // to the caller, with no socket attempt and no second upload.
    void preferredRestOpensNoSocket()
    {
        CloudService service;
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"), FakeResponse::raw(500, "down"));
        CloudEngineClient client;
        const Ending ending = endingOf(client.transcribe(service.base(), kToken, {}, {}, {}, {}, true));
        QCOMPARE(ending.code, kServer);
        QCOMPARE(service.socket.handshakes().size(), 0);
        QCOMPARE(service.http.count("POST", QStringLiteral("/v1/dictation/transcribe")), 1);
    }

    // Two limits apply to a REST call, and the one that runs out first decides the kind of error:
    // the limit for the call gives a CloudError, the limit for the request a UrlError. Callers
    // that tell errors apart by domain depend on this.
    void timeLimits_data()
    {
        QTest::addColumn<int>("preferredMs");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::newRow("the call's limit is a cloud time-out") << 200 << 60000 << kCloud << kTimeout;
        QTest::newRow("the request's own limit is the transport's")
            << 60000 << 200 << QString::fromLatin1(murmela::UrlError::kDomain)
            << int(murmela::UrlError::Code::timedOut);
    }

    void timeLimits()
    {
        QFETCH(int, preferredMs);
        QFETCH(int, requestMs);
        QFETCH(QString, domain);
        QFETCH(int, code);
        CloudService service;
        // The reply is held back for 3000 ms, far beyond the 200 ms limit under test and well
        // below the other one of 60000 ms, so just one limit can be the cause.
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            FakeResponse::json(200, QJsonObject {}).withDelay(3000));
        CloudEngineClient::Limits limits;
        limits.preferredREST = std::chrono::milliseconds(preferredMs);
        limits.request = std::chrono::milliseconds(requestMs);
        CloudEngineClient client(limits);
        const Ending ending = endingOf(client.transcribe(service.base(), kToken, {}, {}, {}, {}, true));
        QCOMPARE(ending.domain, domain);
        QCOMPARE(ending.code, code);
    }

    // The caller's deadline covers the socket attempt and the fallback together. If REST started
    // with a fresh limit, the call could go on well past the 300 ms granted.
    void callerLimitEndsTheFallbackToo()
    {
        // The socket stays silent past the caller's limit; the REST attempt is then not made.
        CloudService service;
        // The route would answer with success, so a REST attempt made by mistake would show both
        // in the ending and in the request count.
        service.http.addRoute(
            "POST", QStringLiteral("/v1/dictation/transcribe"), FakeResponse::json(200, QJsonObject {}));
        CloudEngineClient client;
        const Ending ending = endingOf(
            client.transcribe(service.base(), kToken, {}, {}, {}, {}, false, murmela::CloudDeadline::in(300ms)));
        QCOMPARE(ending.domain, kCloud);
        QCOMPARE(ending.code, kTimeout);
        QCOMPARE(service.http.count("POST", QStringLiteral("/v1/dictation/transcribe")), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below it,
// where the full class is known.
MURMELA_TEST_GUILESS_MAIN(TestCloudEngineClient)
#include "tst_cloudengineclient.moc"
