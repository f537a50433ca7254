#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include <QCoro/QCoroSignal>

#include "base/UserDefaults.h"
#include "mind/FakeSecretBackend.h"
#include "platform/MailUnreadSource.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextKeychain.h"
#include "self/context/SelfContextSync.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"
#include "support/FakeCalendarEventSource.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using Slot = SelfCalendarService::BusySlot;

const QDateTime kNow(QDate(2030, 3, 4), QTime(9, 0), Qt::UTC);

QDateTime at(int hour, int minute = 0, int day = 4)
{
    return QDateTime(QDate(2030, 3, day), QTime(hour, minute), Qt::UTC);
}

CalendarEvent calEvent(QDateTime start, QDateTime end, bool allDay = false, bool cancelled = false, bool free = false)
{
    CalendarEvent e;
    e.title = QStringLiteral("Private title");
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    e.cancelled = cancelled;
    e.free = free;
    return e;
}

QString idOf(const QDateTime &start, const QDateTime &end)
{
    return SelfCalendarService::secondsText(start) + QLatin1Char('-') + SelfCalendarService::secondsText(end);
}

// The messages a test sets.
class ListedMail final : public MailUnreadSource
{
public:
    QList<MailUnreadMessage> messages;
    bool isAvailable() const override { return true; }
    QCoro::Task<QList<MailUnreadMessage>> unread(int) override { co_return messages; }
};

// Ends when the test emits `fire`.
class Latch final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void fire();
};

QByteArray slackMatch(const char *ts, const QJsonValue &username = QJsonValue::Undefined)
{
    QJsonObject match {{QStringLiteral("ts"), QString::fromLatin1(ts)},
        {QStringLiteral("text"), QStringLiteral("hi <@U1>")},
        {QStringLiteral("channel"), QJsonObject {{QStringLiteral("name"), QStringLiteral("general")}}}};
    if (!username.isUndefined())
        match.insert(QStringLiteral("username"), username);
    return QJsonDocument(match).toJson(QJsonDocument::Compact);
}

QByteArray slackAnswer(const QList<QByteArray> &matches, bool ok = true)
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < matches.size(); ++i)
        list += (i ? "," : "") + matches[i];
    list += "]";
    return "{\"ok\":" + QByteArray(ok ? "true" : "false") + ",\"messages\":{\"matches\":" + list + "}}";
}

QByteArray gitHubHit(qint64 id, const QJsonValue &pullRequest = QJsonValue::Undefined,
    const QString &repositoryUrl = QStringLiteral("https://api.github.com/repos/octo/tools"))
{
    QJsonObject hit {{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("Fix it")},
        {QStringLiteral("html_url"), QStringLiteral("https://github.com/octo/tools/issues/1")},
        {QStringLiteral("repository_url"), repositoryUrl},
        {QStringLiteral("updated_at"), QStringLiteral("2030-03-01T10:00:00Z")}};
    if (!pullRequest.isUndefined())
        hit.insert(QStringLiteral("pull_request"), pullRequest);
    return QJsonDocument(hit).toJson(QJsonDocument::Compact);
}

} // namespace

Q_DECLARE_METATYPE(QList<murmela::CalendarEvent>)
Q_DECLARE_METATYPE(QList<murmela::SelfCalendarService::BusySlot>)
Q_DECLARE_METATYPE(QList<murmela::SelfSlackService::Mention>)

