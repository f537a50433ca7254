#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/ChildProcess.h"
#include "support/DictationRig.h"
#include "support/EvolutionDataServer.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/SQLiteFiles.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the tree and the service; reached only when something broke.
constexpr int kTreeMs = 30000;

const QString kEmail = QStringLiteral("e2e@example.org");
const QString kBriefSummary = QStringLiteral("A calm week: the garden plan is on track and Ana called twice.");
const QString kEarlierQuestion = QStringLiteral("What did I plant last spring?");
const QString kEarlierAnswer = QStringLiteral("Tomatoes and basil along the south fence.");
const QString kBio = QStringLiteral("I grow vegetables and write about gardens.");
const QString kQuestion = QStringLiteral("when should I sow the beans");
const QString kAnswer = QStringLiteral("Sow the beans after the last frost, around mid May [1].");
const QString kFollowUp = QStringLiteral("Which beans grow best in shade?");
// Long enough that reading it aloud lasts while the test presses stop.
const QString kFollowUpAnswer = QStringLiteral(
    "Runner beans cope with some shade. Sow them a hand apart along a fence that gets the morning sun, water them "
    "well while the pods set, and pick them young and often, so that the plants keep flowering until the first "
    "frost of the autumn comes and the leaves turn.");
const QString kAsked = QStringLiteral("What did I promise Ana about the garden?");
const QString kAskedOffline = QStringLiteral("Which seeds did I order in March?");
const QString kEntity = QStringLiteral("Ana Lima");
const QString kAddedEntity = QStringLiteral("Harbour allotment");
const QString kNoteText = QStringLiteral("Bean rows go along the south fence this year.");
const QString kMemoryQuery = QStringLiteral("bean rows");
const QString kNoteHitTitle = QStringLiteral("Bean rows");
const QString kMindHitTitle = QStringLiteral("Sowing calendar");
const QString kNotebook = QStringLiteral("Garden notes");
const QString kPersona = QStringLiteral("Gardener");
const QString kPersonaPrompt = QStringLiteral("Answer as a patient gardener.");
const QString kPersonaQuestion = QStringLiteral("what grows in March");
const QString kEventTitle = QStringLiteral("Dentist with Ana");
const QString kDraft = QStringLiteral("remind me about the compost");
const QString kUnansweredAtQuit = QStringLiteral("should the leeks go in now");
// An older message's text, as a repeated question is: pending at the kill, it is kept all the same.
const QString kUnansweredAtKill = kEarlierQuestion;
const QString kBioEdit = QStringLiteral(" I keep bees too.");
const QString kAskedOnReopen = QStringLiteral("should I thin the carrots");
const QString kReopenAnswer = QStringLiteral("Thin them a finger apart once they have their true leaves.");
const QString kCutQuestion = QStringLiteral("tell me everything about compost");
const QString kAskedDropped = QStringLiteral("Which onions keep longest?");
const QString kSetByReader = QStringLiteral("what do bees like in April");
// One folder a run, so that runs side by side keep to their own files.
const QString kFolder = QStringLiteral("/tmp/murmela-selfday-%1").arg(QCoreApplication::applicationPid());

QByteArray eventLine(const QJsonObject &event)
{
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n";
}

