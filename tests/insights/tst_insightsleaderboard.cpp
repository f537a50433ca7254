/*
 * Covers the leaderboard from the HTTP request up to the desktop notice. The team service is run
 * against a fake server for its query, headers and decoding. The model and the weekly notifier get
 * their fetch as a function instead, so the tests decide when a reply comes, what it holds and
 * whether it fails, and count the calls. The notifier remembers the handled week in the user
 * defaults, which lie in a temporary home made anew for each test, so within a test the order of
 * its runs matters.
 */
#include <QTest>

#include <QSignalSpy>
#include <QTimeZone>

#include <QCoro/QCoroSignal>

#include "account/UrlError.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "insights/client/InsightsTeamService.h"
#include "insights/leaderboard/InsightsLeaderboardNotifier.h"
#include "insights/model/InsightsLeaderboardModel.h"
#include "platform/UserNotificationCenter.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;

namespace {

// Set during static initialization, before main, so that the system locale groups digits as 12,345
// whatever the machine's own settings are. The result is kept for weeklyNotice to check.
const bool kEnglishForBoard = qputenv("LC_ALL", "en_US.UTF-8");

class BoardCenter final : public UserNotificationCenter
{
public:
    // There is no lock here, so notices have to be posted on the test's own thread.
    void add(const UserNotificationRequest &request) override { requests.append(request); }
    QList<UserNotificationRequest> requests;
};

// Holds a reply until the test lets it go.
class BoardGate final : public QObject
{
    Q_OBJECT

public:
    // The signal is not remembered: a gate opened before the fetch waits on it would leave that
    // fetch waiting for good.
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// Leaving isYou out stands for a reply without that key, which is not the same as false. The user
// ID follows from the rank, so rank 7 gives u7.
InsightsLeaderboardEntry boardEntry(qint64 rank, const QString &name, qint64 words, std::optional<bool> isYou = {},
    const QString &email = u"someone@example.org"_qs)
{
    InsightsLeaderboardEntry member;
    member.rank = rank;
    member.userID = u"u"_qs + QString::number(rank);
    member.email = email;
    member.name = name;
    member.totalWords = words;
    member.wpm = 100;
    member.isYou = isYou;
    return member;
}

std::function<QCoro::Task<std::optional<InsightsSession>>()> boardSession()
{
    // The lambda captures nothing, so the coroutine does not depend on how long the function
    // object lives. The address is not contacted, because the tests using this session replace the
    // fetch as well.
    return []() -> QCoro::Task<std::optional<InsightsSession>> {
        co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
    };
}

} // namespace

// The team leaderboard: its request and replies, the tab's model and the weekly notice.
class TestInsightsLeaderboard : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;
    std::shared_ptr<BoardCenter> m_center;

