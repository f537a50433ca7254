/*
 * Runs the companion sign-in against a fake HTTP service: announce this computer, poll for a
 * pending offer, ask the user, accept, and store the session. Before each test init builds a new
 * home, database, service, config, defaults and auth store, and the test then creates its own
 * AccountCompanionService on top of them. A scripted consent object plays the user. The pass
 * interval is part of each scenario: 10ms where repeated passes matter, 1h where everything must
 * happen in the first pass. Results are read from the recorded requests, the auth store, the
 * signals and the log.
 */
#include <QtTest>

#include "account/AccountCompanionService.h"
#include "account/AuthStore.h"
#include "account/CompanionConsent.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using murmela::AccountCompanionService;
using murmela::AuthStore;
using murmela::AuthTokenStorage;
using murmela::ConfigStore;
using murmela::LocalDatabase;
using murmela::UserDefaults;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

// The "/v1" here repeats the prefix init puts into the configured API base URL; the two must
// change together.
const QString kAnnounce = QStringLiteral("/v1/auth/companion/announce");
const QString kPending = QStringLiteral("/v1/auth/companion/pending");
const QString kAccept = QStringLiteral("/v1/auth/companion/accept");

// Answers every question with `accept` (after `whileAsked`, when set), and remembers the
// accounts asked about and how often a question was taken back.
class ScriptedConsent final : public murmela::CompanionConsent
{
public:
    bool accept = true;
    QStringList asked;
    int withdrawn = 0;
    std::function<QCoro::Task<void>()> whileAsked;

    // The account is recorded before the wait, so a test can see the question while it is still
    // open. The answer is read after the wait, so whileAsked may still change it.
    QCoro::Task<bool> askToAccept(QString account) override
    {
        asked.append(account);
        if (whileAsked)
            co_await whileAsked();
        co_return accept;
    }
    // Only counts. An open question still returns its scripted answer afterwards, so the service
    // has to cope with a yes that comes after it withdrew the question.
    void withdraw() override { ++withdrawn; }
};

