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

#include "platform/linux/X11Workspace.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/SQLiteFiles.h"
#include "support/TrayMenu.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the window manager, the tree and the service; reached only when
// something broke.
constexpr int kWindowMs = 30000;
constexpr int kTreeMs = 30000;

const QString kEmail = QStringLiteral("e2e@example.org");
const QString kBriefSummary = QStringLiteral("A calm week: the garden plan is on track and Ana called twice.");
const QString kEarlierQuestion = QStringLiteral("What did I plant last spring?");
const QString kEarlierAnswer = QStringLiteral("Tomatoes and basil along the south fence.");
const QString kBio = QStringLiteral("I grow vegetables and write about gardens.");
const QString kQuestion = QStringLiteral("when should I sow the beans");
const QString kAnswer = QStringLiteral("Sow the beans after the last frost, around mid May [1].");
const QString kFollowUp = QStringLiteral("Which beans grow best in shade?");
const QString kFollowUpAnswer = QStringLiteral("Runner beans cope with some shade.");
const QString kAsked = QStringLiteral("What did I promise Ana about the garden?");
const QString kAskedOffline = QStringLiteral("Which seeds did I order in March?");
const QString kEntity = QStringLiteral("Ana Lima");
const QString kAddedEntity = QStringLiteral("Harbour allotment");
const QString kNoteText = QStringLiteral("Bean rows go along the south fence this year.");
const QString kMemoryQuery = QStringLiteral("bean rows");
const QString kNoteHitTitle = QStringLiteral("Bean rows");
const QString kMindHitTitle = QStringLiteral("Sowing calendar");
const QString kDraft = QStringLiteral("remind me about the compost");
const QString kBioEdit = QStringLiteral(" I keep bees too.");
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

    // The link's chat: refused as a busy service while `refusing`.
    void setRefusing(bool refusing) { m_refusing = refusing; }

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
        const QString text = request.jsonBody().value(QStringLiteral("message")).toString();
        const QString id = QStringLiteral("m%1").arg(++m_answers);
        m_history.append(message(id + QStringLiteral("q"), QStringLiteral("user"), text));
        const QString answer = text == kQuestion ? kAnswer
            : text == kFollowUp                  ? kFollowUpAnswer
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
    QString m_bio = kBio;
    bool m_refusing = false;
    int m_answers = 0;
};

} // namespace

