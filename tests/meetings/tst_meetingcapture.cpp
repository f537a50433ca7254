/*
 * Covers the parts of meeting capture that can be checked without recording: consent, spotting a
 * meeting application, language names and links to the web hub. Qt Test runs init() before every
 * test function and data row, so each starts in English with a temporary home of its own. Slots
 * ending in _data supply the rows that the slot of the same name fetches. Detection is checked at
 * two levels: on a plain list of identifiers, and through a workspace double that answers from a
 * list the test sets.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "meetings/capture/MeetingCapture.h"
#include "meetings/window/MeetingsNavigation.h"
#include "platform/ApplicationWorkspace.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The desktop's running applications, by WM_CLASS.
class ListedWorkspace final : public ApplicationWorkspace
{
public:
    QStringList running;

    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
    // An entry matches whatever its case, and the result carries the listed spelling, not the one
    // asked for. An id listed twice is found twice; no match gives an empty list.
    QList<RunningApplication> runningApplications(const QString &appId) override
    {
        QList<RunningApplication> found;
        for (const QString &id : running) {
            if (id.compare(appId, Qt::CaseInsensitive) == 0)
                found.append({id, id, 1, std::nullopt});
        }
        return found;
    }
    bool activate(const RunningApplication &) override { return false; }
};

} // namespace

class TestMeetingCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // Without this reset, the assignment below would build the new home before destroying the
        // old one, whose clean-up would then undo the new environment.
        m_home.reset(); // the old home puts the environment back as it goes
        m_home = std::make_unique<test::TempHome>();
    }

    void consentIsPerMode()
    {
        QVERIFY(!MeetingRecordingConsent::isGranted(MeetingCaptureMode::mic));
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        QVERIFY(MeetingRecordingConsent::isGranted(MeetingCaptureMode::mic));
        // Consent to one mode must not spill over to the other.
        QVERIFY(!MeetingRecordingConsent::isGranted(MeetingCaptureMode::systemAudio));
        QCOMPARE(MeetingCaptureModes::fromRaw(QStringLiteral("system_audio")), MeetingCaptureMode::systemAudio);
        QVERIFY(!MeetingCaptureModes::fromRaw(QStringLiteral("screen")));
    }

    // The two passes over the running identifiers.
    void detection_data()
    {
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("bundleId"); // empty: no hit
        QTest::addColumn<QString>("name");
        // The running id is longer than the watched "us.zoom.xos", and the hit must report it in
        // full.
        QTest::newRow("a Zoom id that goes on")
            << QStringList {QStringLiteral("us.zoom.xos.beta")} << "us.zoom.xos.beta"
            << "Zoom";
        // This row and the next swap the order: Teams must win from either position, while a
        // browser counts when it runs alone.
        QTest::newRow("Teams after Chrome")
            << QStringList {QStringLiteral("com.google.Chrome"), QStringLiteral("com.microsoft.teams2")}
            << "com.microsoft.teams2"
            << "Microsoft Teams";
        QTest::newRow("Chrome after Teams")
            << QStringList {QStringLiteral("com.microsoft.teams"), QStringLiteral("com.google.Chrome")}
            << "com.microsoft.teams"
            << "Microsoft Teams";
        QTest::newRow("Safari alone") << QStringList {QStringLiteral("com.apple.Safari")} << "com.apple.Safari"
                                      << "Safari";
        QTest::newRow("nothing watched") << QStringList {QStringLiteral("org.gnome.Terminal")} << ""
                                         << "";
    }
    void detection()
    {
        QFETCH(QStringList, running);
        QFETCH(QString, bundleId);
        QFETCH(QString, name);
        const auto hit = MeetingAppDetector::find(running);
        // A wrong hit or miss fails here, before the result is dereferenced.
        QCOMPARE(hit.has_value(), !bundleId.isEmpty());
        if (hit) {
            QCOMPARE(hit->bundleId, bundleId);
            QCOMPARE(hit->name, name);
        }
    }

    // The desktop's WM_CLASS names stand for the watched identifiers; a meeting client wins.
    void linuxClientsMapToWatchedIds()
    {
        ListedWorkspace workspace;
        workspace.running = {QStringLiteral("Google-chrome"), QStringLiteral("teams-for-linux")};
        QCOMPARE(MeetingAppDetector::frontMeetingApp(&workspace)->name, QStringLiteral("Microsoft Teams"));
        workspace.running = {QStringLiteral("Google-chrome")};
        QCOMPARE(MeetingAppDetector::frontMeetingApp(&workspace)->bundleId, QStringLiteral("com.google.Chrome"));
        // The hit carries the watched identifier, not the WM_CLASS name it was found by.
        workspace.running = {QStringLiteral("zoom")};
        QCOMPARE(MeetingAppDetector::frontMeetingApp(&workspace)->bundleId, QStringLiteral("us.zoom.xos"));
        QVERIFY(!MeetingAppDetector::frontMeetingApp(nullptr));
    }

    void languageNames()
    {
        QCOMPARE(MeetingSTTLanguages::top20().size(), 20);
        QCOMPARE(MeetingSTTLanguages::top20().last(), QStringLiteral("id"));
        QCOMPARE(MeetingSTTLanguages::displayName(QStringLiteral("de")), QStringLiteral("German"));
        // An unknown code falls back to itself in upper case; an empty one gets the automatic
        // label.
        QCOMPARE(MeetingSTTLanguages::displayName(QStringLiteral("xx")), QStringLiteral("XX"));
        QCOMPARE(MeetingSTTLanguages::displayName({}), AppLanguageStore::shared().t(u"meetings.langAuto"));
    }

    void hubLinks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("link"); // empty: none
        // The "api" host label becomes "hub", and the /v1/ path gives way to /meetings.
        QTest::newRow("api host with /v1/") << "https://api.murmela.app/v1/"
                                            << "https://hub.murmela.app/meetings?id=m%201";
        // Both local rows lead to localhost:3000, whatever port the base names.
        QTest::newRow("loopback") << "http://127.0.0.1:8787/v1"
                                  << "http://localhost:3000/meetings?id=m%201";
        QTest::newRow("localhost") << "http://localhost:9/v1"
                                   << "http://localhost:3000/meetings?id=m%201";
        QTest::newRow("no api host, no /v1") << "https://service.example.org/base"
                                             << "";
    }
    void hubLinks()
    {
        QFETCH(QString, base);
        QFETCH(QString, link);
        const auto url = MeetingsHubLinks::detailURL(base, QStringLiteral("m 1"));
        // Full encoding keeps the space in "m 1" as %20, which the default format would decode. A
        // missing link becomes a null string, which compares equal to the row's empty one.
        QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), link);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingCapture)
#include "tst_meetingcapture.moc"