// Builds the answer to a poll. A null argument leaves its key out of the body instead of sending a
// JSON null, so offer(QJsonValue(), QJsonValue(), false) is just {"pending": false}.
FakeResponse offer(const QJsonValue &offerID, const QJsonValue &email, bool pending = true)
{
    QJsonObject body {{QStringLiteral("pending"), pending}};
    if (!offerID.isNull())
        body.insert(QStringLiteral("offer_id"), offerID);
    if (!email.isNull())
        body.insert(QStringLiteral("email"), email);
    return FakeResponse::json(200, body);
}

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so rows share no
// service state. Routes for polling and accepting are left to the tests that need them.
class TestAccountCompanion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Comes first because the database below is opened inside this directory.
        m_home = std::make_unique<murmela::test::TempHome>();
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(m_home->filePath(QStringLiteral(".murmela"))));
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_config = std::make_unique<ConfigStore>();
        m_config->config().apiBaseURL = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_defaults = std::make_unique<UserDefaults>();
        m_auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        // Waits until the stored session has been looked up, so that a late restore cannot change
        // the login state in the middle of a test.
        runTask(m_auth->restored());
        // The consent object lives as long as the test class, unlike the rebuilt members, so each
        // of its fields has to be put back by hand.
        m_consent.accept = true;
        m_consent.asked.clear();
        m_consent.withdrawn = 0;
        m_consent.whileAsked = {};
        m_service->addRoute("POST", kAnnounce, FakeResponse::json(200, QJsonObject {}));
        // The profile lookup after a sign-in fails on purpose: an e-mail seen by a test can then
        // only come from the sign-in itself.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(500, QJsonObject {}));
    }

    void cleanup()
    {
        // Takes things down in the reverse of the order init built them: the auth store goes
        // before the defaults, config and service, and the directory last, once the shared
        // database in it has been let go.
        m_auth.reset();
        m_defaults.reset();
        m_config.reset();
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    void idAndCodeAreMadeOnceAndKept()
    {
        m_defaults->setValue(QLatin1String(AccountCompanionService::kPairingCodeKey), QString());
        QString code;
        QString id;
        {
            // The inner scope destroys the first service before the second exists, so equal values
            // can only have travelled through the user defaults.
            AccountCompanionService first(*m_config, *m_auth, *m_defaults, m_consent);
            code = first.pairingCode();
            id = first.companionID();
            QVERIFY(!first.isListening());
        }
        QVERIFY(QRegularExpression(QStringLiteral("^cmp_[0-9A-F]{16}$")).match(id).hasMatch());
        QCOMPARE(m_defaults->stringValue(QLatin1String(AccountCompanionService::kCompanionIDKey)), id);
        QCOMPARE(m_defaults->stringValue(QLatin1String(AccountCompanionService::kPairingCodeKey)), code);
        AccountCompanionService second(*m_config, *m_auth, *m_defaults, m_consent);
        QCOMPARE(second.pairingCode(), code);
        QCOMPARE(second.companionID(), id);
        // Creating the service, even twice, sends nothing; requests begin only once it is told to
        // start.
        QCOMPARE(m_service->requests().size(), 0);
    }

    void pairingCodeShape()
    {
        // Two groups of four from 24 letters and 8 digits. I, O, 0 and 1 are left out, as they are
        // easily confused when a code is read aloud or typed.
        const QRegularExpression shape(QStringLiteral("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString code = AccountCompanionService::generatePairingCode();
            QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
            seen.insert(code);
        }
        // Up to nine repeats among the 500 codes are tolerated. With 32 symbols in eight places
        // even one is very unlikely, so a failure here points to poor randomness.
        QVERIFY(seen.size() > 490);
    }

    // Follows one offer through the whole exchange, then checks what was sent, what was stored and
    // what was logged.
    void acceptedOfferSignsIn()
    {
        m_service->addRoute("GET", kPending, offer(QStringLiteral("off1"), QStringLiteral("owner@x.org")));
        m_service->addRoute("POST", kAccept,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("status"), QStringLiteral("accepted")},
                    {QStringLiteral("access_token"), QStringLiteral("acc-secret")}}));
        // With an hour between passes, announce, poll, question and accept must all happen in the
        // first one, or the waits below time out.
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 1h);
        QSignalSpy listening(&service, &AccountCompanionService::isListeningChanged);
        service.syncWithAuthState();
        // Checked without a wait: listening is already on when syncWithAuthState returns.
        QVERIFY(service.isListening());
        QTRY_VERIFY(m_auth->isLoggedIn());
        QTRY_VERIFY(!service.isListening());
        // Exactly two changes: on at the start, off after the sign-in.
        QCOMPARE(listening.size(), 2);
        QCOMPARE(m_consent.asked, QStringList {QStringLiteral("owner@x.org")});
        // Neither the accept answer nor the failing profile lookup supplies an e-mail. The address
        // shown in the offer must not be stored in its place.
        QCOMPARE(m_auth->email(), std::nullopt);
        QCOMPARE(m_auth->accessToken(), std::optional(QStringLiteral("acc-secret")));

        const QJsonObject announce = m_service->requests("POST", kAnnounce).value(0).jsonBody();
        QCOMPARE(announce.value(QStringLiteral("companion_id")).toString(), service.companionID());
        QCOMPARE(announce.value(QStringLiteral("pairing_code")).toString(), service.pairingCode());
        QCOMPARE(announce.value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
        QCOMPARE(announce.value(QStringLiteral("companion_capable")), QJsonValue(true));
        QVERIFY(!announce.value(QStringLiteral("display_name")).toString().isEmpty());
        QCOMPARE(m_service->requests("GET", kPending).value(0).query.queryItemValue(QStringLiteral("companion_id")),
            service.companionID());
        // Compares the whole body, so an additional key would fail the test as well as a missing
        // one.
        QCOMPARE(m_service->requests("POST", kAccept).value(0).jsonBody(),
            (QJsonObject {{QStringLiteral("offer_id"), QStringLiteral("off1")},
                {QStringLiteral("companion_id"), service.companionID()}}));
        // Announce, poll and accept run without a session and must carry no authorization header;
        // only the profile request may have one.
        for (const auto &request : m_service->requests())
            QVERIFY(request.header("authorization").isEmpty() || request.path.endsWith(QLatin1String("/me")));
        // The log has to show that the acceptance worked without giving away the access token or
        // the pairing code.
        const QString log = murmela::test::loggedText();
        QVERIFY(log.contains(QLatin1String("Auth: companion accept OK")));
        QVERIFY(!log.contains(QLatin1String("acc-secret")));
        QVERIFY(!log.contains(service.pairingCode()));
    }

    // An offer is put to the user at most once, whatever the answer and however often polled.
    void offersThatAskNoMoreOrNothing_data()
    {
        QTest::addColumn<QJsonValue>("offerID");
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QStringList>("asked");
        // The text shown when an offer names no e-mail. It is looked up at run time because it
        // depends on the app language.
        const QString placeholder = murmela::AppLanguageStore::shared().t(u"login.email");
        QTest::newRow("denied once") << QJsonValue(QStringLiteral("o1")) << QJsonValue(QStringLiteral("a@x.org"))
                                     << true << QStringList {QStringLiteral("a@x.org")};
        QTest::newRow("no e-mail") << QJsonValue(QStringLiteral("o2")) << QJsonValue() << true
                                   << QStringList {placeholder};
        QTest::newRow("not pending") << QJsonValue(QStringLiteral("o3")) << QJsonValue() << false << QStringList {};
        // An e-mail and a pending flag are not enough: without an offer id there is nothing to
        // accept, so the user is not asked.
        QTest::newRow("no offer id") << QJsonValue() << QJsonValue(QStringLiteral("a@x.org")) << true << QStringList {};
    }

    void offersThatAskNoMoreOrNothing()
    {
        QFETCH(QJsonValue, offerID);
        QFETCH(QJsonValue, email);
        QFETCH(bool, pending);
        QFETCH(QStringList, asked);
        m_consent.accept = false;
        m_service->addRoute("GET", kPending, offer(offerID, email, pending));
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms);
        service.startIfNeeded();
        // The same offer is served on every poll. By the fourth, a service that forgot its earlier
        // question would have asked again, and the exact list comparison below would show it.
        QTRY_VERIFY(m_service->count("GET", kPending) >= 4);
        QCOMPARE(m_consent.asked, asked);
        QCOMPARE(m_service->count("POST", kAccept), 0);
        QVERIFY(service.isListening());
        // Stopping takes effect before the call returns, so no wait is needed.
        service.stop();
        QVERIFY(!service.isListening());
    }

    void failedOrRefusedAcceptKeepsListening_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // Whether the log must mention a failure: an HTTP error and an unreadable body are
        // failures, a well-formed refusal is not.
        QTest::addColumn<bool>("logged");
        QTest::newRow("HTTP 500") << FakeResponse::json(500, QJsonObject {}) << true;
        QTest::newRow("not json") << FakeResponse::raw(200, "<html>") << true;
        // Carries a token on purpose, to prove that the status decides and a token alone does not
        // sign in.
        QTest::newRow("not accepted") << FakeResponse::json(200,
            QJsonObject {{QStringLiteral("status"), QStringLiteral("declined")},
                {QStringLiteral("access_token"), QStringLiteral("t")}})
                                      << false;
    }

    void failedOrRefusedAcceptKeepsListening()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, logged);
        // init leaves the consent at yes, so this offer goes on to the accept request.
        m_service->addRoute("GET", kPending, offer(QStringLiteral("o9"), QJsonValue()));
        m_service->addRoute("POST", kAccept, answer);
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms);
        service.startIfNeeded();
        QTRY_COMPARE(m_service->count("POST", kAccept), 1);
        // Further polls prove the loop survived the bad answer; the listening flag alone could
        // simply not have changed yet.
        QTRY_VERIFY(m_service->count("GET", kPending) >= 3);
        QVERIFY(service.isListening());
        QVERIFY(!m_auth->isLoggedIn());
        QCOMPARE(murmela::test::loggedText().contains(QLatin1String("Companion accept failed: ")), logged);
    }

    // The user signs in another way while the offer is on screen, then accepts it: the offer is
    // dropped, its question taken back, and the session stays the one the user chose.
    void signInDuringTheQuestionDropsTheOffer()
    {
        offerAnAccount();
        // The sign-in completes inside the open question, and only then does the scripted yes come
        // back. The service must therefore look at the session again after the answer.
        m_consent.whileAsked = [this]() -> QCoro::Task<void> { co_await signInAsMe(); };
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms);
        service.startIfNeeded();
        QTRY_VERIFY(
            murmela::test::loggedText().contains(QLatin1String("Companion offer dropped: signed in another way")));
        QTRY_VERIFY(!service.isListening());
        QCOMPARE(m_consent.asked.size(), 1);
        // At least once, since the number of withdrawals is not fixed; what matters is that the
        // question does not stay open.
        QVERIFY(m_consent.withdrawn >= 1);
        // The offer is dropped before anything is sent, so the service is never asked for the
        // other account's tokens.
        QCOMPARE(m_service->count("POST", kAccept), 0);
        QCOMPARE(m_auth->accessToken(), std::optional(QStringLiteral("mine")));
        QCOMPARE(m_auth->email(), std::optional(QStringLiteral("me@x.org")));
    }

    // Accepted, and the user signs in another way while the acceptance is on its way to the
    // service: its tokens do not replace that session.
    void signInWhileTheAcceptIsInFlightKeepsThatSession()
    {
        offerAnAccount();
        // Holding starts with the accept request, so the announce and the poll before it are
        // answered normally and the flow gets this far.
        connect(m_service.get(), &FakeService::requestReceived, this, [this](const murmela::test::RecordedRequest &r) {
            if (r.path == kAccept)
                m_service->holdResponses();
        });
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 1h);
        service.startIfNeeded();
        // The one held response is the accept, which shows that the user's yes is already under
        // way.
        QTRY_COMPARE(m_service->heldCount(), 1);
        // The session starts before the task's first wait; its profile request is held too.
        QCoro::Task<void> signingIn = signInAsMe();
        QVERIFY(m_auth->isLoggedIn());
        // Listening ends with the sign-in itself, while the accept is still unanswered.
        QVERIFY(!service.isListening());
        // Lets out the accept answer and the profile answer together. The tokens marked "theirs"
        // now really arrive, and the checks below show that they are ignored.
        m_service->releaseHeld();
        runTask(std::move(signingIn));
        QTRY_VERIFY(
            murmela::test::loggedText().contains(QLatin1String("Companion offer dropped: signed in another way")));
        QCOMPARE(m_auth->accessToken(), std::optional(QStringLiteral("mine")));
        QCOMPARE(m_auth->email(), std::optional(QStringLiteral("me@x.org")));
        QVERIFY(!murmela::test::loggedText().contains(QLatin1String("Auth: companion accept OK")));
    }

    void announceAnswered404EndsTheLoop()
    {
        m_service->addRoute("POST", kAnnounce, FakeResponse::json(404, QJsonObject {}));
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms);
        service.startIfNeeded();
        // The first announce is answered 200 (set up in init), the second 404: no poll follows it.
        QTRY_VERIFY(!service.isListening());
        // First pass: announce 200, then one poll. Second pass: announce 404, and the loop ends.
        // That makes two announces and one poll.
        QCOMPARE(m_service->count("POST", kAnnounce), 2);
        QCOMPARE(m_service->count("GET", kPending), 1);
    }

    void oneLoopAtATime()
    {
        m_service->addRoute("GET", kPending, offer(QJsonValue(), QJsonValue(), false));
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 1h);
        service.startIfNeeded();
        // The second call must find the running loop and leave it alone. The next pass is an hour
        // away, so a second announce could only come from a second loop.
        service.startIfNeeded();
        QVERIFY(service.isListening());
        QTRY_COMPARE(m_service->count("GET", kPending), 1);
        QCOMPARE(m_service->count("POST", kAnnounce), 1);
    }

    void signedInElsewhereEndsTheLoop()
    {
        // The session exists before the service is created, so its loop has to notice this on its
        // own, without any change of login state to react to.
        m_auth->persistTokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("me@x.org"));
        runTask(m_auth->completeSignIn(m_config->config().apiBaseURL, QStringLiteral("a"), QStringLiteral("r"),
            QStringLiteral("me@x.org"), QStringLiteral("test")));
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms);
        service.startIfNeeded();
        QTRY_VERIFY(!service.isListening());
        QCOMPARE(m_service->count("POST", kAnnounce), 0);
        // The other way in must respect the session too: syncing while signed in does not start
        // listening.
        service.syncWithAuthState();
        QVERIFY(!service.isListening());
    }

    // The pace of the passes: the pass interval while the service answers (any HTTP status),
    // doubling up to the longest wait while it gives no answer at all, and back at once when
    // it answers again.
    void passesSpaceOutWhileTheServiceDoesNotAnswer_data()
    {
        // silentPasses is how many passes from the start get no answer, answer is the HTTP status
        // after that, and waits lists the expected pauses in milliseconds.
        QTest::addColumn<int>("silentPasses");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<qint64>>("waits");
        QTest::newRow("answers") << 0 << 200 << QList<qint64> {10, 10, 10, 10};
        QTest::newRow("answers with an error") << 0 << 500 << QList<qint64> {10, 10, 10};
        // The first unanswered pass still waits the plain 10; then the wait doubles to 20, 40 and
        // 80 and stays at the 80 limit. 1000 is simply more passes than the test watches.
        QTest::newRow("never answers") << 1000 << 200 << QList<qint64> {10, 20, 40, 80, 80, 80};
        // Passes one to three are silent and wait 10, 20 and 40. The third signal makes the count
        // 3, no longer below 3, so the fourth pass is answered and the wait drops straight to 10.
        QTest::newRow("answers again") << 3 << 200 << QList<qint64> {10, 20, 40, 10, 10};
    }

    void passesSpaceOutWhileTheServiceDoesNotAnswer()
    {
        QFETCH(int, silentPasses);
        QFETCH(int, answer);
        QFETCH(QList<qint64>, waits);
        answerWith(answer);
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 10ms, 80ms);
        // Must be connected before the lambda below. Slots run in the order of connection, so the
        // spy has already counted the current signal when the lambda reads its size.
        QSignalSpy scheduled(&service, &AccountCompanionService::passScheduled);
        // Scheduled at the end of a pass, before the wait: the next pass meets the new state.
        connect(&service, &AccountCompanionService::passScheduled, this,
            [&] { *m_silent = scheduled.size() < silentPasses; });
        *m_silent = silentPasses > 0;
        service.startIfNeeded();
        QTRY_VERIFY(scheduled.size() >= waits.size());
        service.stop();
        QList<qint64> seen;
        // Compares only the expected number of waits, as more passes may have been scheduled
        // before the stop.
        for (qsizetype i = 0; i < waits.size(); ++i)
            seen.append(scheduled.at(i).at(0).toLongLong());
        QCOMPARE(seen, waits);
    }

    // Asked again (the sign-in window opens, the network returns) after an unanswered pass:
    // the next pass runs now, not after the long wait, and the usual pace is back whatever it
    // finds.
    void askingAgainEndsTheLongWait_data()
    {
        // Both rows expect the same waits: asking again resets the pace whether or not the next
        // pass is answered.
        QTest::addColumn<bool>("answersThen");
        QTest::newRow("still silent") << false;
        QTest::newRow("answers") << true;
    }

    void askingAgainEndsTheLongWait()
    {
        QFETCH(bool, answersThen);
        answerWith(200);
        *m_silent = true;
        // The hour keeps a second pass from coming by itself during the test, and the limit of 8h
        // leaves room for doubling: without a reset the second wait would be two hours.
        AccountCompanionService service(*m_config, *m_auth, *m_defaults, m_consent, 1h, 8h);
        QSignalSpy scheduled(&service, &AccountCompanionService::passScheduled);
        service.startIfNeeded();
        QTRY_COMPARE(scheduled.size(), 1);
        *m_silent = !answersThen;
        // Called only after the first pass has scheduled its wait, so it cuts short a wait that is
        // really running.
        service.askAgainNow();
        QTRY_COMPARE(scheduled.size(), 2);
        const qint64 hour = std::chrono::milliseconds(1h).count();
        QCOMPARE(scheduled.at(0).at(0).toLongLong(), hour);
        // One hour again, not two, even in the row where the second pass is silent as well.
        QCOMPARE(scheduled.at(1).at(0).toLongLong(), hour);
        QVERIFY(service.isListening());
    }

