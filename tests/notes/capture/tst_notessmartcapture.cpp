/*
 * Runs NotesSmartCaptureService::capture against a fake HTTP service and checks both ends: the
 * request body that goes out and the response that comes back. Each test adds a route for the
 * capture path, calls the capture() helper, then reads what the fake service recorded. The route
 * has to be added before the call, because the helper runs the coroutine to its end. Bad input and
 * bad replies both come out as an empty optional; the recorded request count tells whether the
 * call stopped before the network or after it.
 */
#include <QtTest>

#include "notes/capture/NotesSmartCaptureService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/NotesAssistTestSupport.h"

using namespace murmela;
using test::AssistRig;
using test::FakeResponse;
using test::runTask;

namespace {

const QString kCapturePath = AssistRig::path(NotesSmartCaptureService::kPath);
// Both ids name nothing in the test database, so a service that checked or dropped unknown ids
// would fail the comparison of folderID.
const QByteArray kAnswer = R"({"structure":{"title":"Plan","blocks":[{"type":"paragraph","text":"Plan"}]},
    "classify":{"folder_id":"no-such-folder","tag_ids":["no-such-tag"]}})";

} // namespace

class TestNotesSmartCapture : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistRig> m_rig;

    // Locale, timezone and type hint are fixed here, and the first test expects the same three
    // values in the request body. The token is optional so that a missing one can be passed as
    // such.
    std::optional<NotesSmartCaptureService::Response> capture(const QString &text, const std::optional<QString> &token,
        QList<NoteFolder> folders = {}, QList<NoteTag> tags = {})
    {
        return runTask(NotesSmartCaptureService::capture(text, m_rig->apiBaseURL, token, u"en"_qs, u"Europe/Berlin"_qs,
            std::move(folders), std::move(tags), u"idea"_qs));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so routes, recorded requests
    // and a shortened timeout don't carry over and request counts start at 0.
    void init() { m_rig = std::make_unique<AssistRig>(); }
    void cleanup() { m_rig.reset(); }

    void answerIsReturnedAsItIs()
    {
        m_rig->service.addRoute("POST", kCapturePath, FakeResponse::raw(200, kAnswer, "application/json"));
        const QList<NoteFolder> folders = m_rig->db->folders();
        const NoteTag tag = *m_rig->db->createTag(u"urgent"_qs);
        const auto response = capture(u"  plan the week \n"_qs, m_rig->token, folders, {tag});
        QVERIFY(response);
        QCOMPARE(response->structure.title, u"Plan"_qs);
        // Ids are not checked here: the apply operations skip what does not exist.
        QCOMPARE(response->classify.folderID, std::optional(u"no-such-folder"_qs));

        const auto requests = m_rig->service.requests("POST", kCapturePath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer token-1"));
        const QJsonObject body = requests[0].jsonBody();
        // The text went in with blanks and a line feed around it: it is trimmed before it is sent.
        QCOMPARE(body.value(u"text").toString(), u"plan the week"_qs);
        QCOMPARE(body.value(u"locale").toString(), u"en"_qs);
        QCOMPARE(body.value(u"timezone").toString(), u"Europe/Berlin"_qs);
        QCOMPARE(body.value(u"note_type_hint").toString(), u"idea"_qs);
        QCOMPARE(body.value(u"folders").toArray().size(), folders.size());
        // The test creates no folder, so first() relies on a fresh database already having one.
        QCOMPARE(body.value(u"folders").toArray().first().toObject().value(u"name").toString(), folders.first().name);
        // Compares the whole array, so a tag field sent beyond id and slug fails here.
        QCOMPARE(
            body.value(u"tags").toArray(), (QJsonArray {QJsonObject {{u"id"_qs, tag.id}, {u"slug"_qs, u"urgent"_qs}}}));
    }

    void emptyListsAreSentAsEmptyArrays()
    {
        m_rig->service.addRoute("POST", kCapturePath, FakeResponse::raw(200, kAnswer, "application/json"));
        QVERIFY(capture(u"plan"_qs, m_rig->token));
        const QJsonObject body = m_rig->service.requests("POST", kCapturePath).first().jsonBody();
        // A missing key would read as an undefined value, which differs from an empty array.
        QCOMPARE(body.value(u"folders"), QJsonValue(QJsonArray {}));
        QCOMPARE(body.value(u"tags"), QJsonValue(QJsonArray {}));
    }

    // Every failure is none, and none is logged: the separate calls that follow log their own.
    void failuresGiveNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("requests");

        QTest::newRow("blank text") << u" \n "_qs << u"token-1"_qs << 200 << kAnswer << 0 << 0;
        // The valid answer is served here too, so only the missing token can cause the failure.
        QTest::newRow("no token") << u"plan"_qs << QString() << 200 << kAnswer << 0 << 0;
        QTest::newRow("refused") << u"plan"_qs << u"token-1"_qs << 403 << kAnswer << 0 << 1;
        QTest::newRow("timed out") << u"plan"_qs << u"token-1"_qs << 200 << kAnswer << 3000 << 1;
        QTest::newRow("no classify") << u"plan"_qs << u"token-1"_qs << 200
                                     << QByteArray(R"({"structure":{"title":"Plan","blocks":[]}})") << 0 << 1;
        // The classify object is there but incomplete; one missing list is enough to reject the
        // whole answer.
        QTest::newRow("classify without tag_ids")
            << u"plan"_qs << u"token-1"_qs << 200
            << QByteArray(R"({"structure":{"title":"P","blocks":[]},"classify":{"folder_id":"f"}})") << 0 << 1;
        QTest::newRow("not JSON") << u"plan"_qs << u"token-1"_qs << 200 << QByteArray("nope") << 0 << 1;
    }

    void failuresGiveNone()
    {
        QFETCH(QString, text);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, requests);
        // The rig from init() already exists, so install() is called again after the timeout
        // changes. The row's 3000 ms delay has to stay longer than kShortTimeoutMs.
        if (delayMs > 0) {
            m_rig->timeoutMs = AssistRig::kShortTimeoutMs;
            m_rig->install();
        }
        m_rig->service.addRoute(
            "POST", kCapturePath, FakeResponse::raw(status, body, "application/json").withDelay(delayMs));
        const QString logBefore = test::loggedText();
        // An empty token cell becomes nullopt, so the row covers an absent token and not an empty
        // one.
        QVERIFY(!capture(text, token.isEmpty() ? std::nullopt : std::optional(token)));
        QCOMPARE(m_rig->service.count("POST", kCapturePath), requests);
        QCOMPARE(test::loggedText(), logBefore);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSmartCapture)
#include "tst_notessmartcapture.moc"
