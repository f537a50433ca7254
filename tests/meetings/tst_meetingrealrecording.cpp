#include <QtTest>

#include <QDir>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/QtAudioInput.h"
#include "support/PulseAudioServer.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;

// A meeting recorded from the rig's virtual microphone (a PulseAudio server of the test's own
// playing a tone) through the dictation's recorder, paused once, and saved as one WAV.
class TestMeetingRealRecording : public QObject
{
    Q_OBJECT

private:
    test::TempHome m_home;
    test::PulseAudioServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
        AudioPlatform::install(std::make_shared<QtAudioInputDevices>(), std::make_shared<QtAudioCapture>(),
            std::make_shared<DesktopSoundSettings>());
        m_server.playTone(440.0);
        QTRY_VERIFY_WITH_TIMEOUT(!MicrophoneDevices::list().isEmpty(), 10000);
    }
    void cleanupTestCase()
    {
        m_server.stopTone();
        AudioPlatform::uninstall();
    }

    void recordsPausesAndSaves()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        MeetingRecorderController recorder;
        recorder.start();
        QCOMPARE(recorder.phase(), MeetingRecorderController::Phase::recording);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsedSeconds() >= 1.0 && recorder.level() > 0.3f, 15000);
        recorder.pauseRecording();
        recorder.resume();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsedSeconds() >= 2.0, 15000);
        const std::optional<LocalMeetingSession> saved = test::runTask(recorder.stopAndSave());
        QVERIFY2(saved, qPrintable(recorder.lastError().value_or(QString())));
        const QString wav = QDir(MeetingAudioStore::directory()).filePath(saved->relpath);
        const qint64 inFile = MeetingAudioStore::durationMilliseconds(wav);
        // The two stretches are in the file, and nothing of the pause.
        QVERIFY2(inFile >= 1500, qPrintable(QString::number(inFile)));
        QCOMPARE(saved->durationMS, std::max<qint64>(inFile, saved->durationMS));
        QVERIFY(saved->durationMS >= 2000);
        QCOMPARE(QFile::permissions(wav) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Segments went to the meeting's own folder, which is gone once saved.
        QVERIFY(!QDir(MeetingAudioStore::segmentsDirectory(saved->id)).exists());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingRealRecording)
#include "tst_meetingrealrecording.moc"