// The assistant as the account service keeps it for one account: a brief, a chat history, a bio,
// a knowledge graph, and a chat that streams when asked to and answers whole otherwise.
class FakeSelf
{
public:
    explicit FakeSelf(FakeService &service)
        : m_service(service)
    {
        m_service.addRoute("GET", QStringLiteral("/v1/self/brief"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("generated_at"), QStringLiteral("2026-12-28T08:00:00Z")},
                    {QStringLiteral("mode"), QStringLiteral("reflect")}, {QStringLiteral("summary"), kBriefSummary}}));
        m_history.append(message(QStringLiteral("h1"), QStringLiteral("user"), kEarlierQuestion));
        m_history.append(message(QStringLiteral("h2"), QStringLiteral("assistant"), kEarlierAnswer));
        m_service.setHandler("GET", QStringLiteral("/v1/self/chat/history"), [this](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_history}});
        });
        m_service.setHandler("GET", QStringLiteral("/v1/self/persona"), [this](const RecordedRequest &) {
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("bio"), m_bio}, {QStringLiteral("roles"), QJsonArray()},
                    {QStringLiteral("goals"), QJsonArray()}, {QStringLiteral("values"), QJsonArray()},
                    {QStringLiteral("locale"), QStringLiteral("en")},
                    {QStringLiteral("updated_at"), QStringLiteral("2026-12-01T10:00:00Z")}});
        });
        m_service.setHandler(
            "POST", QStringLiteral("/v1/self/chat"), [this](const RecordedRequest &request) { return chat(request); });
        m_entities.append(entity(QStringLiteral("e1"), QStringLiteral("person"), kEntity));
        m_entities.append(entity(QStringLiteral("e2"), QStringLiteral("project"), QStringLiteral("Garden plan")));
        m_service.setHandler("GET", QStringLiteral("/v1/self/graph"),
            [this](const RecordedRequest &) { return FakeResponse::json(200, graph()); });
        // Life memory on, with the sources it keeps.
        m_service.addRoute("GET", QStringLiteral("/v1/self/life"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("enabled"), true}, {QStringLiteral("sync_notes"), true},
                    {QStringLiteral("sync_history"), false}, {QStringLiteral("cloud_sync"), true},
                    {QStringLiteral("source_count"), 3}}));
        m_service.setHandler("PUT", QStringLiteral("/v1/self/persona"), [this](const RecordedRequest &request) {
            if (m_refusingPushes)
                return FakeResponse::raw(503, "busy", "application/json");
            QJsonObject persona = request.jsonBody();
            persona.insert(QStringLiteral("bio"), m_bio);
            persona.insert(QStringLiteral("locale"), QStringLiteral("en"));
            persona.insert(QStringLiteral("updated_at"), QStringLiteral("2026-12-28T10:00:00Z"));
            return FakeResponse::json(200, persona);
        });
        m_service.setHandler("POST", QStringLiteral("/v1/self/context/ingest"),
            [](const RecordedRequest &request) { return FakeResponse::json(200, request.jsonBody()); });
        // One Mind notebook; a source added to it is listed from then on.
        m_service.setHandler("GET", QStringLiteral("/v1/mind/notebooks"), [](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {notebook()}}});
        });
        m_service.setHandler("GET", QStringLiteral("/v1/mind/notebooks/*"), [this](const RecordedRequest &request) {
            const QString what = request.path.section(u'/', 5);
            if (what.isEmpty()) {
                QJsonObject detail = notebook();
                detail.insert(QStringLiteral("sources"), m_sources);
                return FakeResponse::json(200, detail);
            }
            if (what == QLatin1String("sources"))
                return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_sources}});
            if (what == QLatin1String("lock"))
                return FakeResponse::json(200,
                    QJsonObject {
                        {QStringLiteral("notebook_id"), QStringLiteral("nb1")}, {QStringLiteral("locked"), false}});
            if (what == QLatin1String("thinking-board"))
                return FakeResponse::json(200,
                    QJsonObject {{QStringLiteral("id"), QStringLiteral("nb1-board")},
                        {QStringLiteral("notebook_id"), QStringLiteral("nb1")}, {QStringLiteral("title"), QString()},
                        {QStringLiteral("objects"), QJsonArray()}});
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray()}});
        });
        m_service.setHandler(
            "POST", QStringLiteral("/v1/mind/notebooks/nb1/sources"), [this](const RecordedRequest &request) {
                const QJsonObject source {{QStringLiteral("id"), QStringLiteral("nb1-s%1").arg(m_sources.size() + 1)},
                    {QStringLiteral("notebook_id"), QStringLiteral("nb1")},
                    {QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("title"), request.jsonBody().value(QStringLiteral("title")).toString()},
                    {QStringLiteral("status"), QStringLiteral("ready")},
                    {QStringLiteral("created_at"), QStringLiteral("2026-12-28T10:00:00Z")},
                    {QStringLiteral("updated_at"), QStringLiteral("2026-12-28T10:00:00Z")}};
                m_sources.append(source);
                return FakeResponse::json(200, source);
            });
        m_service.setHandler("POST", QStringLiteral("/v1/self/graph/entities"), [this](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            const QJsonObject made = entity(QStringLiteral("e%1").arg(m_entities.size() + 1),
                body.value(QStringLiteral("kind")).toString(), body.value(QStringLiteral("name")).toString());
            m_entities.append(made);
            return FakeResponse::json(200, made);
        });
    }

    // The memory search finds the note `noteID` and a Mind source for any query.
    void setNoteHit(const QString &noteID)
    {
        const auto hit = [](const QString &source, const QString &id, const QString &title, const QString &snippet) {
            return QJsonObject {{QStringLiteral("source"), source}, {QStringLiteral("id"), id},
                {QStringLiteral("title"), title}, {QStringLiteral("snippet"), snippet}, {QStringLiteral("score"), 0.9}};
        };
        const QJsonArray items {hit(QStringLiteral("note"), noteID, kNoteHitTitle, kNoteText),
            hit(QStringLiteral("mind"), QStringLiteral("s1"), kMindHitTitle,
                QStringLiteral("beans after the last frost"))};
        m_service.setHandler("GET", QStringLiteral("/v1/memory/search"), [items](const RecordedRequest &request) {
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("query"), request.query.queryItemValue(QStringLiteral("q"))},
                    {QStringLiteral("items"), items},
                    {QStringLiteral("counts"),
                        QJsonObject {{QStringLiteral("notes"), 1}, {QStringLiteral("mind"), 1},
                            {QStringLiteral("email"), 0}, {QStringLiteral("graph"), 0}}},
                    {QStringLiteral("limit"), 20}});
        });
    }

    // The chat's answers: kept back, and the questions left out of the history, while `holding`.
    void setHolding(bool holding)
    {
        m_holding = holding;
        if (holding)
            m_service.holdResponsesTo("POST", QStringLiteral("/v1/self/chat"));
        else
            m_service.releaseHeld();
    }
    // The chat's answers kept back by the service until it releases them, their questions and
    // answers in the history at once, as a service that records a message on its arrival.
    void holdAnswers() { m_service.holdResponsesTo("POST", QStringLiteral("/v1/self/chat")); }
    // The chat's connection closed once its request is read, nothing recorded, while `dropping`.
    void setDropping(bool dropping) { m_dropping = dropping; }
    // The link's chat: refused as a busy service while `refusing`.
    void setRefusing(bool refusing) { m_refusing = refusing; }
    // Pushes of the persona list: refused as a busy service while `refusing`.
    void setRefusingPushes(bool refusing) { m_refusingPushes = refusing; }

    // The bodies of the chat's requests, in order.
    QList<QJsonObject> chats() const
    {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : m_service.requests("POST", QStringLiteral("/v1/self/chat")))
            bodies.append(request.jsonBody());
        return bodies;
    }

    // The texts the chat was sent, in order.
    QStringList asked() const
    {
        QStringList texts;
        for (const RecordedRequest &request : m_service.requests("POST", QStringLiteral("/v1/self/chat")))
            texts.append(request.jsonBody().value(QStringLiteral("message")).toString());
        return texts;
    }

