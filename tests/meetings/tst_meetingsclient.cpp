/*
 * Drives the meetings HTTP client against a local fake service and compares the requests it sends
 * and the records it reads back. A typical test registers routes on m_service, runs a client call
 * to its end with runTask, then inspects the recorded requests. init() builds a new service and
 * base URL before each test function and data row, so nothing recorded by one case is counted in
 * the next. The upload test also uses the service as its storage host, and there the switch for
 * plain http has to be on for the first transfers and off before the refusals are checked.
 */
#include <QtTest>

#include <QJsonArray>
#include <QTemporaryDir>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "meetings/client/MeetingsClient.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

// Expected back in the Authorization header as "Bearer tok", so the endpoint test has to change
// along with this value.
const QString kToken = QStringLiteral("tok");

// The smallest meeting the tests compare: id "m1" and title "Standup". It serves as the whole
// reply for create and meeting, and nested under "meeting" for the template call.
QJsonObject meetingJson()
{
    return {{QStringLiteral("id"), QStringLiteral("m1")}, {QStringLiteral("title"), QStringLiteral("Standup")}};
}

// Only the position in milliseconds and the note vary, since the transcript built from a marker is
// checked for its times and text alone.
MeetingHighlightMarker marker(qint64 at, const QString &note)
{
    return {QStringLiteral("k"), at, note, QStringLiteral("2026-01-01T00:00:00Z")};
}

} // namespace

class TestMeetingsClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row. A failed QVERIFY
    // here keeps that case from running, so the tests can use m_service without checking it.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // The base ends in two slashes on purpose. The routes are registered with single slashes,
        // as in "/v1/meetings/usage", so a client that merely appended its path to the base would
        // miss them.
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString() + QStringLiteral("//");
    }

    // Each call: its method and path, the body it sends and what it reads back.
    void callsTheirEndpoints_data()
    {
        // The column types must match the QFETCH types. A bare literal streamed into a row is
        // stored as a QString, which is why the method is wrapped in QByteArray and the path is
        // not.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QJsonObject>("sent");
        // Stands for "no body sent" in the last column and for an empty JSON object as the reply
        // in the complete row.
        const QJsonObject none;
        QTest::newRow("usage") << QByteArray("GET") << "/v1/meetings/usage"
                               << QJsonObject {{QStringLiteral("minutes_used"), 12.5},
                                      {QStringLiteral("minutes_limit"), 600}}
                               << none;
        // The language is left unset in the call, so exactly these three keys may appear in the
        // body; a null "language" would fail the comparison.
        QTest::newRow("create") << QByteArray("POST") << "/v1/meetings" << meetingJson()
                                << QJsonObject {{QStringLiteral("title"), QStringLiteral("Standup")},
                                       {QStringLiteral("source"), QStringLiteral("mic")},
                                       {QStringLiteral("planned_duration_ms"), 60000}};
        QTest::newRow("presign") << QByteArray("POST") << "/v1/meetings/m1/audio"
                                 << QJsonObject {{QStringLiteral("upload_url"), QStringLiteral("https://s.example/u")}}
                                 << QJsonObject {{QStringLiteral("content_type"), QStringLiteral("audio/wav")},
                                        {QStringLiteral("content_length"), 44}};
        // A POST without a body: it must also go out without a Content-Type, which the last check
        // of the test derives from the empty object here.
        QTest::newRow("complete") << QByteArray("POST") << "/v1/meetings/m1/audio/complete" << none << none;
        QTest::newRow("meeting") << QByteArray("GET") << "/v1/meetings/m1" << meetingJson() << none;
        QTest::newRow("transcript") << QByteArray("GET") << "/v1/meetings/m1/transcript"
                                    << QJsonObject {{QStringLiteral("speakers"), QJsonArray {}},
                                           {QStringLiteral("segments"), QJsonArray {}}}
                                    << none;
        QTest::newRow("templates") << QByteArray("GET") << "/v1/meetings/templates"
                                   << QJsonObject {{QStringLiteral("items"),
                                          QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("t1")},
                                              {QStringLiteral("title"), QStringLiteral("Notes")}}}}}
                                   << none;
        QTest::newRow("template") << QByteArray("PUT") << "/v1/meetings/m1/summary-template"
                                  << QJsonObject {{QStringLiteral("meeting"), meetingJson()}}
                                  << QJsonObject {{QStringLiteral("template_id"), QStringLiteral("t1")}};
        // The spaces around the question are deliberate: the text has to reach the service
        // untrimmed.
        QTest::newRow("ask") << QByteArray("POST") << "/v1/meetings/m1/ask"
                             << QJsonObject {{QStringLiteral("answer"), QStringLiteral("Yes")},
                                    {QStringLiteral("remaining_this_hour"), 9}}
                             << QJsonObject {{QStringLiteral("question"), QStringLiteral(" why? ")}};
    }
    void callsTheirEndpoints()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, reply);
        QFETCH(QJsonObject, sent);
        // The route has to exist before the call runs, because the fake service answers from its
        // routes while runTask waits.
        m_service->addRoute(method, path, FakeResponse::json(200, reply));
        // The row's name picks the call below. A new row therefore needs its own branch, otherwise
        // no request is made and the count check fails.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        using namespace MeetingsClient;
        const QString id = QStringLiteral("m1");
        if (tag == QLatin1String("usage")) {
            QCOMPARE(runTask(usage(m_base, kToken)).minutes_used, 12.5);
        } else if (tag == QLatin1String("create")) {
            QCOMPARE(
                runTask(createMeeting(m_base, kToken, {QStringLiteral("Standup"), QStringLiteral("mic"), 60000, {}}))
                    .id,
                id);
        } else if (tag == QLatin1String("presign")) {
            // upload_url is optional in the record, so it is dereferenced here; the row's reply
            // supplies it.
            QCOMPARE(*runTask(presignAudio(m_base, kToken, id, {QStringLiteral("audio/wav"), 44})).upload_url,
                QStringLiteral("https://s.example/u"));
        } else if (tag == QLatin1String("complete")) {
            runTask(completeUpload(m_base, kToken, id));
        } else if (tag == QLatin1String("meeting")) {
            QCOMPARE(*runTask(meeting(m_base, kToken, id)).title, QStringLiteral("Standup"));
        } else if (tag == QLatin1String("transcript")) {
            QVERIFY(runTask(transcript(m_base, kToken, id)).segments.isEmpty());
        } else if (tag == QLatin1String("templates")) {
            QCOMPARE(runTask(templates(m_base, kToken)).items.first().title, QStringLiteral("Notes"));
        } else if (tag == QLatin1String("template")) {
            QCOMPARE(runTask(setSummaryTemplate(m_base, kToken, id, {QStringLiteral("t1")})).meeting.id, id);
        } else if (tag == QLatin1String("ask")) {
            QCOMPARE(runTask(ask(m_base, kToken, id, {QStringLiteral(" why? ")})).remaining_this_hour, 9);
        }
        // Looks up by the exact method and path of the row, so one recorded request shows that the
        // verb was right, that the path was built correctly and that the call was not repeated.
        const QList<test::RecordedRequest> requests = m_service->requests(method, path);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(requests.first().jsonBody(), sent);
        // Ties the header to the body in both directions: rows that send an object need a
        // Content-Type, rows that send nothing must have none.
        QCOMPARE(requests.first().header("Content-Type").isEmpty(), sent.isEmpty());
    }

    // check(): a refusal carries its status whatever the body, and the service's text when the
    // body has one.
    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("error") << 404 << QByteArray(R"({"error":"not here"})") << "not here";
        // This row and the next two fix the order in which the text is looked for: "error", then
        // "message", then "code". The order of the keys in the body does not matter.
        QTest::newRow("error before message") << 404 << QByteArray(R"({"message":"m","error":"e"})") << "e";
        QTest::newRow("message before code") << 404 << QByteArray(R"({"code":"c","message":"m"})") << "m";
        QTest::newRow("code alone") << 404 << QByteArray(R"({"code":"gone"})") << "gone";
        QTest::newRow("empty body") << 500 << QByteArray() << QString();
        QTest::newRow("not JSON") << 500 << QByteArray("<html>") << QString();
        // A value that is not a string next to "error" must not spoil the reading of the text.
        QTest::newRow("a number beside error") << 500 << QByteArray(R"({"error":"e","retry":3})") << "e";
        QTest::newRow("none of the keys") << 401 << QByteArray(R"({"detail":"d"})") << QString();
    }
    // Calls check() directly with a response built in place, so no route or request is involved.
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        try {
            MeetingsClient::check({status, body, {}});
            // QFAIL records the failure and returns from the function, so it is reached only if
            // check() did not throw.
            QFAIL("a refusal passed");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.domain(), QStringLiteral("MeetingsClient"));
            QCOMPARE(error.code(), status);
            QCOMPARE(error.message(), text);
        }
    }

    // An empty 204 completes a call that reads nothing and fails one that reads a record.
    void noContent()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/meetings/m1/audio/complete"), FakeResponse::raw(204, {}));
        m_service->addRoute("PUT", QStringLiteral("/v1/meetings/m1/transcript"), FakeResponse::raw(204, {}));
        m_service->addRoute("GET", QStringLiteral("/v1/meetings/m1"), FakeResponse::raw(204, {}));
        const QString id = QStringLiteral("m1");
        runTask(MeetingsClient::completeUpload(m_base, kToken, id));
        // The list needs at least one marker, because an empty one would return without sending
        // and would prove nothing about the 204.
        runTask(MeetingsClient::putTranscript(m_base, kToken, id, {marker(1, {})}));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(MeetingsClient::meeting(m_base, kToken, id)));
    }

    // Follows highlight markers into the transcript body: one shared speaker, and one segment per
    // marker with the note as its text.
    void markersBecomeOneSpeakersTranscript()
    {
        m_service->addRoute("PUT", QStringLiteral("/v1/meetings/m1/transcript"), FakeResponse::json(200, {}));
        // With no markers the call succeeds without a request, so a transcript already held by the
        // service is not replaced by an empty one.
        runTask(MeetingsClient::putTranscript(m_base, kToken, QStringLiteral("m1"), {}));
        QCOMPARE(m_service->requests().size(), 0);
        runTask(MeetingsClient::putTranscript(
            m_base, kToken, QStringLiteral("m1"), {marker(65000, {}), marker(90000, QStringLiteral("Budget"))}));
        const QJsonObject body = m_service->requests().first().jsonBody();
        // The body carries no meeting id; the id travels in the path alone.
        QVERIFY(!body.contains(QStringLiteral("meeting_id")));
        // The extra parentheses are needed because braces do not shield commas from the QCOMPARE
        // macro.
        QCOMPARE(body.value(QStringLiteral("speakers")).toArray(),
            (QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("highlights")},
                {QStringLiteral("label"), QStringLiteral("Highlights")},
                {QStringLiteral("display_name"), QStringLiteral("Highlights")}}}));
        const QJsonArray segments = body.value(QStringLiteral("segments")).toArray();
        // The first marker has an empty note and gets the stand-alone word after the star; the
        // second keeps its note, giving "★ Budget".
        QCOMPARE(
            segments.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("\u2605 highlight"));
        QCOMPARE(segments.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("\u2605 Budget"));
        // A marker is a point in time, so its segment ends one millisecond after it starts: 90000
        // becomes 90001.
        QCOMPARE(segments.at(1).toObject().value(QStringLiteral("end_ms")).toInteger(), 90001);
    }

    // Ids that would change the path fail before anything is sent.
    void unusableIdsSendNothing_data()
    {
        QTest::addColumn<QString>("id");
        // Slash, question mark and hash would split the path, "%2F" is an encoded slash, an empty
        // id would address the collection, and ".." would climb to the parent.
        for (const char *id : {"a/b", "a?b", "a#b", "a%2F", "", ".."})
            QTest::newRow(id) << QString::fromLatin1(id);
    }
    void unusableIdsSendNothing()
    {
        QFETCH(QString, id);
        try {
            runTask(MeetingsClient::meeting(m_base, kToken, id));
            QFAIL("sent");
        } catch (const UrlError &error) {
            QCOMPARE(error.urlCode(), UrlError::Code::badURL);
        }
        // The exception alone would not show when the id was refused; the zero count shows that it
        // happened before any request.
        QCOMPARE(m_service->requests().size(), 0);
    }

    // The presigned PUT: the file's bytes as audio/wav without the token; a refusal names the status.
    void audioUpload()
    {
        // The fake storage speaks plain http on this computer, which the client accepts without a
        // service base only while this switch is on.
        MeetingsClient::allowPlainLoopbackUploads(true);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(100000, 'w');
        file.write(bytes);
        // Closing writes out what QFile still buffers. putAudio opens the file by its path and
        // would otherwise risk reading fewer than 100000 bytes.
        file.close();
        m_service->addRoute("PUT", QStringLiteral("/store/ok"), FakeResponse::raw(200, {}));
        m_service->addRoute("PUT", QStringLiteral("/store/no"), FakeResponse::raw(403, "denied"));
        const QString ok = m_service->baseUrl(QStringLiteral("/store/ok")).toString();
        runTask(MeetingsClient::putAudio(ok, path, QStringLiteral("audio/wav")));
        const test::RecordedRequest put = m_service->requests().first();
        QCOMPARE(put.header("Content-Type"), QByteArray("audio/wav"));
        // The storage URL is a different destination from the meetings service, so the account's
        // token must not travel with the upload.
        QVERIFY(!put.headers.contains("authorization"));
        QCOMPARE(put.body, bytes);
        try {
            runTask(MeetingsClient::putAudio(
                m_service->baseUrl(QStringLiteral("/store/no")).toString(), path, QStringLiteral("audio/wav")));
            QFAIL("a refused upload passed");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.code(), 403);
        }
        // Plain http goes nowhere but to the loopback host, and only where allowed.
        MeetingsClient::allowPlainLoopbackUploads(false);
        // The same URL that worked above now fails with UrlError, since the switch is off and no
        // service base is given.
        QVERIFY_THROWS_EXCEPTION(UrlError, runTask(MeetingsClient::putAudio(ok, path, QStringLiteral("audio/wav"))));
        // A loopback target is not enough when the service itself is remote.
        QVERIFY_THROWS_EXCEPTION(UrlError,
            runTask(MeetingsClient::putAudio(
                ok, path, QStringLiteral("audio/wav"), QStringLiteral("https://api.example.org/v1"))));
        // The reverse case: the service is local, but the storage host is not, so plain http is
        // refused as well.
        QVERIFY_THROWS_EXCEPTION(UrlError,
            runTask(MeetingsClient::putAudio(
                QStringLiteral("http://storage.example.org/a.wav"), path, QStringLiteral("audio/wav"), m_base)));
        // The two requests are the accepted upload and the one answered with 403; the three
        // refusals above added none.
        QCOMPARE(m_service->requests().size(), 2);
        // A development service on this computer keeps its storage here too.
        runTask(MeetingsClient::putAudio(ok, path, QStringLiteral("audio/wav"), m_base));
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(m_service->requests().last().body, bytes);
    }

private:
    // Replaced by init(), which also discards the routes and the recorded requests of the case
    // before.
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
MURMELA_TEST_GUILESS_MAIN(TestMeetingsClient)
#include "tst_meetingsclient.moc"