    // One run of the notifier at `now` against the entries (or a failure).
    void notifyOnce(const std::optional<InsightsLeaderboardResponse> &reply, int *fetches,
        const QDateTime &now = QDateTime::currentDateTime())
    {
        test::runTask(InsightsLeaderboardNotifier::checkAndNotify(
            u"http://127.0.0.1:9/v1"_qs, u"tok"_qs,
            [reply, fetches](
                QString, QString, QString range, QString sort) -> QCoro::Task<InsightsLeaderboardResponse> {
                // Counted before anything can throw, so a failed fetch shows up in the count too.
                ++*fetches;
                // The notifier has to ask for the week sorted by words. With another query the
                // fetch fails and the tests miss their notice.
                if (range != u"week"_qs || sort != u"words"_qs)
                    throw UrlError(UrlError::Code::badServerResponse, QString());
                if (!reply)
                    throw UrlError(UrlError::Code::badServerResponse, QString());
                co_return *reply;
            },
            [now] { return now; }));
    }

private Q_SLOTS:
    void init()
    {
        // The home comes first, so that whatever the following lines store lands in it and not in
        // the user's own settings.
        m_home.emplace();
        m_center = std::make_shared<BoardCenter>();
        MurmelaNotifier::setCenter(m_center);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }
    void cleanup()
    {
        MurmelaNotifier::setCenter(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
        m_home.reset();
    }

    void theRequest()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", u"/v1//team/insights/leaderboard"_qs,
            FakeResponse::raw(200, R"({"hidden":false,"entries":[]})", "application/json"));
        const InsightsLeaderboardResponse reply = test::runTask(InsightsTeamService::fetchLeaderboard(
            service.baseUrl(u"/v1/"_qs).toString(), u"tok-1"_qs, u"all"_qs, u"streak"_qs));
        QVERIFY(!reply.hidden);
        QVERIFY(reply.entries.isEmpty());
        // Range and sort are optional in a reply: without them it still decodes and both stay
        // unset.
        QVERIFY(!reply.range && !reply.sort);
        const auto requests = service.requests();
        QCOMPARE(requests.size(), 1);
        // The base is taken as given: its slash stays before the path.
        QCOMPARE(requests.constFirst().path, u"/v1//team/insights/leaderboard"_qs);
        QCOMPARE(requests.constFirst().query.queryItemValue(u"range"_qs), u"all"_qs);
        QCOMPARE(requests.constFirst().query.queryItemValue(u"sort"_qs), u"streak"_qs);
        // Zone names such as Europe/Berlin hold a slash that may be percent-encoded in the query,
        // so the value is compared fully decoded.
        QCOMPARE(requests.constFirst().query.queryItemValue(u"tz"_qs, QUrl::FullyDecoded),
            QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        QCOMPARE(requests.constFirst().header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(requests.constFirst().body.isEmpty());
    }

    void theReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("isYou"); // of the first entry: -1 none, 0 false, 1 true
        // The object is left without its closing brace, so that a row can append is_you before
        // closing it. The empty name makes shortName fall back on the address, which gives kate.
        const QByteArray member = R"({"rank":1,"user_id":"a","email":"kate@example.org","name":"","total_words":5,)"
                                  R"("wpm":90,"current_streak":2,"fixes_total":1)";
        QTest::newRow("hidden") << 200 << QByteArray(R"({"hidden":true,"entries":[]})") << true << true << -1;
        QTest::newRow("no is_you") << 200 << QByteArray(R"({"hidden":false,"entries":[)" + member + "}]}") << true
                                   << false << -1;
        QTest::newRow("null is_you") << 200
                                     << QByteArray(R"({"hidden":false,"entries":[)" + member + R"(,"is_you":null}]})")
                                     << true << false << -1;
        QTest::newRow("is_you and extra keys")
            << 200
            << QByteArray(R"({"hidden":false,"range":"week","entries":[)" + member + R"(,"is_you":true,"x":1}]})")
            << true << false << 1;
        // An entry must have its email and a name that is a string. An empty name is accepted, but
        // a null one or a missing email makes the whole reply fail.
        QTest::newRow("no email") << 200
                                  << QByteArray(R"({"hidden":false,"entries":[{"rank":1,"user_id":"a","name":"K",)"
                                                R"("total_words":5,"wpm":90,"current_streak":2,"fixes_total":1}]})")
                                  << false << false << -1;
        QTest::newRow("null name")
            << 200
            << QByteArray(R"({"hidden":false,"entries":[{"rank":1,"user_id":"a","email":"k@x","name":null,)"
                          R"("total_words":5,"wpm":90,"current_streak":2,"fixes_total":1}]})")
            << false << false << -1;
        // Success codes other than 200 are refused as well, so an empty 204 does not pass for an
        // empty board.
        QTest::newRow("204") << 204 << QByteArray() << false << false << -1;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"unauthorized"})") << false << false << -1;
        QTest::newRow("500") << 500 << QByteArray() << false << false << -1;
    }
    void theReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(bool, hidden);
        QFETCH(int, isYou);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute(
            "GET", u"/v1/team/insights/leaderboard"_qs, FakeResponse::raw(status, body, "application/json"));
        const QString base = service.baseUrl(u"/v1"_qs).toString();
        if (!decodes) {
            try {
                test::runTask(InsightsTeamService::fetchLeaderboard(base, u"t"_qs, u"week"_qs, u"words"_qs));
                QFAIL("the reply was taken");
            } catch (const std::exception &error) {
                // The kind of error has to fit the cause. With status 204, 401 or 500 it must be
                // badServerResponse; with status 200 and a body that does not decode, it must be
                // something else.
                QCOMPARE(UrlError::codeOf(error) == UrlError::Code::badServerResponse, status != 200);
            }
            return;
        }
        const InsightsLeaderboardResponse reply
            = test::runTask(InsightsTeamService::fetchLeaderboard(base, u"t"_qs, u"week"_qs, u"words"_qs));
        QCOMPARE(reply.hidden, hidden);
        // The hidden row expects no entry and is done here. A row that expects a value for isYou
        // goes on even if the list came back empty, so that the size check fails instead of being
        // skipped.
        if (isYou != -1 || !reply.entries.isEmpty()) {
            QCOMPARE(reply.entries.size(), 1);
            const std::optional<bool> expected = isYou < 0 ? std::nullopt : std::optional<bool>(isYou == 1);
            // A missing is_you and a null one both read as no value, not as false.
            QCOMPARE(reply.entries.constFirst().isYou, expected);
            QCOMPARE(InsightsLeaderboardModel::shortName(reply.entries.constFirst()), u"kate"_qs);
        }
    }

    void shortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << u"Kate"_qs << u"kate@example.org"_qs << u"Kate"_qs;
        QTest::newRow("blanks are a name") << u"  "_qs << u"kate@example.org"_qs << u"  "_qs;
        QTest::newRow("local part") << QString() << u"kate@example.org"_qs << u"kate"_qs;
        QTest::newRow("first at sign") << QString() << u"a@b@c"_qs << u"a"_qs;
        QTest::newRow("no at sign") << QString() << u"kate"_qs << u"kate"_qs;
        QTest::newRow("nothing") << QString() << QString() << QString();
        // Line breaks and tabs separate words, so they turn into spaces; other control characters
        // are removed without a trace.
        QTest::newRow("line breaks read as spaces") << u"Ana\nLima\tSilva"_qs << QString() << u"Ana Lima Silva"_qs;
        // Just the control characters themselves go. The printable rest of the escape sequence,
        // [0m, stays in the name.
        QTest::newRow("controls dropped") << u"\aAna\x1b[0m\x7f"_qs << QString() << u"Ana[0m"_qs;
        QTest::newRow("overrides dropped") << u"\u202Eevil\u202C \u2066x\u2069"_qs << QString() << u"evil x"_qs;
        QTest::newRow("zero-width characters dropped") << u"\uFEFFA\u200Bn\u200Da\u2060"_qs << QString() << u"Ana"_qs;
        // The padding has to be removed before the name is cut to length. Cut first, with a limit
        // below 1000, nothing of Kate would be left.
        QTest::newRow("padded with zero-width spaces")
            << QString(1000, QChar(0x200B)) + u"Kate"_qs << QString() << u"Kate"_qs;
        // The part before the at sign is cleaned like a name. Its line break becomes a space,
        // which is not trimmed from the end.
        QTest::newRow("in the address too") << QString() << u"\u202Eevil\n@x"_qs << u"evil "_qs;
        // The 1048576 characters are cut to kNameCharacters and an ellipsis follows, so the result
        // is one character longer than the limit. The next row has exactly the limit and gets no
        // ellipsis.
        QTest::newRow("a megabyte") << QString(1 << 20, u'a') << QString()
                                    << QString(InsightsLeaderboardModel::kNameCharacters, u'a') + QChar(0x2026);
        QTest::newRow("just long enough") << QString(InsightsLeaderboardModel::kNameCharacters, u'a') << QString()
                                          << QString(InsightsLeaderboardModel::kNameCharacters, u'a');
    }
    void shortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, shown);
        QCOMPARE(InsightsLeaderboardModel::shortName(boardEntry(1, name, 1, {}, email)), shown);
    }

    // Two quick range changes: the reply to the older load comes last and is dropped, so the
    // table matches "All time".
    void aStaleReplyIsDropped()
    {
        // The fetch below holds references to the gates and the counter. Declared before the
        // model, they are destroyed after it.
        BoardGate weekGate;
        BoardGate allGate;
        int answered = 0;
        InsightsLeaderboardModel::Environment environment;
        environment.session = boardSession();
        environment.fetch = [&](QString, QString, QString range, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
            BoardGate *gate = range == u"week"_qs ? &weekGate : &allGate;
            co_await qCoro(gate, &BoardGate::opened);
            ++answered;
            InsightsLeaderboardResponse reply;
            // The entry is named after its range, so the name in the table tells which reply was
            // taken.
            reply.entries = {boardEntry(1, range, range == u"week"_qs ? 10 : 900)};
            co_return reply;
        };
        InsightsLeaderboardModel model(std::move(environment));
        // The first load asks for the week, the range a new model starts with. setRange then
        // starts a second load while the first still waits at its gate.
        model.reload();
        model.setRange(u"all"_qs);
        QVERIFY(model.loading());
        allGate.open();
        QTRY_COMPARE(answered, 1);
        QCOMPARE(model.entries().constFirst().name, u"all"_qs);
        // The newest load alone decides this: the model is done although the week's reply is still
        // outstanding.
        QVERIFY(!model.loading());
        weekGate.open();
        QTRY_COMPARE(answered, 2);
        // The counter goes up before the fetch hands its reply over. Another round of events gives
        // the model time to handle the late reply before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(model.entries().size(), 1);
        QCOMPARE(model.entries().constFirst().name, u"all"_qs);
        QCOMPARE(model.range(), u"all"_qs);
        QVERIFY(!model.loading());
    }

    void loadOutcomes()
    {
        // Signed out: the sign-in line and nothing fetched.
        int fetches = 0;
        bool fail = false;
        InsightsLeaderboardModel::Environment environment;
        environment.fetch = [&](QString, QString, QString, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
            ++fetches;
            if (fail)
                throw UrlError(UrlError::Code::badServerResponse, QString());
            InsightsLeaderboardResponse reply;
            reply.hidden = true;
            reply.entries = {boardEntry(1, u"Kate"_qs, 5)};
            co_return reply;
        };
        // The environment has no session function yet, which counts as signed out. The message
        // then asks for a sign-in instead of reporting a failed load.
        InsightsLeaderboardModel signedOut(environment);
        signedOut.reload();
        QTRY_VERIFY(!signedOut.loading());
        QCOMPARE(signedOut.errorMessage(), std::optional<QString>(AppLanguageStore::shared().t(u"login.signIn")));
        QCOMPARE(fetches, 0);

        environment.session = boardSession();
        InsightsLeaderboardModel model(environment);
        model.reload();
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.hidden());
        QVERIFY(!model.errorMessage());
        // A failure empties the list and keeps the hidden flag.
        fail = true;
        // Changing the sort starts a load by itself, so no reload is needed here.
        model.setSort(u"wpm"_qs);
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.entries().isEmpty());
        // The flag still comes from the earlier reply, since the failed load brought none of its
        // own.
        QVERIFY(model.hidden());
        QCOMPARE(model.errorMessage(),
            std::optional<QString>(AppLanguageStore::shared().t(u"insights.leaderboard.loadFailed")));
        // One load that worked and one that failed; the signed-out model added nothing to the
        // count.
        QCOMPARE(fetches, 2);
    }

    void isoWeekKeys_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("key");
        // An ISO week starts on Monday and belongs to the year its Thursday falls in. The week of
        // Monday 29 December 2025 has its Thursday on 1 January 2026, so it is 2026-W01. Friday 1
        // January 2021 follows a Thursday in 2020 and still counts as 2020-W53.
        QTest::newRow("29 Dec 2025, Monday") << QDate(2025, 12, 29) << u"2026-W01"_qs;
        QTest::newRow("31 Dec 2025") << QDate(2025, 12, 31) << u"2026-W01"_qs;
        QTest::newRow("1 Jan 2021, Friday") << QDate(2021, 1, 1) << u"2020-W53"_qs;
        QTest::newRow("3 Jan 2021, Sunday") << QDate(2021, 1, 3) << u"2020-W53"_qs;
        QTest::newRow("4 Jan 2021, Monday") << QDate(2021, 1, 4) << u"2021-W01"_qs;
        QTest::newRow("1 Jan 2023, Sunday") << QDate(2023, 1, 1) << u"2022-W52"_qs;
        QTest::newRow("mid year") << QDate(2026, 6, 10) << u"2026-W24"_qs;
    }
    void isoWeekKeys()
    {
        QFETCH(QDate, date);
        QFETCH(QString, key);
        QCOMPARE(InsightsLeaderboardNotifier::isoWeekKey(date), key);
    }

    void weeklyNotice()
    {
        QVERIFY(kEnglishForBoard);
        // One instant serves the whole test, so the expected key and the notifier's own agree even
        // if the week turns while it runs.
        const QDateTime now = QDateTime::currentDateTime();
        const QString week = InsightsLeaderboardNotifier::isoWeekKey(now.date());
        int fetches = 0;

        // An own entry of 0 words: nothing told, the week stays open.
        InsightsLeaderboardResponse reply;
        reply.entries = {boardEntry(1, u"Ann"_qs, 500), boardEntry(4, u"Me"_qs, 0, true)};
        notifyOnce(reply, &fetches, now);
        // The count shows that the board was fetched, so the silence comes from the 0 words and
        // not from a skipped check.
        QCOMPARE(fetches, 1);
        QVERIFY(m_center->requests.isEmpty());
        QVERIFY(!UserDefaults::shared().value(InsightsLeaderboardNotifier::weekKey).isValid());
        // A failed fetch, a hidden board and no own entry leave it open too.
        notifyOnce(std::nullopt, &fetches, now);
        InsightsLeaderboardResponse hidden;
        hidden.hidden = true;
        hidden.entries = {boardEntry(1, u"Me"_qs, 9, true)};
        notifyOnce(hidden, &fetches, now);
        InsightsLeaderboardResponse others;
        // An explicit false and a missing flag both mean somebody else's entry.
        others.entries = {boardEntry(1, u"Ann"_qs, 500, false), boardEntry(2, u"Bo"_qs, 400)};
        notifyOnce(others, &fetches, now);
        // One fetch from the first run and three from these. None of them stored the week, so each
        // run asked again.
        QCOMPARE(fetches, 4);
        QVERIFY(m_center->requests.isEmpty());
        QVERIFY(!UserDefaults::shared().value(InsightsLeaderboardNotifier::weekKey).isValid());

        // The first of two own entries counts; the service's rank, the count in the system's grouping.
        AppLanguageStore::shared().setLanguage(AppLanguage::Ru, false);
        InsightsLeaderboardResponse mine;
        mine.entries
            = {boardEntry(1, u"Ann"_qs, 50000), boardEntry(7, u"Me"_qs, 12345, true), boardEntry(8, u"Me"_qs, 3, true)};
        notifyOnce(mine, &fetches, now);
        QCOMPARE(m_center->requests.size(), 1);
        const UserNotificationRequest told = m_center->requests.constFirst();
        // The identifier carries the week, so notices of different weeks have different
        // identifiers.
        QCOMPARE(told.identifier, u"murmela.insights.leaderboard."_qs + week);
        QCOMPARE(told.title, AppLanguageStore::shared().t(u"insights.leaderboard.notifyTitle"));
        // The rank fills the first placeholder and the word count the second. The rank is the 7
        // from the reply, although the entry is second in the list.
        QCOMPARE(told.body,
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"insights.leaderboard.notifyBody"), {u"7"_qs, u"12,345"_qs}));
        QCOMPARE(UserDefaults::shared().stringValue(InsightsLeaderboardNotifier::weekKey), week);

        // The week handled: no fetch until the next one.
        notifyOnce(mine, &fetches, now);
        // Four fetches before and one for the told notice make 5; the repeated run stops at the
        // stored week before it fetches.
        QCOMPARE(fetches, 5);
        QCOMPARE(m_center->requests.size(), 1);
        // Seven days on is the same weekday of the following ISO week, so the key differs whatever
        // day the test runs on.
        const QDateTime nextWeek = now.addDays(7);
        notifyOnce(mine, &fetches, nextWeek);
        QCOMPARE(fetches, 6);
        QCOMPARE(m_center->requests.size(), 2);
    }

    // Held back by the switch, the quiet hours or the pressure, the week is still marked handled.
    void theGatesStillStoreTheWeek_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<NotifyPressure>("pressure");
        QTest::addColumn<bool>("quietNow");
        // Each row closes one gate and leaves the other two open, so a missing notice has a single
        // cause.
        QTest::newRow("insights off") << false << NotifyPressure::Balanced << false;
        QTest::newRow("quiet hours") << true << NotifyPressure::Active << true;
        QTest::newRow("quiet pressure") << true << NotifyPressure::Quiet << false;
    }
    void theGatesStillStoreTheWeek()
    {
        QFETCH(bool, switchedOn);
        QFETCH(NotifyPressure, pressure);
        QFETCH(bool, quietNow);
        MurmelaNotifier::setPreferencesProvider([switchedOn] {
            NotificationPreferences preferences;
            preferences.insights = switchedOn;
            return preferences;
        });
        NotifySettingsStore::setPressure(pressure);
        const QDateTime now = QDateTime::currentDateTime();
        if (quietNow) {
            NotifySettingsStore::setQuietStart(now.addSecs(-3600).toString(u"HH:mm"));
            NotifySettingsStore::setQuietEnd(now.addSecs(3600).toString(u"HH:mm"));
        }
        InsightsLeaderboardResponse mine;
        mine.entries = {boardEntry(2, u"Me"_qs, 10, true)};
        int fetches = 0;
        notifyOnce(mine, &fetches, now);
        notifyOnce(mine, &fetches, now);
        // A notice held back is not tried again: the second run finds the week stored and does not
        // fetch.
        QCOMPARE(fetches, 1);
        QVERIFY(m_center->requests.isEmpty());
        QCOMPARE(UserDefaults::shared().stringValue(InsightsLeaderboardNotifier::weekKey),
            InsightsLeaderboardNotifier::isoWeekKey(now.date()));
    }

    // The week's notice reaches the desktop's notification server, once.
    void theNoticeReachesTheDesktop()
    {
        test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        test::FakeNotificationService service;
        QVERIFY(service.registerOn(bus.connect(u"daemon"_qs)));
        // Replaces the recording center from init, so the notice takes the real path over the bus.
        MurmelaNotifier::setCenter(std::make_shared<FreedesktopNotificationCenter>(bus.connect(u"app"_qs)));
        InsightsLeaderboardResponse mine;
        mine.entries = {boardEntry(3, u"Me"_qs, 1500, true)};
        int fetches = 0;
        notifyOnce(mine, &fetches);
        notifyOnce(mine, &fetches);
        // Delivery over the bus is asynchronous, hence the wait. The second run adds no notice, as
        // the first has already stored the week.
        QTRY_COMPARE(service.received().size(), 1);
        QCOMPARE(
            service.received().constFirst().summary, AppLanguageStore::shared().t(u"insights.leaderboard.notifyTitle"));
        // The 1500 words appear in the grouping of the locale set at the top.
        QVERIFY(service.received().constFirst().body.contains(u"1,500"_qs));
        QCOMPARE(fetches, 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsLeaderboard)
#include "tst_insightsleaderboard.moc"
