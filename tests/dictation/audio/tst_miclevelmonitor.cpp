/*
 * Tests the microphone level meter on fake audio, from the RMS arithmetic up to a MicLevelMonitor
 * that is started and stopped. The two static functions get plain numbers and buffers, while the
 * monitor runs on the fake devices and capture that init() installs in AudioPlatform. A test that
 * needs the permission first wins it through those same fakes with grantMicrophone(). Platform and
 * permission outlive a single test, so init() and cleanup() reset them around each one.
 */
#include <cstring>

#include <QSignalSpy>
#include <QtTest>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicLevelMonitor.h"
#include "dictation/audio/MicrophonePermission.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AudioBufferFormat;
using murmela::MicLevelMonitor;
using murmela::MicMonitorError;
using murmela::MicrophonePermission;
using Kind = MicMonitorError::Kind;

namespace {

// Interleaved float frames whose channel 0 is `first` throughout and the other channels `rest`.
QByteArray constantFrames(int frames, int channels, float first, float rest)
{
    // Size in bytes: 1024 stereo frames take 1024 * 2 * 4 = 8192.
    QByteArray bytes(frames * channels * int(sizeof(float)), '\0');
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float value = c == 0 ? first : rest;
            // Sample c of frame f has the float index f * channels + c: in stereo, frame 3,
            // channel 1 is index 7, byte 28. memcpy writes it without treating the char buffer as
            // an array of floats.
            std::memcpy(bytes.data() + (f * channels + c) * sizeof(float), &value, sizeof(float));
        }
    }
    return bytes;
}

} // namespace

