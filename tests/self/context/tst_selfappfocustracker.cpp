#include <QtTest>

#include "base/UserDefaults.h"
#include "self/context/SelfAppFocusTracker.h"
#include "support/FakeClock.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

RunningApplication focusApp(const QString &appId, qint64 window = 1)
{
    return RunningApplication {appId, QStringLiteral("a window title with the user's words"), 100 + window, window};
}

const QByteArray kEpisodeAnswer = R"({"id":"e","kind":"app_focus","title":"t","snippet":"s","occurred_at":"o"})";

} // namespace

// The app-focus tracker over a workspace and a clock the test moves, posting to a loopback
// assistant; the opt-in is the user-defaults switch, read at each change of application.
class TestSelfAppFocusTracker : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<SelfAppFocusTracker> m_tracker;
    bool m_signedIn = true;

    // Switches to `next` after `seconds` in the current application and waits for the post
    // that ends; true when one ended.
    bool switchAfter(qint64 seconds, const QString &next)
    {
        QSignalSpy ended(m_tracker.get(), &SelfAppFocusTracker::postEnded);
        m_clock->advance(seconds);
        m_workspace->bringToFront(focusApp(next));
        return !ended.isEmpty() || ended.wait();
    }

    // Switches without a post to wait for.
    void switchQuietly(qint64 seconds, const QString &next)
    {
        m_clock->advance(seconds);
        m_workspace->bringToFront(focusApp(next));
    }

    int posts() const { return m_service->count("POST", QStringLiteral("/self/episodes")); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_service->addRoute(
            "POST", QStringLiteral("/self/episodes"), FakeResponse::raw(200, kEpisodeAnswer, "application/json"));
        m_workspace = std::make_unique<FakeWorkspace>();
        m_workspace->front = focusApp(QStringLiteral("org.gnome.TextEditor"));
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC));
        m_signedIn = true;
        UserDefaults::shared().setValue(QString::fromLatin1(SelfAppFocusTracker::kOptInKey), true);
        const QString base = m_service->baseUrl().toString();
        m_tracker = std::make_unique<SelfAppFocusTracker>(
            *m_workspace, *m_clock, [this, base]() -> QCoro::Task<std::optional<SelfSession>> {
                if (!m_signedIn)
                    co_return std::nullopt;
                co_return SelfSession {base, QStringLiteral("tok")};
            });
        m_tracker->start();
    }

    void cleanup()
    {
        m_tracker.reset();
        m_workspace.reset();
        m_service.reset();
        m_home.reset();
    }

    void lengthOfAStretch_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("minutes");
        QTest::newRow("119 s: none") << 119 << 0;
        QTest::newRow("120 s: 2 min") << 120 << 2;
        QTest::newRow("150 s: 3 min") << 150 << 3;
        QTest::newRow("an hour") << 3600 << 60;
    }

    void lengthOfAStretch()
    {
        QFETCH(int, seconds);
        QFETCH(int, minutes);
        if (!minutes) {
            switchQuietly(seconds, QStringLiteral("firefox"));
            // The next stretch's post is the first to arrive.
            QVERIFY(switchAfter(120, QStringLiteral("org.gnome.TextEditor")));
            QCOMPARE(posts(), 1);
            QCOMPARE(m_service->requests("POST", QStringLiteral("/self/episodes"))[0]
                         .jsonBody()
                         .value(QStringLiteral("snippet"))
                         .toString(),
                QStringLiteral("2 min \u00B7 firefox"));
            return;
        }
        QVERIFY(switchAfter(seconds, QStringLiteral("firefox")));
        QCOMPARE(posts(), 1);
        const QJsonObject body = m_service->requests("POST", QStringLiteral("/self/episodes"))[0].jsonBody();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("app_focus"));
        // Named by its desktop file, or its id: never by a window title.
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("Focused on org.gnome.TextEditor"));
        QCOMPARE(body.value(QStringLiteral("snippet")).toString(),
            QString::number(minutes) + QStringLiteral(" min \u00B7 org.gnome.TextEditor"));
        QCOMPARE(body.value(QStringLiteral("occurred_at")).toString(), QStringLiteral("2030-03-04T10:00:00Z"));
        const QJsonObject ref = body.value(QStringLiteral("source_ref")).toObject();
        QCOMPARE(ref.value(QStringLiteral("bundle_id")).toString(), QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(ref.value(QStringLiteral("minutes")).toInt(), minutes);
    }

    void skippedApplicationsEndTheStretchAndStartNone_data()
    {
        QTest::addColumn<QString>("skipped");
        QTest::newRow("ourselves") << "murmela";
        QTest::newRow("shell") << "gnome-shell";
        QTest::newRow("plasma") << "plasmashell";
        QTest::newRow("launcher") << "krunner";
        QTest::newRow("locker, other case") << "Kscreenlocker_greet";
        QTest::newRow("polkit agent") << "polkit-gnome-authentication-agent-1";
        QTest::newRow("greeter") << "lightdm-gtk-greeter";
    }

    void skippedApplicationsEndTheStretchAndStartNone()
    {
        QFETCH(QString, skipped);
        QVERIFY(SelfAppFocusTracker::shouldSkip(skipped));
        QVERIFY(switchAfter(180, skipped));
        QCOMPARE(posts(), 1);
        // Nothing was measured in the skipped one.
        switchQuietly(600, QStringLiteral("firefox"));
        // Back in a tracked one, measured afresh.
        QVERIFY(switchAfter(240, QStringLiteral("org.gnome.TextEditor")));
        QCOMPARE(m_service->requests("POST", QStringLiteral("/self/episodes"))
                     .last()
                     .jsonBody()
                     .value(QStringLiteral("snippet"))
                     .toString(),
            QStringLiteral("4 min \u00B7 firefox"));
    }

    // An application without any identifier leaves the stretch running from its real start.
    void noIdentifierKeepsTheStretch()
    {
        switchQuietly(60, QString());
        QVERIFY(switchAfter(120, QStringLiteral("firefox")));
        QCOMPARE(m_service->requests("POST", QStringLiteral("/self/episodes"))[0]
                     .jsonBody()
                     .value(QStringLiteral("snippet"))
                     .toString(),
            QStringLiteral("3 min \u00B7 org.gnome.TextEditor"));
    }

    void theSameStretchIsPostedOnceUntilAnotherComesBetween()
    {
        QVERIFY(switchAfter(180, QStringLiteral("firefox")));
        // Back and forth within a minute: firefox's 0 s stretch posts nothing.
        switchQuietly(0, QStringLiteral("org.gnome.TextEditor"));
        switchQuietly(180, QStringLiteral("firefox"));
        // Another application's episode between makes the same key post again.
        QVERIFY(switchAfter(300, QStringLiteral("org.gnome.TextEditor")));
        QVERIFY(switchAfter(180, QStringLiteral("firefox")));
        QCOMPARE(posts(), 3);
    }

    void theOptInIsReadAtEachSwitch()
    {
        UserDefaults::shared().setValue(QString::fromLatin1(SelfAppFocusTracker::kOptInKey), false);
        switchQuietly(300, QStringLiteral("firefox"));
        // Turned on mid-stretch: that stretch counts from its real start.
        m_clock->advance(200);
        UserDefaults::shared().setValue(QString::fromLatin1(SelfAppFocusTracker::kOptInKey), true);
        QVERIFY(switchAfter(100, QStringLiteral("org.gnome.TextEditor")));
        QCOMPARE(m_service->requests("POST", QStringLiteral("/self/episodes"))[0]
                     .jsonBody()
                     .value(QStringLiteral("snippet"))
                     .toString(),
            QStringLiteral("5 min \u00B7 firefox"));
    }

    void signedOutSendsNothingAndLogsNothing()
    {
        m_signedIn = false;
        const qsizetype logged = loggedText().size();
        QVERIFY(switchAfter(180, QStringLiteral("firefox")));
        QCOMPARE(posts(), 0);
        QCOMPARE(loggedText().size(), logged);
    }

    void aFailedPostIsLoggedAndNotRetried()
    {
        m_service->setHandler("POST", QStringLiteral("/self/episodes"),
            [](const RecordedRequest &) { return FakeResponse::raw(500, "busy"); });
        QVERIFY(switchAfter(180, QStringLiteral("firefox")));
        QCOMPARE(posts(), 1);
        // The status, not the service's words.
        const QString log = loggedText();
        QVERIFY2(log.contains(QStringLiteral("SelfAppFocusTracker episode failed: ")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("status 500")));
        QVERIFY(!log.contains(QStringLiteral("busy")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfAppFocusTracker)
#include "tst_selfappfocustracker.moc"
