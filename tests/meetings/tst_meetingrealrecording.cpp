#include <QtTest>

#include <condition_variable>
#include <mutex>

#include <QDir>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/QtAudioInput.h"
#include "support/AudioSignals.h"
#include "support/PulseAudioServer.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Parks the capture thread at its next buffer once armed, until released: the input is read late,
// as on a loaded machine, while the sound server goes on capturing.
class LateReads final
{
public:
    void arm()
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_armed = false;
        }
        m_wake.notify_all();
    }
    bool parked() const { return m_parked.load(); }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_parked = m_armed;
        m_wake.wait(lock, [this] { return !m_armed; });
        m_parked = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    std::atomic<bool> m_parked = false;
};

class LateReadStream final : public AudioCaptureStream
{
public:
    LateReadStream(std::unique_ptr<AudioCaptureStream> stream, LateReads &reads)
        : m_stream(std::move(stream))
        , m_reads(reads)
    {
    }
    int selectDevice(const QString &deviceId) override { return m_stream->selectDevice(deviceId); }
    AudioBufferFormat format() const override { return m_stream->format(); }
    std::optional<Error> start(BufferHandler handler) override
    {
        return m_stream->start([this, handler](const char *data, qsizetype size, const AudioBufferFormat &format) {
            m_reads.pass();
            handler(data, size, format);
        });
    }
    void stop() override
    {
        // A parked capture thread would never let the stream end.
        m_reads.release();
        m_stream->stop();
    }
    void setEventHandler(EventHandler handler) override { m_stream->setEventHandler(std::move(handler)); }
    std::optional<qint64> bufferAgeUs() const override { return m_stream->bufferAgeUs(); }
    QString sourceId() const override { return m_stream->sourceId(); }
    bool isMonitor() const override { return m_stream->isMonitor(); }

private:
    std::unique_ptr<AudioCaptureStream> m_stream;
    LateReads &m_reads;
};

class LateReadCapture final : public AudioCapture
{
public:
    explicit LateReadCapture(LateReads &reads)
        : m_reads(reads)
    {
    }
    std::unique_ptr<AudioCaptureStream> createStream() override
    {
        std::unique_ptr<AudioCaptureStream> stream = m_capture.createStream();
        return stream ? std::make_unique<LateReadStream>(std::move(stream), m_reads) : nullptr;
    }

private:
    PulseAudioCapture m_capture;
    LateReads &m_reads;
};

} // namespace