private:
    static QJsonObject message(const QString &id, const QString &role, const QString &content)
    {
        return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("role"), role},
            {QStringLiteral("content"), content},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-20T10:00:00Z")}};
    }

    static QJsonObject notebook()
    {
        return QJsonObject {{QStringLiteral("id"), QStringLiteral("nb1")}, {QStringLiteral("title"), kNotebook},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-01T10:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-01T10:00:00Z")}};
    }

    static QJsonObject entity(const QString &id, const QString &kind, const QString &name)
    {
        return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("kind"), kind}, {QStringLiteral("name"), name},
            {QStringLiteral("source"), QStringLiteral("user")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-20T10:00:00Z")}};
    }

    QJsonObject graph() const
    {
        return QJsonObject {{QStringLiteral("entities"), m_entities},
            {QStringLiteral("edges"),
                QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("r1")},
                    {QStringLiteral("from_entity_id"), QStringLiteral("e1")},
                    {QStringLiteral("to_entity_id"), QStringLiteral("e2")},
                    {QStringLiteral("relation"), QStringLiteral("works_on")}}}}};
    }

    // The window's question streams: its first chunk, then a pause until the test has seen that
    // chunk, then the rest and the whole answer with a citation and a follow-up question. Any
    // other question (a follow-up, a link's) is answered whole.
    FakeResponse chat(const RecordedRequest &request)
    {
        if (m_refusing)
            return FakeResponse::raw(503, "busy", "application/json");
        if (m_holding)
            return FakeResponse::json(200, QJsonObject());
        if (m_dropping)
            return FakeResponse::hungUp();
        const QString text = request.jsonBody().value(QStringLiteral("message")).toString();
        if (text == kCutQuestion) {
            // Its reply trickles on until murmela ends.
            m_history.append(message(QStringLiteral("cut-q"), QStringLiteral("user"), text));
            QList<QByteArray> trickle {eventLine({{QStringLiteral("delta"), QStringLiteral("Compost needs air")}})};
            for (int i = 0; i < 600; ++i)
                trickle.append(": still there\n");
            return FakeResponse::events(trickle, 50);
        }
        const QString id = QStringLiteral("m%1").arg(++m_answers);
        m_history.append(message(id + QStringLiteral("q"), QStringLiteral("user"), text));
        const QString answer = text == kQuestion ? kAnswer
            : text == kFollowUp                  ? kFollowUpAnswer
            : text == kAskedOnReopen             ? kReopenAnswer
                                                 : QStringLiteral("Noted.");
        m_history.append(message(id, QStringLiteral("assistant"), answer));
        QJsonObject whole {{QStringLiteral("answer"), answer}, {QStringLiteral("mode"), QStringLiteral("reflect")},
            {QStringLiteral("message_id"), id}};
        if (text != kQuestion || !request.header("accept").contains("text/event-stream"))
            return FakeResponse::json(200, whole);
        whole.insert(QStringLiteral("citations"),
            QJsonArray {QJsonObject {{QStringLiteral("index"), 1}, {QStringLiteral("chunk_id"), QStringLiteral("c1")},
                {QStringLiteral("source_id"), QStringLiteral("s1")},
                {QStringLiteral("source_title"), QStringLiteral("Sowing calendar")},
                {QStringLiteral("excerpt"), QStringLiteral("beans after the last frost")}}});
        whole.insert(QStringLiteral("suggested_questions"), QJsonArray {kFollowUp});
        whole.insert(QStringLiteral("suggested_actions"),
            QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("a1")},
                {QStringLiteral("label"), QStringLiteral("Save to Mind")}, {QStringLiteral("icon"), QString()},
                {QStringLiteral("type"), QStringLiteral("save_to_mind")}, {QStringLiteral("text"), answer}}});
        FakeResponse streamed
            = FakeResponse::events({eventLine({{QStringLiteral("delta"), answer.left(18)}}),
                                       eventLine({{QStringLiteral("delta"), answer.mid(18)}}), eventLine(whole)},
                20);
        streamed.eventPauseAfter = 1;
        return streamed;
    }

    FakeService &m_service;
    QJsonArray m_history;
    QJsonArray m_entities;
    QJsonArray m_sources;
    QString m_bio = kBio;
    bool m_refusing = false;
    bool m_holding = false;
    bool m_refusingPushes = false;
    bool m_dropping = false;
    int m_answers = 0;
};

} // namespace

