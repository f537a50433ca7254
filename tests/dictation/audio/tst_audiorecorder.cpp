#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QtTest>

#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/RecordingOwnership.h"
#include "dictation/audio/MicAudioProbe.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AudioBufferFormat;
using murmela::AudioRecorder;
using murmela::RecordingOwnership;
using Type = murmela::AudioBufferFormat::SampleType;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 le32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::shared_ptr<murmela::test::FakeAudioInputDevices> m_devices;
    std::shared_ptr<murmela::test::FakeAudioCapture> m_capture;
    QByteArray m_savedTmp;

    // One 4096-frame buffer of the capture's format.
    QByteArray chunk(double frequency = 1000.0) const
    {
        return murmela::test::tone(m_capture->format, frequency, 4096.0 / m_capture->format.sampleRate);
    }

    // Starts `recorder` on 16 kHz mono input read a second late and hands its first `tenth` over.
    void startReadLate(AudioRecorder &recorder, const QByteArray &tenth)
    {
        m_capture->format = {16000, 1, AudioBufferFormat::SampleType::int16};
        m_capture->bufferAgeUs = 1'000'000;
        recorder.start();
        m_capture->lastStream->push(tenth);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_temp = std::make_unique<QTemporaryDir>();
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        m_devices = std::make_shared<murmela::test::FakeAudioInputDevices>();
        m_devices->setInputs({{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}});
        m_capture = std::make_shared<murmela::test::FakeAudioCapture>();
        murmela::AudioPlatform::install(m_devices, m_capture, nullptr);
    }

    void cleanup()
    {
        murmela::AudioPlatform::uninstall();
        qputenv("TMPDIR", m_savedTmp);
        m_temp.reset();
        m_home.reset();
    }

    void headerBytes_data()
    {
        QTest::addColumn<quint32>("pcmBytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("recording") << 0u
                                   << QByteArray::fromHex("52494646240000005741564566"
                                                          "6d7420100000000100010080"
                                                          "3e0000007d00000200100064617461"
                                                          "00000000");
        QTest::newRow("one second") << 32000u
                                    << QByteArray::fromHex("52494646247d00005741564566"
                                                           "6d7420100000000100010080"
                                                           "3e0000007d00000200100064617461"
                                                           "007d0000");
    }

    void headerBytes()
    {
        QFETCH(quint32, pcmBytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(AudioRecorder::wavHeader(pcmBytes).toHex(), expected.toHex());
    }

    void levelCurve_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << 0 << 0.0;
        QTest::newRow("-42 dB and below") << 260 << 0.0;
        QTest::newRow("328") << 328 << 0.202;
        QTest::newRow("1000") << 1000 << 0.562;
        QTest::newRow("a tenth") << 3277 << 0.811;
        QTest::newRow("half scale") << 16384 << 1.0;
        QTest::newRow("negative full scale") << -32768 << 1.0;
    }

    void levelCurve()
    {
        QFETCH(int, sample);
        QFETCH(double, level);
        const std::vector<qint16> block(4096, qint16(sample));
        QVERIFY2(std::abs(AudioRecorder::levelOf(block.data(), qsizetype(block.size())) - level) < 0.002,
            qPrintable(QString::number(AudioRecorder::levelOf(block.data(), qsizetype(block.size())))));
    }

    void recordsAKnownSine()
    {
        AudioRecorder recorder;
        recorder.start();
        const QString path = recorder.outputURL().value();
        // Named after this process, which owns it.
        QVERIFY(QFileInfo(path).fileName().contains(
            QRegularExpression(QStringLiteral("^murmela-%1-[0-9A-F]{8}-[0-9A-F]{4}-"
                                              "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$")
                                   .arg(QCoreApplication::applicationPid()))));
        // In this data folder's recordings folder below the temporary folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(RecordingOwnership::folderFor()).absoluteFilePath());
        QCOMPARE(
            QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), QFileInfo(m_temp->path()).absoluteFilePath());
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        // One second of 1 kHz, 48 kHz stereo float, in the buffers a tap delivers.
        const QByteArray second = murmela::test::tone(m_capture->format, 1000.0, 1.0);
        const qsizetype bufferBytes = 4096 * m_capture->format.bytesPerFrame();
        for (qsizetype offset = 0; offset < second.size(); offset += bufferBytes)
            m_capture->lastStream->push(second.mid(offset, bufferBytes));
        QVERIFY(recorder.currentLevel() > 0.9f);
        // Each buffer is on disk as soon as it is taken; the header still says "recording".
        const QByteArray growing = readFile(path);
        QCOMPARE(growing.size(), AudioRecorder::kHeaderSize + recorder.pcmByteCount());
        QVERIFY(recorder.pcmByteCount() > 31000);
        QCOMPARE(le32(growing, 4), 36u);
        QCOMPARE(le32(growing, 40), 0u);

        QCOMPARE(recorder.stop(false), std::optional<QString>(path));
        QCOMPARE(recorder.currentLevel(), 0.0f);
        QCOMPARE(recorder.outputURL(), std::nullopt);
        const QByteArray wav = readFile(path);
        QCOMPARE(wav.size(), 44 + 32000);
        QCOMPARE(wav.left(44), AudioRecorder::wavHeader(32000));
        const auto samples = murmela::test::samplesOf(wav.mid(44));
        QVERIFY(std::abs(murmela::test::zeroCrossingFrequency(samples, 16000, 800) - 1000.0) < 1.0);
        QVERIFY(std::abs(murmela::test::amplitudeAt(samples, 16000, 1000.0, 800, 12800) - 0.5) < 0.02);
        // The peak is kept as the samples are written, without reading the file back, until the
        // next start.
        const auto loudest = std::max_element(
            samples.begin(), samples.end(), [](qint16 a, qint16 b) { return std::abs(int(a)) < std::abs(int(b)); });
        QCOMPARE(recorder.peakSample(), std::abs(int(*loudest)));
        QVERIFY(recorder.peakSample() > 15000);
        recorder.start();
        QCOMPARE(recorder.peakSample(), 0);
        recorder.stop(true);
    }

    void idleStopAndDiscard()
    {
        AudioRecorder recorder;
        QCOMPARE(recorder.stop(false), std::nullopt);
        recorder.start();
        const QString first = recorder.outputURL().value();
        m_capture->lastStream->push(chunk());
        // A second start drops the first recording with its file.
        recorder.start();
        QVERIFY(!QFile::exists(first));
        const QString second = recorder.outputURL().value();
        QCOMPARE(recorder.stop(true), std::nullopt);
        QVERIFY(!QFile::exists(second));
        // Only the owner lock stays, until the process ends.
        QCOMPARE(
            QDir(RecordingOwnership::folderFor()).entryList({QStringLiteral("*.wav")}, QDir::Files), QStringList());
    }

    void invalidInputFormatKeepsTheHeaderOnlyFile()
    {
        m_capture->format.sampleRate = 0;
        AudioRecorder recorder;
        try {
            recorder.start();
            QFAIL("start succeeded");
        } catch (const murmela::AudioError &error) {
            QCOMPARE(error.kind(), murmela::AudioError::Kind::formatUnavailable);
        }
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("Input format sampleRate=0 — invalid device")));
        const auto path = recorder.stop(false);
        QVERIFY(path);
        QCOMPARE(readFile(*path), AudioRecorder::wavHeader(0));
    }

    void fileThatCannotBeCreated()
    {
        qputenv("TMPDIR", QFile::encodeName(m_temp->filePath(QStringLiteral("missing"))));
        AudioRecorder recorder;
        try {
            recorder.start();
            QFAIL("start succeeded");
        } catch (const murmela::AudioError &error) {
            QCOMPARE(error.kind(), murmela::AudioError::Kind::fileCreateFailed);
        }
        QCOMPARE(recorder.outputURL(), std::nullopt);
    }

    void routesToTheChosenDeviceOnly()
    {
        AudioRecorder recorder;
        recorder.start(QStringLiteral("usb-mic"));
        QCOMPARE(m_capture->lastStream->selectedDevice(), QStringLiteral("usb-mic"));
        try {
            recorder.start(QStringLiteral("unplugged"));
            QFAIL("start succeeded");
        } catch (const murmela::MicrophoneInputError &error) {
            QCOMPARE(error.kind(), murmela::MicrophoneInputError::Kind::deviceNotFound);
        }
        QCOMPARE(m_capture->startsAttempted.load(), 1);
    }

    void startFallsBackToADirectStart_data()
    {
        QTest::addColumn<int>("failingStarts");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("records");
        QTest::addColumn<QString>("logged");
        QTest::newRow("guarded start fails")
            << 1 << false << true << QStringLiteral("Engine started via direct fallback");
        QTest::newRow("guarded start throws")
            << 1 << true << true << QStringLiteral("Engine started via direct fallback");
        QTest::newRow("both fail") << 2 << false << false
                                   << QStringLiteral("Direct engine.start also failed: device busy");
    }

    void startFallsBackToADirectStart()
    {
        QFETCH(int, failingStarts);
        QFETCH(bool, throws);
        QFETCH(bool, records);
        QFETCH(QString, logged);
        m_capture->failingStarts = failingStarts;
        m_capture->throwOnStart = throws;
        AudioRecorder recorder;
        try {
            recorder.start();
            QVERIFY(records);
            m_capture->lastStream->push(chunk());
            QVERIFY(recorder.pcmByteCount() > 0);
        } catch (const murmela::Error &error) {
            QVERIFY(!records);
            // The guarded start's error is the one reported.
            QCOMPARE(error.domain(), QStringLiteral("FakeAudio"));
            QCOMPARE(error.message(), QStringLiteral("device busy"));
        }
        const QString log = murmela::test::loggedText();
        QVERIFY(log.contains(QStringLiteral("MicAudioProbe failed: ")));
        QVERIFY(log.contains(QStringLiteral(" — falling back to direct engine.start()")));
        QVERIFY(log.contains(logged));
    }

    void guardedStart()
    {
        std::optional<murmela::Error> error;
        QVERIFY(!murmela::MicAudioProbeStartEngine(nullptr, {}, &error));
        QCOMPARE(error->domain(), QStringLiteral("Murmela.MicAudioProbe"));
        QCOMPARE(error->code(), 1);
        QCOMPARE(error->message(), QStringLiteral("AVAudioEngine is nil"));

        m_capture->failingStarts = 1;
        m_capture->throwOnStart = true;
        auto stream = m_capture->createStream();
        QVERIFY(!murmela::MicAudioProbeStartEngine(
            stream.get(), [](const char *, qsizetype, const AudioBufferFormat &) {}, &error));
        QCOMPARE(error->code(), 2);
        QCOMPARE(error->message(), QStringLiteral("capture start raised"));
    }

    // A hold's edges fall where the samples were captured, not where their buffers arrive: a buffer
    // captured before Pause but handed over after it is kept, and one captured during the hold but
    // handed over after Resume is dropped. The input here is a second late.
    void aHoldsEdgesFollowTheCaptureTime()
    {
        m_capture->format = {16000, 1, AudioBufferFormat::SampleType::int16};
        m_capture->bufferAgeUs = 1'000'000;
        AudioRecorder recorder;
        recorder.start();
        const QByteArray tenth(3200, '\x11'); // 0.1 s
        m_capture->lastStream->push(tenth);
        recorder.setHeld(true);
        QElapsedTimer held;
        held.start();
        m_capture->lastStream->push(tenth); // captured 1 s before the hold
        QCOMPARE(recorder.pcmByteCount(), 2 * 3200);
        // The hold lasts well over the age, so what was captured in it arrives after Resume.
        QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() >= 600, 5000);
        recorder.setHeld(false);
        m_capture->bufferAgeUs = 300'000;
        m_capture->lastStream->push(tenth); // captured during the hold
        QCOMPARE(recorder.pcmByteCount(), 2 * 3200);
        m_capture->bufferAgeUs = 0;
        m_capture->lastStream->push(tenth); // captured now
        QCOMPARE(recorder.pcmByteCount(), 3 * 3200);
        QVERIFY(recorder.stop(false));
    }

    // Read a second late, the input's position runs that far ahead of the file: a press lands
    // where what it hears will be, and a hold keeps it there for as long as it lasts; a mark
    // waits for the buffers to say where it fell.
    void aPressLandsWhereTheInputIsNow()
    {
        AudioRecorder recorder;
        startReadLate(recorder, QByteArray(3200, '\x11'));
        QCOMPARE(recorder.pcmByteCount(), 3200);
        recorder.setHeld(true);
        const qint64 atPause = recorder.positionMs();
        QVERIFY2(atPause >= 1000, qPrintable(QString::number(atPause)));
        QCOMPARE(recorder.pcmByteCount(), 3200);
        QCOMPARE(recorder.positionMs(), atPause);
        recorder.setHeld(false);
        QTRY_VERIFY(recorder.positionMs() > atPause);
        // A mark is placed by the buffers' capture times once they come, not by the clock: the
        // next buffer was captured after the press, so the press falls where the file is now.
        const qint64 mark = recorder.markNow();
        QCOMPARE(recorder.markedMs(mark), std::nullopt);
        m_capture->bufferAgeUs = 0;
        m_capture->lastStream->push(QByteArray(3200, '\x11'));
        QCOMPARE(recorder.markedMs(mark), std::optional<qint64>(100));
        QVERIFY(recorder.stop(false));
    }

    // A stop keeps what the input captured before it and hands over only then: a buffer that
    // comes once the stop was asked for is in the file, and the one that reaches the stop's
    // moment ends the wait.
    void aStopKeepsWhatIsOnItsWay()
    {
        AudioRecorder recorder;
        const QByteArray tenth(3200, '\x11');
        startReadLate(recorder, tenth); // more is on its way
        AudioRecorder::setStopWaitHookForTesting([&] {
            m_capture->bufferAgeUs = 0;
            m_capture->lastStream->push(tenth);
        });
        const std::optional<QString> path = recorder.stop(false);
        AudioRecorder::setStopWaitHookForTesting(nullptr);
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).size(), AudioRecorder::kHeaderSize + 2 * 3200);
    }

    // A recording that cannot reach the file is never handed on as if it were whole.
    void writeFailureEndsTheRecording()
    {
        AudioRecorder recorder;
        QSignalSpy failed(&recorder, &AudioRecorder::recordingFailed);
        recorder.start();
        const QString path = recorder.outputURL().value();
        m_capture->lastStream->push(chunk());
        // The disk refuses the next bytes: the file may not grow past what it holds now.
        struct rlimit saved = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = rlim_t(QFileInfo(path).size() + 100);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        m_capture->lastStream->push(chunk());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(recorder.outputURL(), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(recorder.stop(false), std::nullopt);
        QVERIFY(murmela::test::loggedText().contains(
            QStringLiteral("Recording stopped: the WAV file could not be written")));
    }

    void removedFolderLosesTheRecording()
    {
        const QString folder = m_temp->filePath(QStringLiteral("session"));
        QVERIFY(QDir().mkpath(folder));
        qputenv("TMPDIR", QFile::encodeName(folder));
        AudioRecorder recorder;
        recorder.start();
        m_capture->lastStream->push(chunk());
        QVERIFY(QDir(folder).removeRecursively());
        m_capture->lastStream->push(chunk());
        QCOMPARE(recorder.stop(false), std::nullopt);
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("is gone or incomplete")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_audiorecorder.moc"