// A meeting recorded from a virtual microphone (a PulseAudio server of the test's own playing
// tones) through the dictation's recorder, paused, resumed and saved as one WAV.
class TestMeetingRealRecording : public QObject
{
    Q_OBJECT

private:
    test::TempHome m_home;
    test::PulseAudioServer m_server;
    LateReads m_lateReads;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
        AudioPlatform::install(std::make_shared<QtAudioInputDevices>(), std::make_shared<LateReadCapture>(m_lateReads),
            std::make_shared<DesktopSoundSettings>());
        m_server.playTone(440.0);
        QTRY_VERIFY_WITH_TIMEOUT(!MicrophoneDevices::list().isEmpty(), 10000);
    }
    void cleanupTestCase()
    {
        m_server.stopTone();
        AudioPlatform::uninstall();
    }

    // Each stretch between pauses plays a tone of its own, switched while paused: the WAV holds
    // every stretch in order, from its first sample on, its length is the saved length, and a
    // marker set at each resume lands where the next tone begins. With `lateMs`, the input is read
    // that late at each press (the capture thread parked meanwhile): what was heard before the
    // Pause is still on its way, and the cut and the marker fall at the presses all the same.
    void resumeKeepsEverySample_data()
    {
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("lateMs");
        QTest::newRow("one pause") << 1 << 0;
        QTest::newRow("three pauses") << 3 << 0;
        QTest::newRow("one pause, read late") << 1 << 600;
        QTest::newRow("three pauses, read late") << 3 << 600;
    }
    void resumeKeepsEverySample()
    {
        QFETCH(int, pauses);
        QFETCH(int, lateMs);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // None a harmonic of another, so each stretch's tone is told apart from the rest.
        const double tones[] = {440.0, 700.0, 1000.0, 1300.0};
        m_server.playTone(tones[0]);
        MeetingRecorderController recorder;
        recorder.start();
        QCOMPARE(recorder.phase(), MeetingRecorderController::Phase::recording);
        QList<qint64> resumedAt;
        for (int stretch = 0; stretch <= pauses; ++stretch) {
            const double until = (resumedAt.isEmpty() ? 0.0 : double(resumedAt.last()) / 1000.0) + 1.2;
            QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsedSeconds() >= until && recorder.level() > 0.3f, 15000);
            if (stretch == pauses)
                break;
            if (lateMs > 0) {
                m_lateReads.arm();
                QTRY_VERIFY(m_lateReads.parked());
                const qint64 from = m_server.framesPlayed();
                QTRY_VERIFY(m_server.framesPlayed() - from >= qint64(m_server.rate()) * lateMs / 1000);
            }
            recorder.pauseRecording();
            m_server.playTone(tones[stretch + 1]);
            recorder.resume();
            recorder.addHighlight({});
            resumedAt.append(recorder.liveMarkers().constLast().atMS);
            m_lateReads.release();
        }
        const std::optional<LocalMeetingSession> saved = test::runTask(recorder.stopAndSave());
        m_server.playTone(tones[0]);
        QVERIFY2(saved, qPrintable(recorder.lastError().value_or(QString())));
        const QString path = QDir(MeetingAudioStore::directory()).filePath(saved->relpath);
        QFile wav(path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const std::vector<qint16> samples = test::samplesOf(wav.readAll().mid(44));
        QCOMPARE(saved->durationMS, qint64(samples.size()) / 16);
        QCOMPARE(MeetingAudioStore::durationMilliseconds(path), saved->durationMS);
        QCOMPARE(saved->markers.size(), pauses);
        // Saved, each marker is where its press fell, whatever was known of it when it was set.
        for (int pause = 0; pause < pauses; ++pause)
            resumedAt[pause] = saved->markers.at(pause).atMS;
        // Away from each switch by what the input buffers (a few blocks), every stretch is its
        // own tone, and no stretch is shorter than what was recorded of it.
        constexpr qint64 kMarginMs = 150;
        QList<qint64> bounds {0};
        bounds.append(resumedAt);
        bounds.append(saved->durationMS);
        for (int stretch = 0; stretch <= pauses; ++stretch) {
            const qint64 from = bounds.at(stretch) + (stretch > 0 ? kMarginMs : 0);
            const qint64 to = bounds.at(stretch + 1) - kMarginMs;
            QVERIFY2(to - from >= 800, qPrintable(QStringLiteral("stretch %1 is short").arg(stretch)));
            const size_t first = size_t(from * 16), count = size_t((to - from) * 16);
            const double own = test::amplitudeAt(samples, 16000, tones[stretch], first, count);
            QVERIFY2(own > 0.3, qPrintable(QStringLiteral("stretch %1: tone at %2").arg(stretch).arg(own)));
            for (int other = 0; other <= pauses; ++other) {
                const double stray = test::amplitudeAt(samples, 16000, tones[other], first, count);
                QVERIFY2(other == stretch || stray < 0.05,
                    qPrintable(QStringLiteral("stretch %1: tone %2 at %3").arg(stretch).arg(other).arg(stray)));
            }
        }
        QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QVERIFY(!QDir(MeetingAudioStore::segmentsDirectory(saved->id)).exists());
    }

    // The disk holds one second of audio (the recorder's writes past it fail as a full disk's
    // would): the recording ends by itself, and the saved WAV holds every whole sample written.
    void aFullDiskEndsTheRecording()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        qputenv("MURMELA_DISK_FULL_AFTER", "32000");
        m_server.playTone(440.0);
        MeetingRecorderController recorder;
        recorder.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.phase(), MeetingRecorderController::Phase::idle, 15000);
        qunsetenv("MURMELA_DISK_FULL_AFTER");
        QVERIFY(recorder.lastError());
        const QList<LocalMeetingSession> sessions = recorder.sessions();
        QVERIFY(!sessions.isEmpty());
        const QString path = QDir(MeetingAudioStore::directory()).filePath(sessions.first().relpath);
        QFile wav(path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        QCOMPARE(bytes.left(44), AudioRecorder::wavHeader(quint32(bytes.size() - 44)));
        QVERIFY(bytes.size() - 44 <= 32000 && bytes.size() - 44 > 16000);
        QCOMPARE(sessions.first().durationMS, qint64(bytes.size() - 44) / 32);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingRealRecording)
#include "tst_meetingrealrecording.moc"