// Self as a person meets it, through the real murmela on the rig against the fake service, in
// one home signed in: the chat with its history, a streamed reply, a follow-up and the reply saved
// into a Mind notebook; a question dictated from the microphone and a reply read aloud; a question
// asked from a link, delivered at once and, refused, kept in the outbox until retried; the memory
// search; the knowledge graph from the life section with an entity added and exported; the
// desktop calendar shared as busy times only; a persona made while pushes are refused; and a
// second start that finds the chat's draft, an unsaved bio and that persona again. Each step
// builds on the one before.
class TestSelfDay : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestSelfDay(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        routeSignedInAccount(m_service, kEmail);
        m_self = std::make_unique<FakeSelf>(m_service);
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
        QVERIFY(QDir().mkpath(kFolder));
        // What the fake Self does not serve, which the Self window asks for as it opens its sections.
        m_rig.expectError(QStringLiteral("SelfClient status 404"));
        // The refused pushes two tests serve, which the client tries again in the tests after them.
        m_rig.expectError(QStringLiteral("SelfClient status 503"));
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
    }

    void cleanupTestCase()
    {
        m_rig.quit();
        m_calendar.reset();
        endChild(m_speech, 5000);
        QDir(kFolder).removeRecursively();
    }

    // Opened from the tray: the brief, the earlier chat and the bio show.
    void selfShowsTheBriefHistoryAndBio()
    {
        QVERIFY(openFromTray(QStringLiteral("Self")));
        for (const QString &shown : {kBriefSummary, kEarlierQuestion, kEarlierAnswer})
            QVERIFY2(waitForNamed(shown), qPrintable(shown));
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.multiLine && e.text == kBio; }),
            "the bio is not in its field");
    }

    // A question typed and sent: the reply shows while it streams, then whole, with the follow-up
    // it suggests; pressing that sends it by itself. Each reaches the service once.
    void aReplyStreamsAndItsFollowUpSendsItself()
    {
        const std::optional<Element> input = chatInput();
        QVERIFY2(input, "no chat field");
        QVERIFY(focus(*input));
        QVERIFY(typeInto(*input, kQuestion));
        QVERIFY(pressNamed(QStringLiteral("Send")));
        // The stream holds after its first chunk until that chunk shows.
        QVERIFY2(waitForNamed(kAnswer.left(18)), "the reply's first chunk did not show while it streamed");
        m_service.resumeEvents();
        QVERIFY2(waitForNamed(kAnswer), "the whole reply did not show");
        // Its chips, painted under it, as a screen reader hears them once the reply is whole (the
        // streaming row reads the same text before).
        const QString chips = QStringLiteral("[1] Sowing calendar · Save to Mind");
        QVERIFY2(waitFor([&](const Element &e) { return e.name == kAnswer && m_tree.description(e) == chips; }),
            "the reply's citation and save-to-Mind chips are not read out");
        QVERIFY(waitForNamed(QStringLiteral("Follow-up questions")));
        QCOMPARE(m_self->asked(), QStringList {kQuestion});

        QVERIFY(pressNamed(kFollowUp));
        QVERIFY2(waitForNamed(kFollowUpAnswer), "the follow-up's answer did not show");
        QCOMPARE(m_self->asked(), (QStringList {kQuestion, kFollowUp}));
    }

    // The reply's save-to-Mind chip, pressed where it is drawn: the answer becomes a source of the
    // account's notebook, which the Mind window then lists.
    void theSaveChipPutsTheAnswerInMind()
    {
        m_rig.expectNotice(QStringLiteral("Saved to Mind"));
        const std::optional<Element> reply = waitForNamed(kAnswer);
        QVERIFY(reply);
        // The chips' row closes the bubble: one chip high above its padding and the gap to the
        // next row (see the bubble's layout), the first chip at the bubble's left padding.
        QVERIFY(m_rig.click(QRect(reply->frame.left() + 12, reply->frame.bottom() - 30, 12, 8)));
        QVERIFY2(waitForNamed(QStringLiteral("Saved to Mind")), "the chip did not say the answer was saved");
        const QString sources = QStringLiteral("/v1/mind/notebooks/nb1/sources");
        QCOMPARE(m_service.count("POST", sources), 1);
        const QJsonObject saved = m_service.requests("POST", sources).first().jsonBody();
        QCOMPARE(saved.value(QStringLiteral("text")).toString(), kAnswer);
        const QString title = saved.value(QStringLiteral("title")).toString();
        QVERIFY(!title.isEmpty());

        QVERIFY(openFromTray(QStringLiteral("Mind")));
        QVERIFY(clickSettled(kNotebook));
        QVERIFY2(waitForNamed(title), "the saved answer is not among the notebook's sources");
        QVERIFY(openFromTray(QStringLiteral("Self")));
    }

    // The question dictated into the chat's field from the microphone; the last reply read aloud
    // and stopped.
    void aQuestionIsDictatedAndTheReplyReadAloud()
    {
        const Speech speech = Speech::amiable();
        const QByteArray samples = speech.samples();
        QVERIFY2(!samples.isEmpty(), "no speech file: install pocketsphinx-testdata");
        QVERIFY(pressNamed(QStringLiteral("Dictate the question")));
        QVERIFY2(waitForNamed(QStringLiteral("Stop dictating")), "the dictation did not start");
        const QString spoken = m_rig.speak(samples);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(pressNamed(QStringLiteral("Stop dictating")));
        const std::optional<Element> field = waitFor([](const Element &e) {
            return e.editable && !e.multiLine && e.name == QStringLiteral("Message Self…")
                && e.text.contains(QStringLiteral("amiable"), Qt::CaseInsensitive);
        });
        QVERIFY2(
            field, qPrintable(QStringLiteral("the dictated words are not in the field: ") + m_rig.log().right(2000)));
        // Cleared again as a person does, for the questions typed later.
        QVERIFY(focus(*field));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_a}));
        QVERIFY(m_rig.tapChord({XK_BackSpace}));
        QVERIFY(QTest::qWaitFor([&] { return m_tree.text(*field).isEmpty(); }, kTreeMs));

        // The desktop's speech server, started as a session starts it, with a log of what it is
        // asked to do.
        QVERIFY2(startSpeechServer(), "speech-dispatcher did not start");
        // The button says it reads only while the speech engine has the reply. The first reading
        // starts the speech engine, which can hold the window past the press's answer: pressed
        // once, as a second press would stop it.
        QVERIFY(pressOnce(QStringLiteral("Read reply aloud")));
        const auto serverSaw
            = [](const QString &line) { return QTest::qWaitFor([&] { return speechLog().contains(line); }, kTreeMs); };
        if (!waitForNamed(QStringLiteral("Stop reading")) || !serverSaw(QStringLiteral("Module speak!"))) {
            qWarning().noquote() << "the reply is not being read; the speech server's log:\n"
                                 << speechLog().right(6000);
            QFAIL("the reply is not being read");
        }
        QVERIFY(!speechLog().contains(QStringLiteral("Cancel received")));
        QVERIFY(pressOnce(QStringLiteral("Stop reading")));
        QVERIFY2(waitForNamed(QStringLiteral("Read reply aloud")), "the reading did not stop");
        QVERIFY2(serverSaw(QStringLiteral("Cancel received")), "the speech server was not told to stop");
    }

    // A link from another application asks first; allowed, the service hears it once.
    void anAskLinkIsAskedAndDeliveredOnce()
    {
        QCOMPARE(m_rig.runBeside({askLink(kAsked)}), 0);
        QVERIFY(pressNamed(QStringLiteral("Allow")));
        QVERIFY2(QTest::qWaitFor([&] { return m_self->asked().contains(kAsked); }, kTreeMs),
            qPrintable(m_self->asked().join(u'\n') + u'\n' + m_rig.log().right(3000)));
        QCOMPARE(m_self->asked().count(kAsked), 1);
    }

    // Refused by a busy service, the linked question waits in the outbox and the window's banner
    // says so; once the service takes it again, the banner's retry sends it once and both go.
    void aRefusedAskWaitsAndIsRetriedOnce()
    {
        // The refusal and the retry that goes through, each told.
        m_rig.expectNotice(QStringLiteral("Waiting to be sent to Self"));
        m_rig.expectNotice(QStringLiteral("Sent to Self"));
        m_self->setRefusing(true);
        QCOMPARE(m_rig.runBeside({askLink(kAskedOffline)}), 0);
        QVERIFY(pressNamed(QStringLiteral("Allow")));
        QVERIFY2(QTest::qWaitFor([&] { return outbox().size() == 1; }, kTreeMs),
            qPrintable(QStringLiteral("the outbox holds %1; log:\n").arg(outbox().size()) + m_rig.log().right(3000)));
        QCOMPARE(outbox().first().toObject().value(QStringLiteral("text")).toString(), kAskedOffline);
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const QString banner = QStringLiteral("1 capture waiting to be sent");
        QVERIFY(waitForNamed(banner));
        // The Self tab's dot, as a screen reader hears it.
        QVERIFY2(waitFor([&](const Element &e) {
            return e.name == QStringLiteral("Self") && m_tree.description(e) == banner;
        }),
            "the Self tab does not tell of the waiting capture");

        m_self->setRefusing(false);
        QVERIFY(pressNamed(QStringLiteral("Retry")));
        QVERIFY(waitUntilGone(banner));
        QTRY_COMPARE_WITH_TIMEOUT(outbox().size(), 0, kTreeMs);
        QVERIFY2(waitUntilNone([&](const Element &e) {
            return e.name == QStringLiteral("Self") && m_tree.description(e) == banner;
        }),
            "the Self tab still tells of a waiting capture");
        QCOMPARE(m_self->asked().count(kAskedOffline), 2);
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/self/chat")), 5);
    }

    // A note saved from a link is found by the memory search in the Self window, among hits
    // grouped by where they come from; its hit opens the Notes window on that note.
    void theMemorySearchOpensANoteHit()
    {
        QUrl save(QStringLiteral("murmela://notes/save"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("text"), kNoteText);
        save.setQuery(query);
        QCOMPARE(m_rig.runBeside({save.toString(QUrl::FullyEncoded)}), 0);
        QVERIFY(pressNamed(QStringLiteral("Allow")));
        const QString database = m_rig.homePath(QStringLiteral(".murmela/murmela.sqlite"));
        const QByteArray byBody
            = "SELECT id FROM notes WHERE deleted_at IS NULL AND body = '" + kNoteText.toUtf8() + "'";
        QString noteID;
        QVERIFY2(QTest::qWaitFor([&] { return !(noteID = SQLiteFiles::value(database, byBody)).isEmpty(); }, kTreeMs),
            "the linked note was not saved");
        m_self->setNoteHit(noteID);

        QVERIFY(openFromTray(QStringLiteral("Self")));
        // The Self window's field: the Mind library, open since the start, has one of the same name.
        std::optional<Element> field;
        (void)QTest::qWaitFor(
            [&] {
                for (const Element &e : m_tree.activeWindowElements(m_rig.processId())) {
                    if (e.editable && !e.multiLine && e.name == QStringLiteral("Search notes, clipboard and more")) {
                        field = e;
                        return true;
                    }
                }
                return false;
            },
            kTreeMs);
        QVERIFY2(field, "no memory search field");
        QVERIFY(focus(*field));
        QVERIFY(typeInto(*field, kMemoryQuery));
        QVERIFY(waitForNamed(kMindHitTitle));
        QVERIFY(waitForNamed(kNoteHitTitle));
        // The Notes section is not open on it yet: the link saved the note without showing it.
        QVERIFY(!find([](const Element &e) { return e.editable && e.hasText && e.text.contains(kNoteText); }));
        QVERIFY(clickSettled(kNoteHitTitle));
        // The editor holds the note's text: the Notes section is open on it.
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.hasText && e.text.contains(kNoteText); }),
            "the hit did not open the Notes window on its note");
    }

    // The graph window opened from the Self window's life section shows the service's entities;
    // one added shows too, and the JSON export written to a chosen path reads back with it.
    void theGraphShowsAddsAndExports()
    {
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY(pressNamed(QStringLiteral("Open knowledge graph")));
        QVERIFY(waitForNamed(QStringLiteral("Knowledge graph")));
        QVERIFY(waitForNamed(QStringLiteral("2 entities · 1 connections")));
        QVERIFY(waitFor([](const Element &e) { return e.name.contains(kEntity); }));

        const std::optional<Element> graph
            = waitFor([](const Element &e) { return e.name == QStringLiteral("Knowledge graph") && e.active; });
        QVERIFY2(graph, "the graph window is not the active one");
        const std::optional<Element> name = nameFieldBefore(*graph, QStringLiteral("Add"));
        QVERIFY2(name, "no name field in the add-entity box");
        QVERIFY(focus(*name));
        QVERIFY(typeInto(*name, kAddedEntity));
        QVERIFY(pressIn(*graph, QStringLiteral("Add")));
        QTRY_COMPARE_WITH_TIMEOUT(m_service.count("POST", QStringLiteral("/v1/self/graph/entities")), 1, kTreeMs);
        QVERIFY(waitForNamed(QStringLiteral("3 entities · 1 connections")));
        QVERIFY(waitFor([](const Element &e) { return e.name.contains(kAddedEntity); }));

        const QString path = kFolder + QStringLiteral("/graph.json");
        QVERIFY(pressNamed(QStringLiteral("Export as JSON")));
        QVERIFY(enterPath(path, true));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kTreeMs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(written.contains(kEntity.toUtf8()) && written.contains(kAddedEntity.toUtf8()), written.constData());
        QVERIFY(!QJsonDocument::fromJson(written).isNull());
    }

    // The calendar switched on in the permissions: the context panel shows the desktop calendar's
    // event as a busy time, and the service hears "Busy" and never the event's title.
    void theCalendarIsSharedAsBusyOnly()
    {
        // The event, an hour from now, in the desktop calendar store's own calendar file.
        const QDateTime start
            = QDateTime::fromSecsSinceEpoch((QDateTime::currentSecsSinceEpoch() / 60 + 60) * 60, Qt::UTC);
        const QDateTime end = start.addSecs(3600);
        const auto stamp = [](const QDateTime &time) { return time.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); };
        const QString folder = m_rig.homePath(QStringLiteral(".local/share/evolution/calendar/system"));
        QVERIFY(QDir().mkpath(folder));
        QFile ics(folder + QStringLiteral("/calendar.ics"));
        QVERIFY(ics.open(QIODevice::WriteOnly));
        ics.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Murmela tests//EN\r\n"
                                 "BEGIN:VEVENT\r\nUID:selfday-1\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                 "SUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                      .arg(stamp(start), stamp(end), kEventTitle)
                      .toUtf8());
        ics.close();
        m_calendar = std::make_unique<EvolutionDataServer>();
        QVERIFY2(m_calendar->error.isEmpty(), qPrintable(m_calendar->error));

        QVERIFY(openFromTray(QStringLiteral("Self")));
        // The switch says what it does, so that its row's title ("Calendar") is heard once.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const Element &e : elements()) {
                             if (e.name == QStringLiteral("Share Calendar with the assistant") && e.enabled
                                 && m_tree.press(e))
                                 return true;
                         }
                         return false;
                     },
                     kTreeMs),
            "no calendar switch in the permissions");
        // Switched on, the choice goes to the account's preferences.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const RecordedRequest &request : m_service.requests()) {
                    if (request.method != "GET" && request.path.startsWith(QStringLiteral("/v1/sync/preferences"))
                        && request.body.contains("\"self_context_calendar\":true"))
                        return true;
                }
                return false;
            }(),
            kTreeMs);
        QVERIFY(pressNamed(QStringLiteral("Refresh context")));
        // The busy slot as the panel writes it, in the UI language's short forms.
        const QLocale english(QStringLiteral("en"));
        const QString slot = english.toString(start.toLocalTime().date(), QLocale::ShortFormat) + u' '
            + english.toString(start.toLocalTime().time(), QLocale::ShortFormat) + QStringLiteral(" \u2013 ")
            + english.toString(end.toLocalTime().time(), QLocale::ShortFormat);
        QVERIFY2(waitForNamed(slot),
            qPrintable(QStringLiteral("the context panel does not show the busy slot; log:\n")
                + m_rig.log()
                      .split(u'\n')
                      .filter(QRegularExpression(QStringLiteral("(?i)calendar|context|evolution|eds")))
                      .join(u'\n')));
        const QString ingest = QStringLiteral("/v1/self/context/ingest");
        const auto busySent = [&] {
            for (const RecordedRequest &request : m_service.requests("POST", ingest)) {
                const QJsonArray calendar = request.jsonBody().value(QStringLiteral("calendar")).toArray();
                if (calendar.size() == 1
                    && calendar.first().toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Busy"))
                    return true;
            }
            return false;
        };
        QVERIFY2(busySent(), "the service did not hear the busy slot");
        for (const RecordedRequest &request : m_service.requests()) {
            QVERIFY2(!request.body.contains(kEventTitle.toUtf8()), qPrintable(request.path));
        }
    }

    // A persona made in its editor while the service refuses pushes: it is kept, shown as kept,
    // and the chat speaks as it at once.
    void aPersonaMadeWhilePushesAreRefusedIsKept()
    {
        m_self->setRefusingPushes(true);
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY(pressNamed(QStringLiteral("New persona")));
        const std::optional<Element> editor
            = waitFor([](const Element &e) { return e.name == QStringLiteral("Edit persona") && e.active; });
        QVERIFY2(editor, "the persona editor did not open");
        const std::optional<Element> name
            = waitFor([](const Element &e) { return e.editable && !e.multiLine && e.name == QStringLiteral("Name"); });
        QVERIFY(name);
        QVERIFY(focus(*name));
        QVERIFY(replaceText(*name, kPersona));
        const std::optional<Element> prompt = waitFor([](const Element &e) {
            return e.editable && e.multiLine && e.name == QStringLiteral("How the assistant should speak and act");
        });
        QVERIFY(prompt);
        QVERIFY(focus(*prompt));
        QVERIFY(replaceText(*prompt, kPersonaPrompt));
        QVERIFY(pressIn(*editor, QStringLiteral("Save")));
        QVERIFY(waitUntilNone([](const Element &e) { return e.name == QStringLiteral("Edit persona") && e.active; }));
        QVERIFY2(waitFor([](const Element &e) {
            return e.name.startsWith(QStringLiteral("Your personas are kept here and go to your account later"));
        }),
            "the refused push is not shown");
        QVERIFY(m_service.count("PUT", QStringLiteral("/v1/self/persona")) >= 1);

        const std::optional<Element> input = chatInput();
        QVERIFY(input);
        QVERIFY(focus(*input));
        QVERIFY(typeInto(*input, kPersonaQuestion));
        QVERIFY(pressNamed(QStringLiteral("Send")));
        QVERIFY(QTest::qWaitFor([&] { return m_self->asked().contains(kPersonaQuestion); }, kTreeMs));
        QCOMPARE(m_self->chats().last().value(QStringLiteral("persona_prompt")).toString(), kPersonaPrompt);
        QVERIFY(waitForNamed(QStringLiteral("Noted.")));
    }

    // A question sent while the service holds its answer, and murmela then ended, by a quit and
    // by a kill: after each start the question is back in the field and shown as not sent, and
    // the service heard it once, nothing sent again by itself.
    void anUnansweredSendOutlivesAQuitAndAKill()
    {
        for (const bool killed : {false, true}) {
            const QString question = killed ? kUnansweredAtKill : kUnansweredAtQuit;
            m_self->setHolding(true);
            QVERIFY(openFromTray(QStringLiteral("Self")));
            std::optional<Element> input = chatInput();
            QVERIFY2(input, "no chat field");
            QVERIFY(focus(*input));
            QVERIFY(typeInto(*input, question));
            QVERIFY(pressNamed(QStringLiteral("Send")));
            QTRY_COMPARE_WITH_TIMEOUT(m_self->asked().count(question), 1, kTreeMs);
            // The reply can be stopped while it is awaited.
            QVERIFY(waitForNamed(QStringLiteral("Stop")));
            const QString again = killed ? m_rig.relaunchAfterKill() : m_rig.relaunch();
            // The kept answer's connection ended with murmela.
            m_self->setHolding(false);
            QVERIFY2(again.isEmpty(), qPrintable(again));
            QVERIFY(openFromTray(QStringLiteral("Self")));
            QVERIFY2(waitFor([&](const Element &e) { return e.editable && !e.multiLine && e.text == question; }),
                "the unanswered question is not back in the field");
            QVERIFY2(waitFor([&](const Element &e) {
                return e.name == question && m_tree.description(e) == QStringLiteral("Not sent");
            }),
                "the unanswered question is not shown as not sent");
            QCOMPARE(m_self->asked().count(question), 1);
            // Emptied again for the steps after.
            input = chatInput();
            QVERIFY(input);
            QVERIFY(focus(*input));
            QVERIFY(m_rig.tapChord({XK_Control_L, XK_a}));
            QVERIFY(m_rig.tapChord({XK_BackSpace}));
            QVERIFY(QTest::qWaitFor([&] { return m_tree.text(*input).isEmpty(); }, kTreeMs));
        }
    }

    // A draft left in the chat field and a bio edited but not saved are both there after a quit
    // and a second start, and so is the persona the service refused; once it takes pushes, the
    // persona reaches it.
    void aSecondStartKeepsTheDraftTheUnsavedBioAndThePersona()
    {
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const std::optional<Element> input = chatInput();
        QVERIFY2(input, "no chat field");
        QVERIFY(focus(*input));
        QVERIFY(typeInto(*input, kDraft));
        const std::optional<Element> bio
            = waitFor([](const Element &e) { return e.editable && e.multiLine && e.text == kBio; });
        QVERIFY2(bio, "the bio is not in its field");
        QVERIFY(focus(*bio));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_End}));
        QVERIFY(finishTyping(*bio, kBio + kBioEdit));

        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY2(waitFor([](const Element &e) { return e.editable && !e.multiLine && e.text == kDraft; }),
            "the chat's draft is not back in its field");
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.multiLine && e.text == kBio + kBioEdit; }),
            "the unsaved bio is not offered again");
        QVERIFY2(waitFor([](const Element &e) { return e.name == kPersona || e.text == kPersona; }),
            "the refused persona is not there after the second start");

        m_self->setRefusingPushes(false);
        const qsizetype refused = m_service.requests("PUT", QStringLiteral("/v1/self/persona")).size();
        QVERIFY(pressNamed(QStringLiteral("Save to account")));
        const auto reached = [&] {
            for (const RecordedRequest &request :
                m_service.requests("PUT", QStringLiteral("/v1/self/persona")).mid(refused)) {
                if (request.body.contains(kPersonaPrompt.toUtf8()))
                    return true;
            }
            return false;
        };
        QVERIFY2(QTest::qWaitFor(reached, kTreeMs), "the persona did not reach the service");
        // The bio edit was never saved: no push carried it.
        for (const RecordedRequest &request : m_service.requests("PUT", QStringLiteral("/v1/self/persona")))
            QVERIFY(!request.body.contains(kBioEdit.toUtf8()));
    }

    // A send outlives its window: the window opened again while the service holds the answer
    // shows the question on its way, never as not sent, and the answer lands there once.
    void aSendOutlivesItsWindow()
    {
        m_self->holdAnswers();
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const std::optional<Element> input = chatInput();
        QVERIFY2(input, "no chat field");
        QVERIFY(focus(*input));
        // The draft of the step before goes first.
        QVERIFY(replaceText(*input, kAskedOnReopen));
        QVERIFY(pressNamed(QStringLiteral("Send")));
        QTRY_COMPARE_WITH_TIMEOUT(m_self->asked().count(kAskedOnReopen), 1, kTreeMs);
        QVERIFY(openFromTray(QStringLiteral("Mind")));
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY2(waitForNamed(kAskedOnReopen), "the question on its way is not in the window opened again");
        QVERIFY(waitForNamed(QStringLiteral("Stop")));
        QVERIFY(!find([&](const Element &e) {
            return e.name == kAskedOnReopen && m_tree.description(e) == QStringLiteral("Not sent");
        }));
        m_service.releaseHeld();
        QVERIFY2(waitForNamed(kReopenAnswer), "the answer did not reach the window opened again");
        QVERIFY(waitForNamed(QStringLiteral("Send")));
        QCOMPARE(countNamed(kReopenAnswer), 1);
        QCOMPARE(countNamed(kAskedOnReopen), 1);
        QCOMPARE(m_self->asked().count(kAskedOnReopen), 1);
    }

    // murmela ended while a reply streams: the service had the question, so the next start shows
    // it neither in the field nor as not sent, and says the reply was cut.
    void aQuitWhileAReplyStreamsIsNoUnsentMessage()
    {
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const std::optional<Element> input = chatInput();
        QVERIFY(input);
        QVERIFY(focus(*input));
        QVERIFY(replaceText(*input, kCutQuestion));
        QVERIFY(pressNamed(QStringLiteral("Send")));
        QVERIFY2(waitForNamed(QStringLiteral("Compost needs air")), "the reply did not begin");
        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY(waitForNamed(kCutQuestion));
        QVERIFY2(waitFor([](const Element &e) { return e.name.contains(QStringLiteral("Murmela ended while Self")); }),
            "the cut reply is not told of");
        QVERIFY(!find([&](const Element &e) {
            return (e.name == kCutQuestion && m_tree.description(e) == QStringLiteral("Not sent"))
                || (e.editable && !e.multiLine && e.text == kCutQuestion);
        }));
        QCOMPARE(m_self->asked().count(kCutQuestion), 1);
    }

    // A question from a link whose connection drops once the service has read it: each opening of
    // the window after leaves it waiting (sent once, one attempt counted, no text that says it was
    // not sent again); the retry sends it once more.
    void anAskWhoseConnectionDropsIsSentOnce()
    {
        // The drop is told as what it is, and the send the user then asks for as sent.
        m_rig.expectNotice(QStringLiteral("Your question may have reached Self"));
        m_rig.expectNotice(QStringLiteral("Sent to Self"));
        m_self->setDropping(true);
        QCOMPARE(m_rig.runBeside({askLink(kAskedDropped)}), 0);
        QVERIFY(pressNamed(QStringLiteral("Allow")));
        QTRY_COMPARE_WITH_TIMEOUT(m_self->asked().count(kAskedDropped), 1, kTreeMs);
        QTRY_COMPARE_WITH_TIMEOUT(outbox().size(), 1, kTreeMs);
        const QString banner = QStringLiteral("1 capture waiting to be sent");
        for (int opening = 0; opening < 5; ++opening) {
            QVERIFY(openFromTray(QStringLiteral("Mind")));
            QVERIFY(openFromTray(QStringLiteral("Self")));
            QVERIFY(waitForNamed(banner));
        }
        QCOMPARE(m_self->asked().count(kAskedDropped), 1);
        const QJsonObject entry = outbox().first().toObject();
        QCOMPARE(entry.value(QStringLiteral("attempts")).toInt(), 1);
        QVERIFY2(!entry.value(QStringLiteral("lastError")).toString().contains(QStringLiteral("not sent again")),
            qPrintable(entry.value(QStringLiteral("lastError")).toString()));
        m_self->setDropping(false);
        QVERIFY(pressNamed(QStringLiteral("Retry")));
        QVERIFY2(waitUntilGone(banner),
            qPrintable(m_self->asked().join(u'\n') + u'\n' + QString::fromUtf8(QJsonDocument(outbox()).toJson())
                + m_rig.log().right(4000)));
        QTRY_COMPARE_WITH_TIMEOUT(outbox().size(), 0, kTreeMs);
        QCOMPARE(m_self->asked().count(kAskedDropped), 2);
    }

    // A damaged pending send of 10 MB: the window opens and takes typing, the text kept aside
    // whole in a file the window names.
    void aHugePendingSendIsKeptAside()
    {
        m_rig.quit();
        QFile defaults(m_rig.homePath(QStringLiteral(".config/Murmela/defaults.json")));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QJsonObject values = QJsonDocument::fromJson(defaults.readAll()).object();
        defaults.close();
        const QString huge(10 * 1024 * 1024, u'z');
        values.insert(QStringLiteral("self.companion.pending"), QJsonObject {{QStringLiteral("string"), huge}});
        QVERIFY(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
        defaults.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
        defaults.close();
        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const QString kept = m_rig.homePath(QStringLiteral(".murmela/self-unsent-message.txt"));
        QVERIFY2(waitFor([&](const Element &e) { return e.name.contains(kept); }), "the kept file is not named");
        QCOMPARE(QFileInfo(kept).size(), huge.size());
        const std::optional<Element> input = chatInput();
        QVERIFY(input);
        QVERIFY(focus(*input));
        QVERIFY(typeInto(*input, QStringLiteral("still here")));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_a}));
        QVERIFY(m_rig.tapChord({XK_BackSpace}));
        QVERIFY(QTest::qWaitFor([&] { return m_tree.text(*input).isEmpty(); }, kTreeMs));
    }

    // Text placed in the chat field through accessibility is what Send sends.
    void textSetThroughAccessibilityIsSent()
    {
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const std::optional<Element> input = chatInput();
        QVERIFY(input);
        QVERIFY(m_tree.setText(*input, kSetByReader));
        QVERIFY(pressNamed(QStringLiteral("Send")));
        QTRY_COMPARE_WITH_TIMEOUT(m_self->asked().count(kSetByReader), 1, kTreeMs);
    }