// The context sources (calendar busy time, mail, Slack, GitHub) and the context sync over fakes:
// a calendar the test fills, the keychain in memory, the two services and the assistant on
// loopback fakes named by the host settings.
class TestSelfContextSources : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    FakeSecretBackend m_secrets;
    std::unique_ptr<SelfContextKeychain> m_keychain;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_secrets.items.clear();
        m_keychain = std::make_unique<SelfContextKeychain>(&m_secrets);
        const QString host = m_service->baseUrl().toString();
        UserDefaults::shared().setValue(QString::fromLatin1(SelfSlackService::kHostKey), host);
        UserDefaults::shared().setValue(QString::fromLatin1(SelfGitHubService::kHostKey), host);
    }

    void cleanup()
    {
        m_service.reset();
        m_home.reset();
    }

    void busySlots_data()
    {
        QTest::addColumn<QList<CalendarEvent>>("events");
        QTest::addColumn<QList<Slot>>("expected");
        QTest::newRow("begun an hour ago: clamped, id from its real start")
            << QList {calEvent(at(8), at(10))} << QList {Slot {idOf(at(8), at(10)), kNow, at(10), false}};
        QTest::newRow("touching ones merge, first id") << QList {calEvent(at(10), at(11)), calEvent(at(11), at(12))}
                                                       << QList {Slot {idOf(at(10), at(11)), at(10), at(12), false}};
        QTest::newRow("nested ones merge") << QList {calEvent(at(10), at(13)), calEvent(at(11), at(12))}
                                           << QList {Slot {idOf(at(10), at(13)), at(10), at(13), false}};
        QTest::newRow("sorted by start") << QList {calEvent(at(15), at(16)), calEvent(at(10), at(11))}
                                         << QList {Slot {idOf(at(10), at(11)), at(10), at(11), false},
                                                Slot {idOf(at(15), at(16)), at(15), at(16), false}};
        QTest::newRow("cancelled and free give none")
            << QList {calEvent(at(10), at(11), false, true), calEvent(at(12), at(13), false, false, true)}
            << QList<Slot> {};
        QTest::newRow("all-day merged with a timed one")
            << QList {calEvent(at(0, 0, 5), at(0, 0, 6), true), calEvent(at(23, 0, 4), at(1, 0, 5))}
            << QList {Slot {idOf(at(23, 0, 4), at(1, 0, 5)), at(23, 0, 4), at(0, 0, 6), true}};
        QTest::newRow("cut at the horizon")
            << QList {calEvent(at(8, 0, 6), at(12, 0, 6))}
            << QList {Slot {idOf(at(8, 0, 6), at(12, 0, 6)), at(8, 0, 6), kNow.addSecs(48 * 3600), false}};
        QTest::newRow("ended at now gives none") << QList {calEvent(at(8), kNow)} << QList<Slot> {};
    }

    void busySlots()
    {
        QFETCH(QList<CalendarEvent>, events);
        QFETCH(QList<Slot>, expected);
        auto state = std::make_shared<FakeCalendarEventSource::State>();
        state->events = events;
        FakeCalendarEventSource store(state);
        SelfCalendarService calendar(store);
        QCOMPARE(runTask(calendar.busySlots(48, kNow)), expected);
    }

    void busySlotsWithoutAccessOrHours()
    {
        auto state = std::make_shared<FakeCalendarEventSource::State>();
        state->events = {calEvent(at(10), at(11))};
        FakeCalendarEventSource store(state);
        SelfCalendarService calendar(store);
        QVERIFY(runTask(calendar.busySlots(0, kNow)).isEmpty());
        QCOMPARE(state->accessRequests, 0);
        state->access = CalendarEventSource::Access::refused;
        QVERIFY(runTask(calendar.busySlots(48, kNow)).isEmpty());
        state->access = CalendarEventSource::Access::granted;
        state->failure = Error(QStringLiteral("calendar"), 1, QStringLiteral("no store"));
        QVERIFY(runTask(calendar.busySlots(48, kNow)).isEmpty());
        QVERIFY(!runTask(calendar.requestAccess()));
    }

    void slotIdText()
    {
        QCOMPARE(idOf(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                     QDateTime::fromSecsSinceEpoch(1700003600, Qt::UTC)),
            QStringLiteral("1700000000.0-1700003600.0"));
        QCOMPARE(SelfCalendarService::secondsText(QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC)),
            QStringLiteral("1700000000.25"));
    }

    void slack_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QList<SelfSlackService::Mention>>("expected");
        const SelfSlackService::Mention named {QStringLiteral("1.5"), QStringLiteral("general"), QStringLiteral("ana"),
            QStringLiteral("hi <@U1>"), QStringLiteral("1.5")};
        SelfSlackService::Mention unnamed = named;
        unnamed.user.clear();
        QTest::newRow("named") << FakeResponse::raw(200, slackAnswer({slackMatch("1.5", QStringLiteral("ana"))}),
            "application/json") << QList {named};
        QTest::newRow("username null") << FakeResponse::raw(200, slackAnswer({slackMatch("1.5", QJsonValue::Null)}),
            "application/json") << QList {unnamed};
        QTest::newRow("username absent") << FakeResponse::raw(200, slackAnswer({slackMatch("1.5")}), "application/json")
                                         << QList {unnamed};
        QTest::newRow("a match lacking ts discards all") << FakeResponse::raw(
            200, slackAnswer({slackMatch("1.5"), R"({"text":"x","channel":{"name":"general"}})"}), "application/json")
                                                         << QList<SelfSlackService::Mention> {};
        QTest::newRow("ok false") << FakeResponse::raw(200, slackAnswer({slackMatch("1.5")}, false), "application/json")
                                  << QList<SelfSlackService::Mention> {};
        QTest::newRow("429") << FakeResponse::json(429, QJsonObject {}) << QList<SelfSlackService::Mention> {};
        QTest::newRow("not JSON") << FakeResponse::raw(200, "<html>") << QList<SelfSlackService::Mention> {};
    }

    void slack()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QList<SelfSlackService::Mention>, expected);
        m_service->addRoute("GET", QStringLiteral("/api/search.messages"), answer);
        QVERIFY(runTask(
            m_keychain->save(QStringLiteral("xoxb-1"), QString::fromLatin1(SelfContextKeychain::kSlackAccount))));
        SelfSlackService slack(*m_keychain);
        QCOMPARE(runTask(slack.recentMentions(10)), expected);
        const QList<RecordedRequest> sent = m_service->requests("GET", QStringLiteral("/api/search.messages"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].target, QByteArray("/api/search.messages?query=mentions%3Ame&count=10"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer xoxb-1"));
    }

    void gitHub_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QStringList>("types");
        const auto items = [](const QList<QByteArray> &hits) {
            QByteArray list;
            for (const QByteArray &hit : hits)
                list += (list.isEmpty() ? "" : ",") + hit;
            return FakeResponse::raw(200, "{\"total_count\":1,\"items\":[" + list + "]}", "application/json");
        };
        QTest::newRow("pull_request null is an issue")
            << items({gitHubHit(1, QJsonValue::Null)}) << QStringList {u"issue"_s};
        QTest::newRow("pull_request absent is an issue") << items({gitHubHit(1)}) << QStringList {u"issue"_s};
        QTest::newRow("pull_request object is a PR") << items(
            {gitHubHit(1, QJsonObject {{QStringLiteral("url"), QStringLiteral("u")}}), gitHubHit(2, QJsonObject {})})
                                                     << QStringList {u"PR"_s, u"PR"_s};
        QTest::newRow("a hit lacking updated_at discards all")
            << items({gitHubHit(1), R"({"id":2,"title":"t","html_url":"h","repository_url":"r"})"}) << QStringList {};
        QTest::newRow("401") << FakeResponse::json(401, QJsonObject {}) << QStringList {};
        QTest::newRow("403") << FakeResponse::json(403, QJsonObject {}) << QStringList {};
        QTest::newRow("422") << FakeResponse::json(422, QJsonObject {}) << QStringList {};
    }

    void gitHub()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QStringList, types);
        m_service->addRoute("GET", QStringLiteral("/search/issues"), answer);
        QVERIFY(runTask(
            m_keychain->save(QStringLiteral("ghp_1"), QString::fromLatin1(SelfContextKeychain::kGitHubAccount))));
        SelfGitHubService github(*m_keychain);
        const QList<SelfGitHubService::Item> items = runTask(github.myAssignedItems());
        QStringList got;
        for (const SelfGitHubService::Item &item : items) {
            got.append(item.type);
            QCOMPARE(item.repo, QStringLiteral("octo/tools"));
            QCOMPARE(item.updatedAt, QStringLiteral("2030-03-01T10:00:00Z"));
        }
        QCOMPARE(got, types);
        const QList<RecordedRequest> sent = m_service->requests("GET", QStringLiteral("/search/issues"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].target, QByteArray("/search/issues?q=assignee:@me%20is:open&per_page=15"));
        QCOMPARE(sent[0].header("Accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer ghp_1"));
    }

    void gitHubRepo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("repo");
        QTest::newRow("owner and name") << u"https://api.github.com/repos/octo/tools"_s << u"octo/tools"_s;
        QTest::newRow("trailing slash") << u"https://api.github.com/repos/octo/tools/"_s << u"octo/tools"_s;
        QTest::newRow("no slash") << u"tools"_s << u"tools"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void gitHubRepo()
    {
        QFETCH(QString, url);
        QFETCH(QString, repo);
        QCOMPARE(SelfGitHubService::repoOf(url), repo);
    }

    void noTokenNoRequest_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QString();
        QTest::newRow("empty") << QStringLiteral("");
    }

    void noTokenNoRequest()
    {
        QFETCH(QString, stored);
        if (!stored.isNull()) {
            for (const char *account : {SelfContextKeychain::kSlackAccount, SelfContextKeychain::kGitHubAccount})
                runTask(m_keychain->save(stored, QString::fromLatin1(account)));
        }
        SelfSlackService slack(*m_keychain);
        SelfGitHubService github(*m_keychain);
        QVERIFY(runTask(slack.recentMentions(10)).isEmpty());
        QVERIFY(runTask(github.myAssignedItems()).isEmpty());
        QVERIFY(m_service->requests().isEmpty());
    }

    // A token goes to its own host only: a redirect elsewhere is not followed.
    void tokenNeverFollowsARedirectToAnotherHost()
    {
        FakeService elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.addRoute("GET", QStringLiteral("/api/search.messages"),
            FakeResponse::raw(200, slackAnswer({slackMatch("1.5")}), "application/json"));
        m_service->addRoute("GET", QStringLiteral("/api/search.messages"),
            FakeResponse::raw(302, QByteArray())
                .withHeader("Location", elsewhere.baseUrl().toString().toUtf8() + "/api/search.messages"));
        runTask(m_keychain->save(QStringLiteral("xoxb-1"), QString::fromLatin1(SelfContextKeychain::kSlackAccount)));
        SelfSlackService slack(*m_keychain);
        QVERIFY(runTask(slack.recentMentions(10)).isEmpty());
        QCOMPARE(m_service->count("GET", QStringLiteral("/api/search.messages")), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void mailItems()
    {
        ListedMail client;
        client.messages = {{QStringLiteral("  Invoice \n"), QStringLiteral(" Ana <a@x> "), QStringLiteral("Monday")},
            {QStringLiteral(" \t"), QStringLiteral("b@x"), QString()}, {QStringLiteral("Lunch"), QString(), QString()}};
        SelfMailService mail(client);
        const QList<SelfMailService::MailItem> items = runTask(mail.unreadSubjects(10));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].subject, QStringLiteral("Invoice"));
        QCOMPARE(items[0].sender, QStringLiteral(" Ana <a@x> "));
        QCOMPARE(items[1].subject, QStringLiteral("Lunch"));
        QVERIFY(items[0].id != items[1].id);
        QVERIFY(runTask(mail.unreadSubjects(0)).isEmpty());
        NoMailUnreadSource none;
        QVERIFY(!SelfMailService(none).isAvailable());
        QVERIFY(runTask(SelfMailService(none).unreadSubjects(10)).isEmpty());
    }

    void ingestBody_data()
    {
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("all off") << QStringList {} << QByteArray("{}");
        QTest::newRow("on with nothing") << QStringList {u"calendar"_s, u"mail"_s, u"slack"_s, u"github"_s}
                                         << QByteArray(R"({"calendar":[],"github":[],"mail":[],"slack":[]})");
    }

    void ingestBody()
    {
        QFETCH(QStringList, on);
        QFETCH(QByteArray, body);
        for (const QString &source : on)
            UserDefaults::shared().setValue(QStringLiteral("self.context.") + source, true);
        m_service->addRoute("POST", QStringLiteral("/self/context/ingest"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("summary"), QStringLiteral("s")}}));
        auto state = std::make_shared<FakeCalendarEventSource::State>();
        FakeCalendarEventSource store(state);
        SelfCalendarService calendar(store);
        NoMailUnreadSource client;
        SelfMailService mail(client);
        SelfSlackService slack(*m_keychain);
        SelfGitHubService github(*m_keychain);
        const SelfClient::ContextSnapshot snapshot = runTask(SelfContextSync::refresh(
            {&calendar, &mail, &slack, &github}, m_service->baseUrl().toString(), QStringLiteral("tok")));
        QCOMPARE(snapshot.summary, QStringLiteral("s"));
        const QList<RecordedRequest> sent = m_service->requests("POST", QStringLiteral("/self/context/ingest"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument(sent[0].jsonBody()).toJson(QJsonDocument::Compact), body);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok"));
    }

    // The service learns when the user is busy, never what the event is.
    void calendarGoesAsBusyWithUtcTimes()
    {
        UserDefaults::shared().setValue(QString::fromLatin1(SelfContextSync::kCalendarKey), true);
        auto state = std::make_shared<FakeCalendarEventSource::State>();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime start = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 3600, Qt::UTC);
        state->events = {calEvent(start, start.addSecs(1800))};
        FakeCalendarEventSource store(state);
        SelfCalendarService calendar(store);
        const SelfClient::ContextIngestRequest body = runTask(SelfContextSync::collect({&calendar}, now));
        QVERIFY(body.calendar);
        QCOMPARE(body.calendar->size(), 1);
        const SelfClient::ContextCalendarEvent &busy = body.calendar->first();
        QCOMPARE(busy.title, QStringLiteral("Busy"));
        QCOMPARE(busy.start, start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
        QCOMPARE(busy.end, start.addSecs(1800).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
        QCOMPARE(busy.notes, QString());
        QVERIFY(!body.mail && !body.slack && !body.github);
    }

    void ingestFailureIsThrown()
    {
        m_service->addRoute("POST", QStringLiteral("/self/context/ingest"), FakeResponse::json(401, QJsonObject {}));
        QVERIFY_THROWS_EXCEPTION(std::exception,
            runTask(SelfContextSync::refresh({}, m_service->baseUrl().toString(), QStringLiteral("tok"))));
    }

    // A Slack that does not answer holds the message only until the bound, whichever comes first.
    void silentSourceEndsTheWaitAtItsBound()
    {
        UserDefaults::shared().setValue(QString::fromLatin1(SelfContextSync::kSlackKey), true);
        runTask(m_keychain->save(QStringLiteral("xoxb-1"), QString::fromLatin1(SelfContextKeychain::kSlackAccount)));
        m_service->addRoute(
            "GET", QStringLiteral("/api/search.messages"), FakeResponse::raw(200, slackAnswer({}), "application/json"));
        m_service->addRoute("POST", QStringLiteral("/self/context/ingest"), FakeResponse::json(200, QJsonObject {}));
        m_service->holdResponsesTo("GET", QStringLiteral("/api/search.messages"));
        SelfSlackService slack(*m_keychain);
        Latch bound;
        QSignalSpy held(m_service.get(), &FakeService::responseHeld);
        // The bound fires once Slack's request is known to be held.
        connect(m_service.get(), &FakeService::responseHeld, &bound, &Latch::fire, Qt::QueuedConnection);
        const bool inTime = runTask(SelfContextSync::refreshWithin({nullptr, nullptr, &slack, nullptr},
            m_service->baseUrl().toString(), QStringLiteral("tok"), [&bound]() -> QCoro::Task<void> {
                auto firing = qCoro(&bound, &Latch::fire);
                co_await firing;
            }));
        QVERIFY(!inTime);
        QCOMPARE(held.size(), 1);
        QCOMPARE(m_service->count("POST", QStringLiteral("/self/context/ingest")), 0);
        // The refresh goes on behind the message.
        m_service->releaseHeld();
        QTRY_COMPARE(m_service->count("POST", QStringLiteral("/self/context/ingest")), 1);

        // A refresh that ends first does not wait for the bound.
        Latch never;
        QVERIFY(runTask(SelfContextSync::refreshWithin(
            {}, m_service->baseUrl().toString(), QStringLiteral("tok"), [&never]() -> QCoro::Task<void> {
                auto firing = qCoro(&never, &Latch::fire);
                co_await firing;
            })));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfContextSources)
#include "tst_selfcontextsources.moc"