// Self as a person meets it, through the real murmela on the rig against the fake service, in
// one home signed in: the chat with its history, a streamed reply and a follow-up; a question
// asked from a link, delivered at once and, refused, kept in the outbox until retried; the
// knowledge graph with an entity added and exported; and a second start that finds the chat's
// draft and an unsaved bio again. Each step builds on the one before.
class TestSelfDay : public QObject
{
    Q_OBJECT

public:
    explicit TestSelfDay(DictationRig &rig)
        : m_rig(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        m_service.addRoute("GET", QStringLiteral("/v1/auth/me"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("email"), kEmail}, {QStringLiteral("name"), QStringLiteral("E2E")}}));
        m_self = std::make_unique<FakeSelf>(m_service);
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
        QVERIFY(QDir().mkpath(kFolder));
        const StoredAuthTokens tokens {fakeAccessToken(3600), QStringLiteral("refresh-e2e"), kEmail};
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString(), {}, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
    }

    void cleanupTestCase()
    {
        m_rig.quit();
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
        m_self->setRefusing(true);
        QCOMPARE(m_rig.runBeside({askLink(kAskedOffline)}), 0);
        QVERIFY(pressNamed(QStringLiteral("Allow")));
        QVERIFY2(QTest::qWaitFor([&] { return outbox().size() == 1; }, kTreeMs),
            qPrintable(QStringLiteral("the outbox holds %1; log:\n").arg(outbox().size()) + m_rig.log().right(3000)));
        QCOMPARE(outbox().first().toObject().value(QStringLiteral("text")).toString(), kAskedOffline);
        QVERIFY(openFromTray(QStringLiteral("Self")));
        const QString banner = QStringLiteral("1 captures waiting to be sent");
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
        // Clicked once it stays put between two reads: the groups may still be laid out.
        std::optional<Element> hit = waitForNamed(kNoteHitTitle);
        QVERIFY(hit);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const std::optional<Element> again
                             = find([](const Element &e) { return e.name == kNoteHitTitle; });
                         const bool still = again && !again->frame.isEmpty() && again->frame == hit->frame;
                         if (again)
                             hit = again;
                         return still;
                     },
                     kTreeMs),
            "the note hit never stayed put");
        // The Notes section is not open on it yet: the link saved the note without showing it.
        QVERIFY(!find([](const Element &e) { return e.editable && e.hasText && e.text.contains(kNoteText); }));
        QVERIFY(m_rig.click(hit->frame));
        // The editor holds the note's text: the Notes section is open on it.
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.hasText && e.text.contains(kNoteText); }),
            "the hit did not open the Notes window on its note");
    }

    // The graph window from its key shows the service's entities; one added shows too, and the
    // JSON export written to a chosen path reads back with it.
    void theGraphShowsAddsAndExports()
    {
        // Its key, pressed in murmela's window (on the Notes the step before left open).
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_8}));
        QVERIFY(waitForNamed(QStringLiteral("Knowledge graph")));
        QVERIFY(waitForNamed(QStringLiteral("2 entities · 1 connections")));
        QVERIFY(waitFor([](const Element &e) { return e.name.contains(kEntity); }));

        const std::optional<Element> name = nameFieldBefore(QStringLiteral("Add"));
        QVERIFY2(name, "no name field in the add-entity box");
        QVERIFY(focus(*name));
        QVERIFY(typeInto(*name, kAddedEntity));
        QVERIFY(pressNamed(QStringLiteral("Add")));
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

    // A draft left in the chat field and a bio edited but not saved are both there after a quit
    // and a second start.
    void aSecondStartKeepsTheDraftAndTheUnsavedBio()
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
        QVERIFY(typeInto(*bio, kBio + kBioEdit));

        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(openFromTray(QStringLiteral("Self")));
        QVERIFY2(waitFor([](const Element &e) { return e.editable && !e.multiLine && e.text == kDraft; }),
            "the chat's draft is not back in its field");
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.multiLine && e.text == kBio + kBioEdit; }),
            "the unsaved bio is not offered again");
        QCOMPARE(m_service.count("PUT", QStringLiteral("/v1/self/persona")), 0);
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

    // The last single-line field before the first element named `button`, in tree order.
    std::optional<Element> nameFieldBefore(const QString &button)
    {
        std::optional<Element> field;
        // None when the wait ends unfound.
        (void)QTest::qWaitFor(
            [&] {
                std::optional<Element> last;
                for (const Element &e : elements()) {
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

    QList<Element> elements() { return m_tree.elements(m_rig.processId()); }

    std::optional<Element> find(const std::function<bool(const Element &)> &matches)
    {
        return m_tree.find(m_rig.processId(), matches);
    }

    // The first shown element that `matches`, once one shows; the read that found it is kept.
    std::optional<Element> waitFor(const std::function<bool(const Element &)> &matches)
    {
        std::optional<Element> found;
        return QTest::qWaitFor([&] { return bool(found = find(matches)); }, kTreeMs) ? found : std::nullopt;
    }

    // Presses the first shown element named `name`, once it shows and takes input.
    bool pressNamed(const QString &name)
    {
        const std::optional<Element> element = waitFor([&](const Element &e) { return e.name == name && e.enabled; });
        if (!element) {
            sayWhatShows(QStringLiteral("nothing named %1 takes input").arg(name));
            return false;
        }
        return m_tree.press(*element) || m_rig.click(element->frame);
    }

    // Waits until nothing that `matches` shows, in two reads in a row: one read that misses a
    // window (a call of it unanswered in time) does not make it gone.
    bool waitUntilNone(const std::function<bool(const Element &)> &matches)
    {
        int absent = 0;
        return QTest::qWaitFor(
            [&] {
                absent = find(matches) ? 0 : absent + 1;
                return absent >= 2;
            },
            kTreeMs);
    }

    // Waits until nothing named `name` shows.
    bool waitUntilGone(const QString &name)
    {
        if (waitUntilNone([&](const Element &e) { return e.name == name; }))
            return true;
        sayWhatShows(QStringLiteral("still shown: %1").arg(name));
        return false;
    }

    // Waits until an element named `name` shows; says what shows instead when none does.
    std::optional<Element> waitForNamed(const QString &name)
    {
        const std::optional<Element> found = waitFor([&](const Element &e) { return e.name == name; });
        if (!found)
            sayWhatShows(QStringLiteral("nothing named %1").arg(name));
        return found;
    }

    // For a failure's message: what did not show, and the names that show instead.
    void sayWhatShows(const QString &missing)
    {
        QStringList shown;
        for (const Element &e : elements()) {
            if (!e.name.isEmpty())
                shown << e.name;
        }
        qWarning().noquote() << missing << "among:" << shown.join(QStringLiteral(" | "));
    }

    // Keys for ASCII text, one at a time as a person types it (shifted where a US keyboard shifts).
    bool type(const QString &text)
    {
        static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
        for (const QChar c : text) {
            const unsigned long keysym = c.unicode();
            const bool shift = c.isUpper() || shifted.contains(c);
            if (!m_rig.tapChord(shift ? QList<unsigned long> {XK_Shift_L, keysym} : QList<unsigned long> {keysym}))
                return false;
        }
        return true;
    }

    // Types the part of `expected` the focused `field` does not read yet and waits until it
    // reads all of it.
    bool typeInto(const Element &field, const QString &expected)
    {
        const QString before = m_tree.text(field);
        if (!expected.startsWith(before) || !type(expected.mid(before.size())))
            return false;
        if (!QTest::qWaitFor([&] { return m_tree.text(field) == expected; }, kTreeMs)) {
            qWarning().noquote() << "the field reads" << m_tree.text(field) << "instead of" << expected;
            return false;
        }
        return true;
    }

    // Moves the keyboard focus to `element` and waits until it has it.
    bool focus(const Element &element)
    {
        if (!m_tree.focus(element))
            return false;
        return QTest::qWaitFor(
            [&] {
                const QList<Element> now = m_tree.elements(element);
                return !now.isEmpty() && now.first().focused;
            },
            kTreeMs);
    }

    // Types `path` into the open file dialog's name field and takes it; `replacing`: over the
    // name the dialog offers, selected first as a person does (see tst_mindlife for why a path
    // in the dialog's own folder is given as its name alone).
    bool enterPath(const QString &path, bool replacing = false)
    {
        const auto nameField = [](const Element &e) { return e.editable && e.name == QStringLiteral("File name:"); };
        if (!waitFor(nameField)) {
            qWarning().noquote() << "no file dialog among:" << describe(elements());
            return false;
        }
        std::optional<Element> field;
        const bool focused = QTest::qWaitFor(
            [&] {
                field = find([&](const Element &e) { return nameField(e) && e.focused; });
                if (field)
                    return true;
                if (const std::optional<Element> shown = find(nameField))
                    m_tree.focus(*shown);
                return false;
            },
            kTreeMs);
        if (!focused) {
            qWarning().noquote() << "the file dialog's name field never took the focus among:" << describe(elements());
            return false;
        }
        const QFileInfo target(path);
        const bool inFolder = bool(find([&](const Element &e) { return e.name == target.absolutePath(); }));
        const QString typed = inFolder ? target.fileName() : path;
        if (replacing && (!m_rig.tapChord({XK_Control_L, XK_a}) || !m_rig.tapChord({XK_BackSpace})))
            return false;
        if (!QTest::qWaitFor([&] { return m_tree.text(*field).isEmpty(); }, kTreeMs) || !typeInto(*field, typed)) {
            qWarning().noquote() << "the path could not be typed into the file dialog";
            return false;
        }
        int absent = 0;
        if (!m_rig.tapChord({XK_Return})
            || !QTest::qWaitFor(
                [&] {
                    absent = find(nameField) ? 0 : absent + 1;
                    return absent >= 2;
                },
                kTreeMs)) {
            qWarning().noquote() << "the file dialog stayed open after Return; its field reads" << m_tree.text(*field);
            return false;
        }
        return true;
    }

    bool openFromTray(const QString &label)
    {
        const QStringList items = m_rig.trayItems();
        if (const QString chosen = chooseInTrayMenu(items.isEmpty() ? QString() : items.last(), label);
            !chosen.isEmpty()) {
            qWarning().noquote() << "the tray's" << label << "was not chosen:" << chosen;
            return false;
        }
        X11Workspace workspace;
        if (QTest::qWaitFor(
                [&] {
                    const auto front = workspace.frontmost();
                    return front && front->pid == m_rig.processId();
                },
                kWindowMs))
            return true;
        qWarning().noquote() << "the" << label << "window did not come to the front; murmela's windows:"
                             << m_rig.windowTitles().join(u',') << "\nlog:\n"
                             << m_rig.log().right(4000);
        return false;
    }

    DictationRig &m_rig;
    FakeService m_service;
    std::unique_ptr<FakeSelf> m_self;
    AccessibleTree m_tree;
};

MURMELA_DICTATION_RIG_MAIN(TestSelfDay)
#include "tst_selfday.moc"