private:
    static QString askLink(const QString &text)
    {
        QUrl link(QStringLiteral("murmela://self/ask"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("text"), text);
        link.setQuery(query);
        return link.toString(QUrl::FullyEncoded);
    }

    // speech-dispatcher for this home on the rig's sound server, as the desktop starts it, kept
    // until the test ends; true once a server takes clients on the socket murmela looks for (one
    // that was already there serves as well).
    bool startSpeechServer()
    {
        // Without a runtime folder the client looks in the cache folder.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket
            = (runtime.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) : runtime)
            + QStringLiteral("/speech-dispatcher/speechd.sock");
        endWithTest(m_speech);
        m_speech.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_speech.start(QStringLiteral("speech-dispatcher"),
            {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                QStringLiteral("--log-level"), QStringLiteral("4")});
        if (!m_speech.waitForStarted(kTreeMs))
            return false;
        return QTest::qWaitFor(
                   [&] { return QFileInfo::exists(socket) || m_speech.state() != QProcess::Running; }, kTreeMs)
            && QFileInfo::exists(socket);
    }

    // What the speech server logged of its requests (see startSpeechServer()).
    static QString speechLog()
    {
        QFile log(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/speech-dispatcher/log/speech-dispatcher.log"));
        if (!log.open(QIODevice::ReadOnly))
            return log.errorString();
        QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        // Less the voice list and the symbol files it does not have.
        lines.removeIf([](const QString &line) {
            return line.contains(QStringLiteral("LINE here")) || line.contains(QStringLiteral(".dic"));
        });
        return lines.join(u'\n');
    }

    QJsonArray outbox() const
    {
        QFile file(m_rig.homePath(QStringLiteral(".murmela/self_outbox.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    }

    // The chat's field: the one named after its hint, "Message Self…".
    std::optional<Element> chatInput()
    {
        return waitFor(
            [](const Element &e) { return e.editable && !e.multiLine && e.name == QStringLiteral("Message Self…"); });
    }

    // The last single-line field of `window` before its first element named `button`, in tree
    // order.
    std::optional<Element> nameFieldBefore(const Element &window, const QString &button)
    {
        std::optional<Element> field;
        // None when the wait ends unfound.
        (void)QTest::qWaitFor(
            [&] {
                std::optional<Element> last;
                for (const Element &e : m_tree.elements(window)) {
                    if (e.name == button) {
                        field = last;
                        return bool(field);
                    }
                    if (e.editable && !e.multiLine)
                        last = e;
                }
                return false;
            },
            kTreeMs);
        return field;
    }

    FakeService m_service;
    std::unique_ptr<FakeSelf> m_self;
    std::unique_ptr<EvolutionDataServer> m_calendar;
    QProcess m_speech;
};

MURMELA_DICTATION_RIG_MAIN(TestSelfDay)
#include "tst_selfday.moc"