private:
    // While `*m_silent` holds, both requests get no answer at all (the connection closes);
    // else the service answers `status`.
    void answerWith(int status)
    {
        // The handlers share ownership of the flag and read it at each request, so a test can
        // switch the service between silent and answering without replacing them.
        const std::shared_ptr<bool> silent = m_silent;
        m_service->setHandler("POST", kAnnounce, [silent, status](const murmela::test::RecordedRequest &) {
            return *silent ? FakeResponse::hungUp() : FakeResponse::json(status, QJsonObject {});
        });
        // Pending is always false here, so these tests never reach a question and only the timing
        // is at work.
        m_service->setHandler("GET", kPending, [silent, status](const murmela::test::RecordedRequest &) {
            return *silent ? FakeResponse::hungUp()
                           : FakeResponse::json(status, QJsonObject {{QStringLiteral("pending"), false}});
        });
    }

    // Another account offers to sign this computer in, and the service would hand over its tokens.
    void offerAnAccount()
    {
        // The token "theirs" and the owner's address differ from those in signInAsMe, so the final
        // checks can tell whose session was kept.
        m_service->addRoute("GET", kPending, offer(QStringLiteral("off1"), QStringLiteral("owner@x.org")));
        m_service->addRoute("POST", kAccept,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("status"), QStringLiteral("accepted")},
                    {QStringLiteral("access_token"), QStringLiteral("theirs")},
                    {QStringLiteral("email"), QStringLiteral("owner@x.org")}}));
    }

    // The user's own sign-in, by another way than pairing.
    QCoro::Task<void> signInAsMe()
    {
        // Uses the same base URL as the companion, so its profile request reaches the fake service
        // and can be held there along with the accept.
        co_await m_auth->completeSignIn(m_config->config().apiBaseURL, QStringLiteral("mine"), QStringLiteral("r"),
            QStringLiteral("me@x.org"), QStringLiteral("test"));
    }

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuthStore> m_auth;
    ScriptedConsent m_consent;
    // Not reset by init: a test that calls answerWith sets it before starting its service.
    std::shared_ptr<bool> m_silent = std::make_shared<bool>(false);
};

MURMELA_TEST_GUILESS_MAIN(TestAccountCompanion)
#include "tst_accountcompanion.moc"