class TestMicLevelMonitor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    // Shared with AudioPlatform, so a test can still change the devices and the capture after
    // init() has installed them.
    std::shared_ptr<murmela::test::FakeAudioInputDevices> m_devices;
    std::shared_ptr<murmela::test::FakeAudioCapture> m_capture;

    // Earns the permission by letting the fake input deliver a tone. The answer may come later
    // through the event loop, hence the waiting check. A failed check returns from this helper
    // only, and the calling test goes on.
    void grantMicrophone()
    {
        m_capture->feedOnStart = murmela::test::tone(m_capture->format, 440.0, 0.05);
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(MicrophonePermission::isAuthorized());
        // Later starts get no tone, so a test hears only what it feeds itself.
        m_capture->feedOnStart.clear();
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_devices = std::make_shared<murmela::test::FakeAudioInputDevices>();
        m_devices->setInputs({{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}});
        m_capture = std::make_shared<murmela::test::FakeAudioCapture>();
        murmela::AudioPlatform::install(m_devices, m_capture, nullptr);
        MicrophonePermission::reset();
    }

    void cleanup()
    {
        MicrophonePermission::reset();
        murmela::AudioPlatform::uninstall();
        m_home.reset();
    }

    void levelIsTenTimesTheRmsClamped_data()
    {
        QTest::addColumn<float>("rms");
        QTest::addColumn<float>("level");
        QTest::newRow("silence") << 0.0f << 0.0f;
        QTest::newRow("rms 0.05") << 0.05f << 0.5f;
        QTest::newRow("rms 0.1") << 0.1f << 1.0f;
        // 0.7 * 10 would be 7, which the clamp brings down to 1.
        QTest::newRow("loud") << 0.7f << 1.0f;
    }
    void levelIsTenTimesTheRmsClamped()
    {
        QFETCH(float, rms);
        QFETCH(float, level);
        QCOMPARE(MicLevelMonitor::levelForRms(rms), level);
    }

    void rmsReadsChannelZeroOnly()
    {
        const AudioBufferFormat stereo {48000, 2, AudioBufferFormat::SampleType::float32};
        // The RMS of a constant signal is its own value, so channel 0 alone gives 0.05. Mixing in
        // the second channel would give sqrt((0.0025 + 1) / 2), about 0.71.
        const QByteArray frames = constantFrames(1024, 2, 0.05f, 1.0f);
        const auto rms = MicLevelMonitor::channelZeroRms(frames.constData(), frames.size(), stereo);
        QVERIFY(rms);
        QVERIFY(qAbs(*rms - 0.05f) < 1e-6f);
        // Four bytes are half of an 8-byte stereo frame: without one whole frame there is no
        // reading, which is not the same as a reading of 0.
        QCOMPARE(MicLevelMonitor::channelZeroRms(frames.constData(), 4, stereo), std::nullopt);
    }

    void failuresEndInTheError_data()
    {
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QString>("deviceID");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keepsText");
        QTest::newRow("not authorised") << false << true << QString() << QString() << int(Kind::denied) << false;
        QTest::newRow("no devices") << true << false << QString() << QString() << int(Kind::noDevice) << false;
        QTest::newRow("vanished device") << true << true << QStringLiteral("gone") << QString() << int(Kind::failed)
                                         << true;
        // The backend's text decides between inUse and failed, and the match ignores case.
        QTest::newRow("busy in any case")
            << true << true << QString() << QStringLiteral("Device BUSY") << int(Kind::inUse) << false;
        QTest::newRow("in use") << true << true << QString() << QStringLiteral("input is in use") << int(Kind::inUse)
                                << false;
        QTest::newRow("other start failure")
            << true << true << QString() << QStringLiteral("no such format") << int(Kind::failed) << true;
    }
    void failuresEndInTheError()
    {
        QFETCH(bool, authorized);
        QFETCH(bool, devices);
        QFETCH(QString, deviceID);
        QFETCH(QString, startError);
        QFETCH(int, kind);
        QFETCH(bool, keepsText);
        // The grant comes before devices are removed or starts made to fail, because it needs a
        // working input itself.
        if (authorized)
            grantMicrophone();
        if (!devices)
            m_devices->setInputs({});
        if (!startError.isEmpty()) {
            m_capture->failingStarts = 2;
            m_capture->startFailure = murmela::Error(QStringLiteral("FakeAudio"), 5, startError);
        }
        // Counted after the grant, so that a stream opened for the grant does not disturb the
        // comparison at the end.
        const int streamsBefore = m_capture->streamsCreated;
        MicLevelMonitor monitor;
        monitor.start(deviceID.isEmpty() ? std::nullopt : std::optional<QString>(deviceID));
        QVERIFY(!monitor.isRunning());
        QVERIFY(monitor.error());
        QCOMPARE(int(monitor.error()->kind), kind);
        // Rows with keepsText false check the kind alone and say nothing about the text.
        if (keepsText)
            QVERIFY(!monitor.error()->text.isEmpty());
        // Without permission or devices the monitor must give up before it creates a stream.
        if (!authorized || !devices)
            QCOMPARE(m_capture->streamsCreated.load(), streamsBefore);
    }

    void measuresWhileRunningAndDropsToZeroOnStop()
    {
        grantMicrophone();
        // The format is set before the frames are fed, and the frames must match it: float, two
        // channels. Channel 0 at 0.05 should then show as level 0.5.
        m_capture->format = {48000, 2, AudioBufferFormat::SampleType::float32};
        m_capture->feedOnStart = constantFrames(1024, 2, 0.05f, 0.0f);
        MicLevelMonitor monitor;
        QSignalSpy levels(&monitor, &MicLevelMonitor::levelChanged);
        monitor.start(QStringLiteral("usb-mic"));
        QVERIFY(monitor.isRunning());
        QCOMPARE(monitor.error(), std::nullopt);
        QCOMPARE(m_capture->lastStream->selectedDevice(), QStringLiteral("usb-mic"));
        // isRunning() holds as soon as start() returns, but the level arrives later, so this check
        // waits for it.
        QTRY_VERIFY(qAbs(monitor.level() - 0.5f) < 1e-4f);
        monitor.stop();
        QVERIFY(!monitor.isRunning());
        // stop() itself must zero the level, with no event loop turn in between.
        QCOMPARE(monitor.level(), 0.0f);
        // A reading still queued from the stopped stream does not bring the level back.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(monitor.level(), 0.0f);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMicLevelMonitor)
#include "tst_miclevelmonitor.moc"
