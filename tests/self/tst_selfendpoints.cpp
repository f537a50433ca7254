/*
 * Checks the request that each listed client operation sends, and how deletions and the co-pilot
 * call handle ids and answers. A table maps a name to a function that runs one operation with
 * fixed arguments. requests_data pairs that name with the expected method, target and body and
 * with an answer the operation accepts; requests looks the name up, runs the call against a
 * FakeService and compares what was recorded. A row without a table entry fails, while an entry
 * without a row is not run. The later tests call deleteEpisode and coPilotComplete directly.
 */
#include <QtTest>

#include <functional>

#include <QJsonDocument>

#include "self/client/SelfClient.h"
#include "self/SelfFixtures.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::SelfClient;
using namespace murmela::test;
using namespace murmela::test::self;

namespace {

using Call = std::function<QCoro::Task<void>(const QString &base)>;

// The table's calls send this token, and requests expects it back as "Bearer t"; change both
// together.
const QString kToken = QStringLiteral("t");
// These small answers hold enough to decode, so that a row fails over its request and not over its
// answer.
const QByteArray kTemplates = R"({"builtin":[],"custom":[],"items":[]})";
const QByteArray kEpisodes = R"({"items":[],"limit":1})";
const QByteArray kEpisode = R"({"id":"e","kind":"app_focus","title":"t","snippet":"s","occurred_at":"o"})";
const QByteArray kReply = R"({"answer":"a","mode":"reflect","message_id":"m"})";

// Drops the result, so that operations with different result types fit the one signature of Call.
// The task is taken by value and so lives in this coroutine's frame until it ends; an error it
// throws passes through the await to the caller. deleteEpisode needs no wrapping, as its task
// already yields nothing.
template <typename T> QCoro::Task<void> done(QCoro::Task<T> task)
{
    co_await task;
}

// Each operation by the name its rows use.
const QMap<QString, Call> &calls()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Names must be unique: of two equal keys QMap keeps the last entry.
    static const QMap<QString, Call> table {
        {QStringLiteral("chatHistory"), [](const QString &b) { return done(chatHistory(b, kToken)); }},
        {QStringLiteral("persona"), [](const QString &b) { return done(persona(b, kToken)); }},
        {QStringLiteral("updatePersona"),
            [](const QString &b) {
                // Only one field is set, and the row expects {"bio":"b"}: fields left unset are
                // omitted, not sent as null. updateLife below follows the same rule.
                PersonaPatch patch;
                patch.bio = QStringLiteral("b");
                return done(updatePersona(b, kToken, patch));
            }},
        {QStringLiteral("evolvePersona"), [](const QString &b) { return done(evolvePersona(b, kToken)); }},
        {QStringLiteral("brief"), [](const QString &b) { return done(brief(b, kToken)); }},
        {QStringLiteral("generateBrief"),
            [](const QString &b) {
                // Two operations share postBrief and differ by path. This one sends its
                // template_id and omits the unset second member; dailyBrief passes {} and sends no
                // body at all.
                return done(postBrief(b, kToken, QStringLiteral("/self/brief/generate"),
                    BriefGenerateRequest {QStringLiteral("daily"), std::nullopt}));
            }},
        {QStringLiteral("dailyBrief"),
            [](const QString &b) { return done(postBrief(b, kToken, QStringLiteral("/self/brief/daily"), {})); }},
        {QStringLiteral("briefTemplates"), [](const QString &b) { return done(briefTemplates(b, kToken)); }},
        {QStringLiteral("saveBriefTemplates"),
            [](const QString &b) { return done(saveBriefTemplates(b, kToken, BriefTemplatesPatch {})); }},
        {QStringLiteral("weeklyInsight"), [](const QString &b) { return done(weeklyInsight(b, kToken)); }},
        {QStringLiteral("life"), [](const QString &b) { return done(life(b, kToken)); }},
        {QStringLiteral("updateLife"),
            [](const QString &b) {
                LifePatch patch;
                patch.enabled = true;
                return done(updateLife(b, kToken, patch));
            }},
        {QStringLiteral("syncLife"), [](const QString &b) { return done(syncLife(b, kToken)); }},
        {QStringLiteral("captureLifeNote"),
            [](const QString &b) { return done(captureLifeNote(b, kToken, {QStringLiteral("n1")})); }},
        {QStringLiteral("lifeScripts"), [](const QString &b) { return done(lifeScripts(b, kToken)); }},
        {QStringLiteral("dryRunLifeScript"),
            [](const QString &b) {
                // The event has only its kind; its two empty members must not show up in the body.
                return done(dryRunLifeScript(b, kToken, {QStringLiteral("s1"), {QStringLiteral("manual"), {}, {}}}));
            }},
        {QStringLiteral("ingestContext"),
            [](const QString &b) {
                ContextIngestRequest request;
                // An empty list assigned on purpose goes out as "slack":[], while the members left
                // alone do not appear.
                request.slack = QList<ContextSlackMention> {};
                return done(ingestContext(b, kToken, request));
            }},
        {QStringLiteral("ingestLiveTranscript"),
            [](const QString &b) { return done(ingestLiveTranscript(b, kToken, QStringLiteral("hi"), {})); }},
        {QStringLiteral("coPilotComplete"),
            [](const QString &b) {
                // The two empty texts are still sent, as an empty subject and draft, unlike the
                // empty persona prompt of a chat, which is left out.
                return done(coPilotComplete(b, kToken, QStringLiteral("a@b"), {}, QStringLiteral("u"), {}));
            }},
        {QStringLiteral("state"), [](const QString &b) { return done(state(b, kToken)); }},
        {QStringLiteral("applyStateDiff"),
            [](const QString &b) {
                SelfStateChange change;
                change.type = QStringLiteral("personaActivate");
                change.timestamp = QStringLiteral("t");
                // The version is 2^53 + 1, the first whole number a double cannot hold. If it
                // passed through a double on its way into the JSON, it would arrive as
                // 9007199254740992.
                return done(applyStateDiff(b, kToken, {change}, 9007199254740993LL, QStringLiteral("d")));
            }},
        {QStringLiteral("createEpisode"),
            [](const QString &b) {
                // The last two arguments do not become top-level keys: they go into source_ref as
                // bundle_id and minutes.
                return done(createEpisode(b, kToken, QStringLiteral("app_focus"), QStringLiteral("Editor"),
                    QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("org.kde.kate"), 12));
            }},
        {QStringLiteral("episodes 0"), [](const QString &b) { return done(fetchEpisodes(b, kToken, 0, {})); }},
        {QStringLiteral("episodes 500"),
            [](const QString &b) { return done(fetchEpisodes(b, kToken, 500, QString())); }},
        {QStringLiteral("episodes of a kind"),
            [](const QString &b) { return done(fetchEpisodes(b, kToken, 30, QStringLiteral("meet up"))); }},
        {QStringLiteral("episodes, a kind with & and ="),
            [](const QString &b) { return done(fetchEpisodes(b, kToken, 30, QStringLiteral("a&limit=9"))); }},
        {QStringLiteral("delete a b"),
            [](const QString &b) { return deleteEpisode(b, kToken, QStringLiteral("a b")); }},
        {QStringLiteral("delete a/b?c"),
            [](const QString &b) { return deleteEpisode(b, kToken, QStringLiteral("a/b?c")); }},
        {QStringLiteral("delete a/../../x"),
            [](const QString &b) { return deleteEpisode(b, kToken, QStringLiteral("a/../../x")); }},
        {QStringLiteral("chat"),
            [](const QString &b) {
                return done(sendChat(b, kToken, QStringLiteral("hi"), QStringLiteral("plan"), QString(), {}));
            }},
        {QStringLiteral("chat, persona and context"),
            [](const QString &b) {
                // One space is not empty, so this prompt is sent unchanged.
                return done(sendChat(b, kToken, QStringLiteral("hi"), QStringLiteral("plan"), QStringLiteral(" "),
                    QStringLiteral("ctx")));
            }},
    };
    return table;
}

} // namespace

class TestSelfEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The request each operation sends (method, target, body) for an answer it accepts.
    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answer");
        const auto row = [](const char *call, const char *method, const char *target, const QByteArray &body,
                             const QByteArray &answer) {
            // The name serves as the row's label and as the key into calls(), so it must match the
            // table's spelling exactly.
            QTest::newRow(call) << QString::fromUtf8(call) << QByteArray(method) << QByteArray(target) << body
                                << answer;
        };
        // In the body column {} is an empty byte array, meaning that no body is sent; in the
        // answer column "{}" is the text of an empty JSON object.
        row("chatHistory", "GET", "/self/chat/history", {}, "{}");
        row("persona", "GET", "/self/persona", {}, kPersona);
        row("updatePersona", "PUT", "/self/persona", R"({"bio":"b"})", kPersona);
        row("evolvePersona", "POST", "/self/persona/evolve", {}, kPersona);
        row("brief", "GET", "/self/brief", {}, kBrief);
        row("generateBrief", "POST", "/self/brief/generate", R"({"template_id":"daily"})", kBrief);
        row("dailyBrief", "POST", "/self/brief/daily", {}, kBrief);
        row("briefTemplates", "GET", "/self/brief/templates", {}, kTemplates);
        // Even an untouched patch sends its custom list, as [].
        row("saveBriefTemplates", "PUT", "/self/brief/templates", R"({"custom":[]})", kTemplates);
        row("weeklyInsight", "GET", "/self/insights/weekly", {}, R"({"week_start":"a","week_end":"b","summary":"s"})");
        row("life", "GET", "/self/life", {}, kLife);
        row("updateLife", "PUT", "/self/life", R"({"enabled":true})", kLife);
        row("syncLife", "POST", "/self/life/sync", {}, kLife);
        row("captureLifeNote", "POST", "/self/life/capture/note", R"({"note_id":"n1"})", R"({"ingested":true})");
        row("lifeScripts", "GET", "/self/life/scripts", {}, R"({"version":1,"items":[]})");
        row("dryRunLifeScript", "POST", "/self/life/scripts/dry-run", R"({"script_id":"s1","event":{"kind":"manual"}})",
            R"({"event":{"kind":"manual"},"steps":[],"script_count":0})");
        row("ingestContext", "POST", "/self/context/ingest", R"({"slack":[]})", "{}");
        row("ingestLiveTranscript", "POST", "/self/live/ingest", R"({"transcript":"hi"})", "{}");
        row("coPilotComplete", "POST", "/self/copilot", R"({"to":"a@b","subject":"","user_input":"u","draft":""})",
            R"({"draft":"d"})");
        row("state", "GET", "/self/state", {}, "{}");
        row("applyStateDiff", "POST", "/self/state/diff",
            R"({"changes":[{"type":"personaActivate","timestamp":"t"}],"base_version":9007199254740993,"device_id":"d"})",
            R"({"state":{}})");
        row("createEpisode", "POST", "/self/episodes",
            R"({"kind":"app_focus","title":"Editor","snippet":"s","occurred_at":"o",)"
            R"("source_ref":{"bundle_id":"org.kde.kate","minutes":12}})",
            kEpisode);
        // The limit is held between 1 and 100: 0 becomes 1 here, 500 becomes 100 in the next row,
        // and 30 stays as it is. Without a kind, absent or empty, the address has no kind
        // parameter.
        row("episodes 0", "GET", "/self/episodes?limit=1", {}, kEpisodes);
        row("episodes 500", "GET", "/self/episodes?limit=100", {}, kEpisodes);
        row("episodes of a kind", "GET", "/self/episodes?limit=30&kind=meet%20up", {}, kEpisodes);
        // The kind is "a&limit=9". Its & and = must be encoded, or the server would see a second
        // limit.
        row("episodes, a kind with & and =", "GET", "/self/episodes?limit=30&kind=a%26limit%3D9", {}, kEpisodes);
        row("delete a b", "DELETE", "/self/episodes/a%20b", {}, "{}");
        // An encoded slash and question mark keep the id in one segment; a bare ? would begin the
        // query and cut the id to "a/b".
        row("delete a/b?c", "DELETE", "/self/episodes/a%2Fb%3Fc", {}, R"({"status":"deleted"})");
        // With bare slashes the dots would count as steps, and /self/episodes/a/../../x would
        // resolve to /self/x. Encoded, the whole id remains one segment.
        row("delete a/../../x", "DELETE", "/self/episodes/a%2F..%2F..%2Fx", {}, "{}");
        // The path is that of the streamed call, but the body has no stream key.
        row("chat", "POST", "/self/chat", R"({"message":"hi","mode":"plan"})", kReply);
        row("chat, persona and context", "POST", "/self/chat",
            R"({"message":"hi","mode":"plan","persona_prompt":" ","context_block":"ctx"})", kReply);
    }

    void requests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        // Checked before the call because value() gives an empty function for an unknown name, and
        // calling that throws std::bad_function_call.
        QVERIFY2(calls().contains(call), qPrintable(call));
        FakeService service;
        QVERIFY(service.start());
        // The route takes whatever path the operation uses, so a wrong path shows up below as a
        // difference in target.
        service.addRoute(method, QStringLiteral("/*"), FakeResponse::raw(200, answer, "application/json"));
        runTask(calls().value(call)(service.baseUrl().toString()));
        // Must hold before first() is used, which needs a non-empty list; it also rules out a
        // second request.
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(canonical(request.body), canonical(body));
        // The header follows the body, not the method: evolvePersona and syncLife are POSTs
        // without a body and so send no Content-Type.
        QCOMPARE(request.header("Content-Type"), body.isEmpty() ? QByteArray() : QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer t"));
        // These calls name no Accept type of their own; it is the streamed chat that asks for
        // text/event-stream.
        QVERIFY(request.header("Accept").isEmpty());
    }

    // A deletion's answer must still be a JSON object.
    void deletionNeedsAnObject_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("passes");
        QTest::newRow("{}") << QByteArray("{}") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("array") << QByteArray("[]") << false;
    }

    void deletionNeedsAnObject()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, passes);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("DELETE", QStringLiteral("/*"), FakeResponse::raw(200, answer, "application/json"));
        bool passed = true;
        try {
            runTask(deleteEpisode(service.baseUrl().toString(), kToken, QStringLiteral("e1")));
        } catch (const Error &e) {
            // The domain shows that reading the answer failed; a network error or a bad status
            // would not count as the expected refusal.
            QCOMPARE(e.domain(), QStringLiteral("json"));
            passed = false;
        }
        QCOMPARE(passed, passes);
        // Holds for both outcomes: a refused answer comes after the request has gone out, and the
        // deletion is not sent again.
        QCOMPARE(service.count("DELETE", QStringLiteral("/self/episodes/e1")), 1);
    }

    // An id that is no path segment of its own is refused before anything is sent.
    void idsThatAreNoSegment_data()
    {
        QTest::addColumn<QString>("id");
        // An empty id would leave just the collection's path, and dots are resolved as path steps:
        // /self/episodes/.. leads to /self/. Encoding cannot help, as a dot is an ordinary
        // character in a segment.
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    void idsThatAreNoSegment()
    {
        QFETCH(QString, id);
        FakeService service;
        QVERIFY(service.start());
        // The route would accept a deletion, so a request that did go out would succeed and reach
        // QFAIL instead of failing for some other reason.
        service.addRoute("DELETE", QStringLiteral("/*"), FakeResponse::raw(200, "{}", "application/json"));
        try {
            runTask(deleteEpisode(service.baseUrl().toString(), kToken, id));
            QFAIL("sent");
        } catch (const UrlError &e) {
            QCOMPARE(e.urlCode(), UrlError::Code::badURL);
        }
        // The error code alone does not show that nothing went out; the empty list does.
        QVERIFY(service.requests().isEmpty());
    }

    void coPilotReturnsItsDraft()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/copilot"),
            FakeResponse::raw(200, R"({"draft":"Dear Ann,"})", "application/json"));
        // The call yields the draft's text itself, not the object around it, and does so even when
        // its four texts are empty.
        QCOMPARE(runTask(coPilotComplete(service.baseUrl().toString(), kToken, {}, {}, {}, {})),
            QStringLiteral("Dear Ann,"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfEndpoints)
#include "tst_selfendpoints.moc"
