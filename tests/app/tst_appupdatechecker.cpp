/*
 * Drives the update checker against a local fake service and checks what it publishes, remembers,
 * logs and opens. A test sets the running version, adds the service's answers for the releases
 * path, runs a check to its end and then reads the checker's state together with the hook counters
 * or the recorded addresses. The checker reads the application version and the stored settings
 * from process-wide places, so these have to be set before the check that depends on them. The
 * second argument of a check tells an automatic one (false) from one the user asked for (true),
 * and several tests turn on that difference.
 */
#include <QMessageBox>
#include <QtTest>

#include "app/updates/AppUpdateChecker.h"
#include "app/updates/UpdateCheckAnswer.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NotifySettingsStore.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The path includes /v1 because the tests hand the checker a base address that already ends in
// /v1, with or without a slash.
const QString kReleases = QStringLiteral("/v1/client/releases");

void setPolicy(const char *policy)
{
    // Goes through the shared defaults under the checker's own key, so it has to run before the
    // prompt or a dismissal is evaluated.
    UserDefaults::shared().setValue(NotifySettingsStore::updatePolicyKey, QString::fromLatin1(policy));
}

// A checker whose hooks count what the application would do.
struct Observed
{
    AppUpdateChecker checker;
    int alerts = 0;
    int stateChanges = 0;

    Observed()
    {
        AppUpdateChecker::Hooks hooks;
        // The hooks hold the address of this object, so an Observed must stay where it was built:
        // a copy or a move would leave them counting in the old one.
        hooks.belowMinimum = [this] { ++alerts; };
        hooks.stateChanged = [this] { ++stateChanges; };
        checker.setHooks(hooks);
    }
};

// A checker that records the addresses it would open; the hub stands in where none is given.
struct Opening
{
    AppUpdateChecker checker;
    QList<QUrl> opened;

    Opening()
    {
        AppUpdateChecker::Hooks hooks;
        // Recording in place of opening keeps the test from starting a browser, and the list also
        // keeps the order of the calls.
        hooks.openUrl = [this](const QUrl &url) { opened.append(url); };
        hooks.hubURL = [] { return QUrl(QStringLiteral("https://hub.example.org")); };
        checker.setHooks(hooks);
    }
};

} // namespace

class TestAppUpdateChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again before each data row, so no row sees the requests,
    // routes or version of the one before.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // The default version for tests that do not care. The version belongs to the process, so
        // it is set again here after a test has changed it.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.3.9"));
        m_service = std::make_unique<FakeService>();
        // When the service cannot start, the failure here makes QtTest skip the test function
        // instead of running it against nothing.
        QVERIFY(m_service->start());
    }

    void cleanup()
    {
        // Reverse order of init: the service goes while the temporary home still exists. The
        // pointer may already be null, when a test has stopped the service itself, and resetting
        // it again does nothing.
        m_service.reset();
        m_home.reset();
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        // Position by position 10 is greater than 9, while compared as text "1.10" would come
        // before "1.9".
        QTest::newRow("numeric, not textual") << "1.10"
                                              << "1.9" << true;
        // "1.2" is filled up to 1.2.0, which makes the two equal, and equal is not newer.
        QTest::newRow("missing positions are 0") << "1.2"
                                                 << "1.2.0" << false;
        QTest::newRow("pre-release suffix ignored") << "2.0-rc1"
                                                    << "2.0" << false;
        // "v2" counts as 0, and 0 is not newer than 1. Were the letter merely stripped, 2 against
        // 1 would give true.
        QTest::newRow("lettered piece is 0") << "v2"
                                             << "1" << false;
        QTest::newRow("older") << "1.3.9"
                               << "1.4.0" << false;
        // The shorter side is filled with zeros, so the fourth position decides: 1 against 0.
        QTest::newRow("longer and newer") << "1.4.0.1"
                                          << "1.4" << true;
    }

    void versionComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(AppVersionCompare::isNewer(a, b), newer);
    }

    void answersArePublished_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("below");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<int>("alerts");

        // In the raw literal the \n stays an escape for the JSON parser, so the version arrives
        // with a space before it and a line break after it. Neither may spoil the offer.
        QTest::newRow("newer") << "1.3.9" << QByteArray(R"({"latest":" 1.4.0\n","update_available":true})") << true
                               << false << true << 0;
        QTest::newRow("same") << "1.4.0" << QByteArray(R"({"latest":"1.4.0","update_available":false})") << false
                              << false << false << 0;
        // The answer carries no verdict, so the checker has to compare for itself: 1.4.9 is under
        // the minimum 1.5, which gives the prompt and one alert.
        QTest::newRow("below the minimum, computed")
            << "1.4.9" << QByteArray(R"({"latest":"1.6.0","min_supported":"1.5"})") << true << true << true << 1;
        // By comparison 1.4.9 would be below 2.0, but an explicit false is taken as it stands. The
        // row also shows that a higher latest alone is no offer: 1.6.0 is above 1.4.9, yet without
        // update_available nothing is available.
        QTest::newRow("the service's verdict wins")
            << "1.4.9" << QByteArray(R"({"latest":"1.6.0","min_supported":"2.0","below_min_supported":false})") << false
            << false << false << 0;
        // The flag says there is an update, but without a version to name there is nothing to
        // offer.
        QTest::newRow("no latest, no offer")
            << "1.3.9" << QByteArray(R"({"latest":"","update_available":true})") << false << false << false << 0;
        // The number 140 and the text "yes" are not converted to a version and a flag. The answer
        // still counts as one, since the test expects a time of the last check for this row too.
        QTest::newRow("values of another type are absent")
            << "1.3.9" << QByteArray(R"({"latest":140,"update_available":"yes"})") << false << false << false << 0;
    }

    void answersArePublished()
    {
        QFETCH(QString, running);
        QFETCH(QByteArray, answer);
        QFETCH(bool, available);
        QFETCH(bool, below);
        QFETCH(bool, prompt);
        QFETCH(int, alerts);
        // Replaces the version set by init before the check, because the request reports it and
        // the verdicts depend on it.
        QCoreApplication::setApplicationVersion(running);
        m_service->addRoute("GET", kReleases, FakeResponse::raw(200, answer, "application/json"));
        Observed observed;

        // The base ends in a slash here and the request must still arrive at the plain path,
        // without a doubled slash.
        const QString base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
        runTask(observed.checker.check(base, false));

        QCOMPARE(observed.checker.isUpdateAvailable(), available);
        QCOMPARE(observed.checker.isBelowMinSupported(), below);
        QCOMPARE(observed.checker.shouldPromptUpdate(), prompt);
        QCOMPARE(observed.alerts, alerts);
        // One notification per check however many values change: in the row below the minimum both
        // flags turn true and the count is still 1. An answer that leaves both flags false
        // notifies nobody.
        QCOMPARE(observed.stateChanges, available || below ? 1 : 0);
        QVERIFY(observed.checker.lastChecked().has_value());
        const auto requests = m_service->requests("GET", kReleases);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query.queryItemValue(QStringLiteral("platform")), QStringLiteral("linux"));
        // The service learns the platform and the running version from the query, and no account
        // token goes with them.
        QCOMPARE(requests.first().query.queryItemValue(QStringLiteral("current")), running);
        QVERIFY(requests.first().header("authorization").isEmpty());
    }

    // An alert is shown after an answer of the service only: a machine that is offline is not
    // interrupted again at every activation with what an old answer said.
    void offlineCheckKeepsTheStateAndShowsNoAlert()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.9"));
        // No verdict in the answer: 1.4.9 under the minimum 1.5 is what raises the first alert.
        m_service->addRoute("GET", kReleases,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("latest"), QStringLiteral("1.6.0")},
                    {QStringLiteral("min_supported"), QStringLiteral("1.5")}}));
        Observed observed;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        runTask(observed.checker.check(base, false));
        QCOMPARE(observed.alerts, 1);
        // Kept to show below that a failed check does not move the time of the last answer.
        const auto checkedAt = observed.checker.lastChecked();

        m_service.reset(); // nobody listens on that port any more
        // Has to be a check the user asked for: an automatic one would be covered by the answer
        // just received and would never try the dead port.
        runTask(observed.checker.check(base, true));
        QCOMPARE(observed.alerts, 1);
        QVERIFY(observed.checker.isBelowMinSupported());
        QCOMPARE(observed.checker.latestVersion(), std::optional(QStringLiteral("1.6.0")));
        QCOMPARE(observed.checker.lastChecked(), checkedAt);
        QCOMPARE(observed.stateChanges, 1);
    }

    void badAnswersChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body alone would be a valid offer of 9.0, so only the status can keep it out.
        QTest::newRow("not 200") << 500 << QByteArray(R"({"latest":"9.0","update_available":true})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        // Well-formed JSON, but a list has no fields to read, so it is treated like a failed
        // check.
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]");
    }

    void badAnswersChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_service->addRoute("GET", kReleases, FakeResponse::raw(status, body, "application/json"));
        Observed observed;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        runTask(observed.checker.check(base, false));
        QVERIFY(!observed.checker.isUpdateAvailable());
        // The time stays empty, so a bad answer cannot pass for a fresh one and hold back the next
        // check.
        QVERIFY(!observed.checker.lastChecked());
        // Both counters only ever grow from 0, so a sum of 0 means that neither hook ran.
        QCOMPARE(observed.alerts + observed.stateChanges, 0);
    }

    void freshAnswersAreNotAskedAgain()
    {
        m_service->addRoute("GET", kReleases, FakeResponse::json(200, QJsonObject {}));
        Observed observed;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        runTask(observed.checker.check(base, false));
        // A base that differs only in the closing slash is the same base, so the fresh answer
        // covers it and no request goes out.
        const QString sameBase = base + u'/';
        runTask(observed.checker.check(sameBase, false));
        QCOMPARE(m_service->requests("GET", kReleases).size(), 1);
        runTask(observed.checker.check(base, true));
        QCOMPARE(m_service->requests("GET", kReleases).size(), 2);
        // Another base (a fallback of the service health) is not covered by the last answer.
        const QString other = m_service->baseUrl(QStringLiteral("/v1"))
                                  .toString()
                                  .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        runTask(observed.checker.check(other, false));
        QCOMPARE(m_service->requests("GET", kReleases).size(), 3);
    }

    // While the service does not answer, automatic checks wait (a check the user asks for runs
    // and says so); the log says once that it does not answer and once that it answers again.
    void automaticChecksWaitWhileTheServiceDoesNotAnswer()
    {
        // Twice busy, then an answer.
        m_service->addRoute("GET", kReleases, FakeResponse::raw(503, "busy"));
        // Answers added for the same path are used up in order, one for each request, so the
        // number of requests decides which answer comes next.
        m_service->addRoute("GET", kReleases, FakeResponse::raw(503, "busy"));
        m_service->addRoute("GET", kReleases, FakeResponse::json(200, QJsonObject {}));
        Observed observed;
        AppUpdateChecker &checker = observed.checker;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        // The log is shared by the whole process. Reading only from this position keeps lines of
        // earlier tests out of the counts.
        const qsizetype logged = loggedText().size();
        runTask(checker.check(base, false));
        QCOMPARE(checker.lastOutcome(), AppUpdateChecker::Outcome::Unreachable);
        for (int i = 0; i < 3; ++i)
            runTask(checker.check(base, false));
        // Four automatic checks, one request: the first was refused with 503 and the other three
        // returned without asking.
        QCOMPARE(m_service->requests("GET", kReleases).size(), 1);
        // Goes out in spite of the wait and uses up the second busy answer.
        runTask(checker.check(base, true));
        QCOMPARE(m_service->requests("GET", kReleases).size(), 2);
        QCOMPARE(checker.lastOutcome(), AppUpdateChecker::Outcome::Unreachable);

        runTask(checker.check(base, true));
        QCOMPARE(checker.lastOutcome(), AppUpdateChecker::Outcome::UpToDate);
        const QString log = loggedText().mid(logged);
        // Two requests got a 503, but only the change from answering to not answering is logged.
        QCOMPARE(log.count(QStringLiteral("Update check: the service does not answer (HTTP 503)")), 1);
        QCOMPARE(log.count(QStringLiteral("Update check: the service answers again")), 1);
    }

    // A check the user asked for answers in the window, whatever it found.
    void aCheckTheUserAskedForAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("offline") << 503 << QByteArray("busy") << u"update.check.unreachable"_qs;
        // An empty object is a valid answer without an offer, which reads as being up to date.
        QTest::newRow("up to date") << 200 << QByteArray("{}") << u"update.check.upToDate"_qs;
        QTest::newRow("newer") << 200 << QByteArray(R"({"latest":"9.0","update_available":true})")
                               << u"update.check.available"_qs;
    }

    void aCheckTheUserAskedForAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        m_service->addRoute("GET", kReleases, FakeResponse::raw(status, body, "application/json"));
        Observed observed;
        runTask(observed.checker.check(m_service->baseUrl(QStringLiteral("/v1")).toString(), true));
        QWidget window;
        window.show();
        // The box is shown without blocking, so the test goes on at once. The guarded pointer is
        // needed because the box deletes itself after closing.
        QPointer<QMessageBox> answer = UpdateCheckAnswer::show(&window, observed.checker);
        QVERIFY(answer->isVisible());
        // Only the text before the placeholder is compared, as the rest is filled in at run time.
        // A text without a placeholder is taken whole.
        const QString text = AppLanguageStore::shared().t(key).section(QStringLiteral("%@"), 0, 0);
        QVERIFY2(answer->text().startsWith(text), qPrintable(answer->text()));
        answer->close();
        QTRY_VERIFY(!answer);
    }

    // A second check while one is in flight joins it: one request, both callers done after it.
    void concurrentChecksJoinTheOneInFlight()
    {
        m_service->addRoute("GET", kReleases,
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("latest"), QStringLiteral("2.0.0")}, {QStringLiteral("update_available"), true}}));
        // Held before the first check starts, so that check cannot finish before the second one is
        // made.
        m_service->holdResponses();
        Observed observed;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        bool firstDone = false;
        bool secondDone = false;
        // The captures live in the lambda object and not in the coroutine, so both lambdas are
        // named variables that outlast their tasks. A temporary would be gone at the first
        // suspension.
        const auto first = [&]() -> QCoro::Task<void> {
            co_await observed.checker.check(base, true);
            firstDone = true;
        };
        const auto second = [&]() -> QCoro::Task<void> {
            co_await observed.checker.check(base, true);
            secondDone = true;
        };
        // The task starts running at the call and stops at its first wait. Its result is kept so
        // that it stays alive while it is pending.
        auto a = first();
        QSignalSpy held(m_service.get(), &FakeService::responseHeld);
        QVERIFY(held.wait(5000)); // the first request is at the service, its answer held back
        auto b = second();
        QVERIFY(observed.checker.isChecking());
        QVERIFY(!firstDone && !secondDone);
        m_service->releaseHeld();
        QTRY_VERIFY(firstDone && secondDone);
        // Both were checks the user asked for, so it is the joining and not a fresh answer that
        // saved the second request.
        QCOMPARE(m_service->requests("GET", kReleases).size(), 1);
        QVERIFY(observed.checker.isUpdateAvailable());
    }

    void dismissals_data()
    {
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QString>("running");
        // The dismissed-version key after each of three dismissals ("-": not stored).
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("promptAfter");
        // The first dismissal already stores 2.0.0, the later ones leave it there, and the prompt
        // stays away.
        QTest::newRow("remind") << QByteArray("remind") << "1.3.9" << QStringLiteral("2.0.0 2.0.0 2.0.0").split(u' ')
                                << false;
        // Two dismissals leave no trace and the third stores the version, but under this policy
        // the stored version does not silence the prompt.
        QTest::newRow("insist, stored at the third")
            << QByteArray("insist") << "1.3.9" << QStringLiteral("- - 2.0.0").split(u' ') << true;
        // 1.0 is under the minimum 1.2 that the test's answer carries, so even three dismissals
        // store nothing and the prompt stays.
        QTest::newRow("below the minimum: cannot be dismissed")
            << QByteArray("remind") << "1.0" << QStringLiteral("- - -").split(u' ') << true;
    }

    void dismissals()
    {
        QFETCH(QByteArray, policy);
        QFETCH(QString, running);
        QFETCH(QStringList, stored);
        QFETCH(bool, promptAfter);
        setPolicy(policy.constData());
        QCoreApplication::setApplicationVersion(running);
        m_service->addRoute("GET", kReleases,
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("latest"), QStringLiteral("2.0.0")},
                    {QStringLiteral("min_supported"), QStringLiteral("1.2")},
                    {QStringLiteral("update_available"), true}}));
        Observed observed;
        const QString base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        runTask(observed.checker.check(base, false));
        QVERIFY(observed.checker.shouldPromptUpdate());
        const QString key = QString::fromLatin1(UpdateDismissStore::dismissedVersionKey);
        for (const QString &expected : stored) {
            observed.checker.dismissPromptForCurrentLatest();
            // The fallback "-" stands for a missing key, which is how the rows write "not stored".
            QCOMPARE(UserDefaults::shared().stringValue(key, QStringLiteral("-")), expected);
        }
        QCOMPARE(observed.checker.shouldPromptUpdate(), promptAfter);
    }

    void downloadFallsBackToTheHub()
    {
        Opening opening;
        AppUpdateChecker &checker = opening.checker;
        QList<QUrl> &opened = opening.opened;
        // No check has run, so no download address is known and the hub's address is used.
        checker.openDownload();
        QTRY_COMPARE(opened, QList {QUrl(QStringLiteral("https://hub.example.org"))});
    }

    // Only https links of the service are opened; a murmela:// link would act inside Murmela as
    // if one of its own windows had asked. The refusal is logged by scheme and host only.
    void onlyHttpsLinksAreTaken_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("logged");
        QTest::newRow("https") << "https://dl.example.org/murmela-1.4.0.deb" << true << QString();
        // Schemes do not depend on case, so capitals are no reason to refuse.
        QTest::newRow("https in capitals") << "HTTPS://dl.example.org/x" << true << QString();
        QTest::newRow("murmela link") << "murmela://notes/voice" << false << "murmela://notes";
        QTest::newRow("plain http") << "http://dl.example.org/secret-path" << false << "http://dl.example.org";
        QTest::newRow("local file") << "file:///home/user/private.txt" << false << "file:";
        QTest::newRow("script") << "javascript:alert(1)" << false << "javascript:";
        // With one slash the rest is a path and there is no host, so the right scheme alone is not
        // enough.
        QTest::newRow("https without host") << "https:/secret-path" << false << "https:";
    }

    void onlyHttpsLinksAreTaken()
    {
        QFETCH(QString, link);
        QFETCH(bool, taken);
        QFETCH(QString, logged);
        // The same link serves as download and as release notes, so a refused one is logged twice
        // and both buttons fall back to the hub.
        const QJsonObject answer {{QStringLiteral("latest"), QStringLiteral("1.4.0")},
            {QStringLiteral("update_available"), true}, {QStringLiteral("download_url"), link},
            {QStringLiteral("release_notes_url"), link}};
        m_service->addRoute("GET", kReleases, FakeResponse::json(200, answer));
        Opening opening;
        AppUpdateChecker &checker = opening.checker;
        QList<QUrl> &opened = opening.opened;
        // Earlier rows have logged refusals too, so the test compares the growth of the count and
        // not the count itself.
        const qsizetype refusedBefore = loggedText().count(QLatin1String("refused, not an https address"));
        runTask(checker.check(m_service->baseUrl(QStringLiteral("/v1/")).toString(), true));
        QVERIFY(checker.isUpdateAvailable());
        QCOMPARE(checker.downloadURL().has_value(), taken);
        QCOMPARE(checker.releaseNotesURL().has_value(), taken);
        checker.openDownload();
        checker.openReleaseNotes();
        const QUrl expected = taken ? QUrl(link) : QUrl(QStringLiteral("https://hub.example.org"));
        QTRY_COMPARE(opened, (QList {expected, expected}));
        const QString log = loggedText();
        QCOMPARE(log.count(QLatin1String("refused, not an https address")), refusedBefore + (taken ? 0 : 2));
        if (!taken) {
            QVERIFY2(log.contains(QStringLiteral("Update: download_url refused, not an https address: ") + logged),
                qPrintable(log));
            // The log may name scheme and host, but no part of the path or script from the rows
            // may show up anywhere in it.
            QVERIFY(!log.contains(QLatin1String("secret-path")));
            QVERIFY(!log.contains(QLatin1String("private.txt")));
            QVERIFY(!log.contains(QLatin1String("alert(1)")));
        }
    }

    void currentVersionWithoutOneIsZero()
    {
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(AppUpdateChecker::currentVersion(), QStringLiteral("0"));
    }

private:
    // Declared before the service, so it is also destroyed after it when cleanup has not run.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
};

MURMELA_TEST_MAIN(TestAppUpdateChecker)
#include "tst_appupdatechecker.moc"
