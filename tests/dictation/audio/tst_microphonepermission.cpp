/*
 * Tests when the microphone counts as granted, when the input may be opened to find out, and what
 * is remembered about it. MicrophonePermission probes through a fake capture, and the outcome is
 * read from its status, from the keys PermissionsStore keeps in UserDefaults, and from counters on
 * the fakes that show whether anything was opened. Tests that stand for a later run write the
 * "ever granted" key before they ask. Permission state, platform and home directory are renewed
 * for each test, because the first two are shared by the whole process.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "base/Paths.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::MicrophonePermission;
using murmela::PermissionsStore;
using murmela::UserDefaults;

namespace {

// Stands in for the desktop's sound settings: it reports success without opening anything and
// counts the calls, so a test can prove that the user was not sent there.
class CountingSoundSettings final : public murmela::SoundSettings
{
public:
    bool openInputSettings() override
    {
        ++opened;
        return true;
    }
    int opened = 0;
};

} // namespace

class TestMicrophonePermission : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::shared_ptr<murmela::test::FakeAudioCapture> m_capture;
    std::shared_ptr<CountingSoundSettings> m_settings;

    // Makes the next starts deliver a tone in the capture's current format. It needs no undoing,
    // as init() builds a new capture for each test.
    void deliverAudio() { m_capture->feedOnStart = murmela::test::tone(m_capture->format, 440.0, 0.1); }

private Q_SLOTS:
    void init()
    {
        // The home comes first, so that the defaults written by a test land in a temporary
        // directory and no grant carries over to the next test.
        m_home = std::make_unique<murmela::test::TempHome>();
        m_capture = std::make_shared<murmela::test::FakeAudioCapture>();
        m_settings = std::make_shared<CountingSoundSettings>();
        murmela::AudioPlatform::install(
            std::make_shared<murmela::test::FakeAudioInputDevices>(), m_capture, m_settings);
        MicrophonePermission::reset();
        // The check is static and would otherwise keep the lambda that an earlier test installed.
        PermissionsStore::setAccessibilityTrustedCheck({});
    }

    void cleanup()
    {
        // Reverse order of init(): the permission is reset while platform and home still exist.
        MicrophonePermission::reset();
        murmela::AudioPlatform::uninstall();
        m_home.reset();
    }

    void grantedWhenTheInputDeliversAudio()
    {
        deliverAudio();
        // Audio being available is not enough: nothing is authorised until somebody has asked.
        QVERIFY(!MicrophonePermission::isAuthorized());
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_COMPARE(answer, std::optional<bool>(true));
        QCOMPARE(MicrophonePermission::systemStatus(), MicrophonePermission::SystemStatus::granted);
        QVERIFY(MicrophonePermission::isAuthorized());
        // A grant through ensureAccess() leaves the functional cache empty; a finished reprobe()
        // is what fills it in these tests.
        QCOMPARE(MicrophonePermission::cachedFunctionalAccess(), std::nullopt);
        QVERIFY(UserDefaults::shared().boolValue(PermissionsStore::micEverGrantedKey));
        // Granted now: nothing is opened again.
        const int starts = m_capture->startsAttempted;
        QVERIFY(MicrophonePermission::requestAccess());
        std::optional<bool> again;
        MicrophonePermission::ensureAccess([&](bool granted) { again = granted; });
        // No waiting here: once granted, ensureAccess() has to call back before it returns.
        QCOMPARE(again, std::optional<bool>(true));
        QCOMPARE(m_capture->startsAttempted.load(), starts);
    }

    void notGrantedWithoutAudio_data()
    {
        QTest::addColumn<bool>("serverRunning");
        QTest::addColumn<int>("failingStarts");
        QTest::newRow("no sound server") << false << 0;
        QTest::newRow("the input does not open") << true << 10;
    }

    void notGrantedWithoutAudio()
    {
        QFETCH(bool, serverRunning);
        QFETCH(int, failingStarts);
        // Neither row feeds audio. The first has no server at all; in the second the server runs
        // but starts fail.
        m_capture->serverRunning = serverRunning;
        m_capture->failingStarts = failingStarts;
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
        QVERIFY(!MicrophonePermission::isAuthorized());
        // A refusal must not leave the key behind, not even as false, because contains() is what
        // is checked.
        QVERIFY(!UserDefaults::shared().contains(PermissionsStore::micEverGrantedKey));
        // Nothing to re-grant on a machine that never had a microphone.
        QCOMPARE(m_settings->opened, 0);
    }

    void reprobeWithoutEverBeingGrantedOpensNothing()
    {
        // Audio is ready, so a probe would succeed. The false answer therefore shows that no probe
        // was made, and it comes before reprobe() returns.
        deliverAudio();
        std::optional<bool> answer;
        MicrophonePermission::reprobe([&](bool ok) { answer = ok; });
        QCOMPARE(answer, std::optional<bool>(false));
        QCOMPARE(m_capture->streamsCreated.load(), 0);
    }

    // A fresh install is asked once, in the background: the input opens off the main thread and
    // the answer arrives on it.
    void aFreshInstallIsAskedOnceInTheBackground()
    {
        deliverAudio();
        // Holding the start stops the probe midway, which makes "asked but not answered yet" a
        // state the test can look at.
        m_capture->holdStarts = true;
        std::optional<bool> answer;
        QVERIFY(MicrophonePermission::askOnceIfNeverGranted([&](bool ok) { answer = ok; }));
        QVERIFY(m_capture->waitForHeldStart());
        // The start is held at this point, so an answer now would have been given without hearing
        // the input.
        QVERIFY(!answer);
        m_capture->releaseStarts();
        QTRY_COMPARE(answer, std::optional<bool>(true));
        QCOMPARE(MicrophonePermission::systemStatus(), MicrophonePermission::SystemStatus::granted);
        QVERIFY(MicrophonePermission::isAuthorized());
        QVERIFY(UserDefaults::shared().boolValue(PermissionsStore::micEverGrantedKey));
    }

    void askedAtMostOnce_data()
    {
        QTest::addColumn<bool>("grantedBefore");
        QTest::addColumn<bool>("askedBefore");
        QTest::newRow("granted in an earlier run: the re-probe's work") << true << false;
        QTest::newRow("asked already, no sound server then") << false << true;
    }
    void askedAtMostOnce()
    {
        QFETCH(bool, grantedBefore);
        QFETCH(bool, askedBefore);
        if (grantedBefore)
            UserDefaults::shared().setValue(PermissionsStore::micEverGrantedKey, true);
        // The first question is asked with the server down and ends in false. It still uses up the
        // single question, although nothing was granted.
        if (askedBefore) {
            m_capture->serverRunning = false;
            std::optional<bool> first;
            QVERIFY(MicrophonePermission::askOnceIfNeverGranted([&](bool ok) { first = ok; }));
            QTRY_COMPARE(first, std::optional<bool>(false));
            // The server is back and audio is fed below, so a second question would succeed if it
            // were asked; only the rule against asking twice prevents it.
            m_capture->serverRunning = true;
        }
        deliverAudio();
        // Taken after the first question, whose own streams must not count.
        const int streams = m_capture->streamsCreated;
        bool called = false;
        // A false return means that no question was started, and the callback is then not called
        // at all. The event loop turn below gives a queued call the chance to show up.
        QVERIFY(!MicrophonePermission::askOnceIfNeverGranted([&](bool) { called = true; }));
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QCOMPARE(m_capture->streamsCreated.load(), streams);
    }

    void reprobeAfterAnEarlierGrantProbesOnce()
    {
        // Stands for a grant in an earlier run. Without the key, reprobe() answers false and opens
        // nothing.
        UserDefaults::shared().setValue(PermissionsStore::micEverGrantedKey, true);
        deliverAudio();
        m_capture->holdStarts = true;
        std::optional<bool> first, second;
        MicrophonePermission::reprobe([&](bool ok) { first = ok; });
        // Makes sure that the first probe is under way before the second one is requested;
        // otherwise the second could become the probe itself.
        QVERIFY(m_capture->waitForHeldStart());
        // The second probe does not wait for the first: it answers with the cache (none: false).
        MicrophonePermission::reprobe([&](bool ok) { second = ok; });
        QTRY_COMPARE(second, std::optional<bool>(false));
        QVERIFY(!first);
        m_capture->releaseStarts();
        QTRY_COMPARE(first, std::optional<bool>(true));
        // Two requests, one start: the second joined no queue and opened no input of its own.
        QCOMPARE(m_capture->startsAttempted.load(), 1);
        // The finished probe fills the cache, so a later overlapping request would no longer fall
        // back to false.
        QCOMPARE(MicrophonePermission::cachedFunctionalAccess(), std::optional<bool>(true));
        QVERIFY(MicrophonePermission::isAuthorized());
    }

    // A microphone granted before (in an earlier run) that fails to open now is the device's
    // failure: nothing asks the user to grant it again.
    void failingDeviceAfterAnEarlierGrantOpensNoSettings()
    {
        UserDefaults::shared().setValue(PermissionsStore::micEverGrantedKey, true);
        // The key says granted while the input cannot be opened, the one combination that could be
        // mistaken for a lost permission.
        m_capture->serverRunning = false;
        QVERIFY(!PermissionsStore::needsMicRetoggle());
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_COMPARE(answer, std::optional<bool>(false));
        QCOMPARE(m_settings->opened, 0);
    }

    void needsMicRetoggle_data()
    {
        QTest::addColumn<bool>("everGranted");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("dismissedForThisBuild");
        QTest::addColumn<bool>("expected");
        // No build here is ad hoc signed: a grant is never lost with an update.
        QTest::newRow("new user") << false << false << false << false;
        QTest::newRow("granted before") << true << false << false << false;
        QTest::newRow("onboarded") << false << true << false << false;
        // The expected value is false in each row, so the stored keys must have no influence on
        // the result.
        QTest::newRow("guide dismissed for this build") << true << true << true << false;
    }

    void needsMicRetoggle()
    {
        QFETCH(bool, everGranted);
        QFETCH(bool, onboarded);
        QFETCH(bool, dismissedForThisBuild);
        QFETCH(bool, expected);
        UserDefaults &defaults = UserDefaults::shared();
        if (everGranted)
            defaults.setValue(PermissionsStore::micEverGrantedKey, true);
        if (onboarded)
            defaults.setValue(PermissionsStore::onboardingCompletedKey, true);
        // Written in each row. "older" stands for a guide dismissed under another build, which
        // must count no more than the running build's own identity.
        defaults.setValue(PermissionsStore::dismissedAdhocGuideHashKey,
            dismissedForThisBuild ? PermissionsStore::runningBuildIdentity() : QStringLiteral("older"));
        QCOMPARE(PermissionsStore::needsMicRetoggle(), expected);
    }

    void recordBindsBothPermissionsToTheBuild()
    {
        deliverAudio();
        UserDefaults &defaults = UserDefaults::shared();
        // Left over from another build on purpose, to show that recording a grant removes it.
        defaults.setValue(PermissionsStore::dismissedAdhocGuideHashKey, QStringLiteral("older"));
        // With this check in place the accessibility permission reads as granted, so both
        // permissions can be recorded together.
        PermissionsStore::setAccessibilityTrustedCheck([] { return true; });
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_COMPARE(answer, std::optional<bool>(true));
        // The test never calls recordCurrentState() itself: asking for access has to record the
        // readings, including the accessibility one.
        QVERIFY(defaults.boolValue(PermissionsStore::axEverGrantedKey));
        QCOMPARE(
            defaults.stringValue(PermissionsStore::boundExecutableHashKey), PermissionsStore::runningBuildIdentity());
        QVERIFY(!defaults.contains(PermissionsStore::dismissedAdhocGuideHashKey));
    }

    // Recording the same readings again leaves the defaults file as it is.
    void recordingUnchangedReadingsWritesNothing()
    {
        deliverAudio();
        PermissionsStore::setAccessibilityTrustedCheck([] { return true; });
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_COMPARE(answer, std::optional<bool>(true));
        // Flushes what the grant changed, so the file exists and no earlier write is left to touch
        // it after its time is set back.
        UserDefaults::shared().sync();
        const QString file = murmela::Paths::userDefaultsFile();
        // A date far in the past makes any rewrite visible. Comparing with the present time could
        // miss a write made within the same clock step.
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        {
            // setFileTime() needs an open file. The inner scope closes it again before the
            // readings are recorded.
            QFile defaults(file);
            QVERIFY(defaults.open(QIODevice::ReadWrite));
            QVERIFY(defaults.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Same permissions and same build as at the grant, so there is nothing new to store and
        // the file keeps its 2001 date.
        PermissionsStore::recordCurrentState();
        // Where a write was queued, it runs now.
        QCoreApplication::processEvents();
        QCOMPARE(QFileInfo(file).lastModified().toUTC(), old);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMicrophonePermission)
#include "tst_microphonepermission.moc"
