#include <QtTest>

#include "support/PulseAudioServer.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/MicLevelMonitor.h"
#include "dictation/audio/MicAudioProbe.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicrophonePermission.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioInputDevices.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

// The real capture with no sound server reachable: nothing records and nothing counts as granted.
class TestPulseAudioNoServer : public QObject
{
    Q_OBJECT

private:
    murmela::test::TempHome m_home;

private Q_SLOTS:
    void initTestCase()
    {
        murmela::test::PulseAudioServer::pointClientsNowhere(m_home.path());
        qputenv("TMPDIR", QFile::encodeName(m_home.path()));
        murmela::AudioPlatform::install(std::make_shared<murmela::PulseAudioInputDevices>(),
            std::make_shared<murmela::PulseAudioCapture>(), std::make_shared<murmela::DesktopSoundSettings>());
    }

    void cleanupTestCase() { murmela::AudioPlatform::uninstall(); }

    void permissionIsNotGranted()
    {
        QVERIFY(murmela::MicrophoneDevices::list().isEmpty());
        QVERIFY(!murmela::MicAudioProbeCanCapture());
        std::optional<bool> answer;
        murmela::MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, false);
        QVERIFY(!murmela::MicrophonePermission::isAuthorized());
    }

    // The meter of Setup 1 and of Settings → General says why nothing is listed: no server,
    // not "No microphone found" and not a refused permission.
    void theMeterSaysTheServerCannotBeReached()
    {
        murmela::AppLanguageStore::shared().setLanguage(murmela::AppLanguage::En, false);
        murmela::MicLevelMonitor monitor;
        monitor.start(std::nullopt);
        QVERIFY(monitor.error());
        QCOMPARE(monitor.error()->kind, murmela::MicMonitorError::Kind::noDevice);
        QVERIFY(!murmela::MicrophoneDevices::serverReachable());
        QCOMPARE(murmela::MicrophoneDevices::noDeviceText(),
            murmela::AppLanguageStore::shared().t(u"onboarding.error.noSoundServer.body"));
    }

    // Dictation and Self's live mode record through this: they say the server is not there,
    // not that a device's format is unknown.
    void recordingSaysTheSoundServerCannotBeReached_data()
    {
        QTest::addColumn<QString>("device"); // empty: the default input
        QTest::newRow("the default input") << QString();
        QTest::newRow("a chosen device") << QStringLiteral("any-device");
    }
    void recordingSaysTheSoundServerCannotBeReached()
    {
        QFETCH(QString, device);
        murmela::AppLanguageStore::shared().setLanguage(murmela::AppLanguage::En, false);
        murmela::AudioRecorder recorder;
        try {
            recorder.start(device.isEmpty() ? std::nullopt : std::optional(device));
            QFAIL("the recording started");
        } catch (const murmela::AudioError &error) {
            QCOMPARE(error.kind(), murmela::AudioError::Kind::soundServerUnreachable);
            QCOMPARE(
                error.message(), murmela::AppLanguageStore::shared().t(u"settings.microphone.soundServerUnreachable"));
        }
        QCOMPARE(recorder.stop(true), std::nullopt);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPulseAudioNoServer)
#include "tst_pulseaudionoserver.moc"
