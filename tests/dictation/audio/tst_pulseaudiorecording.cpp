#include <algorithm>
#include <array>

#include <QtTest>

#include "support/PulseAudioServer.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicAudioProbe.h"
#include "dictation/audio/MicrophonePermission.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioInputDevices.h"
#include "support/AudioSignals.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AudioRecorder;

// End to end against a real sound server: a PulseAudio server of its own with a virtual
// microphone that plays a tone, recorded through PulseAudio's record stream into the recorder's WAV.
class TestPulseAudioRecording : public QObject
{
    Q_OBJECT

private:
    murmela::test::TempHome m_home;
    murmela::test::PulseAudioServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
        qputenv("TMPDIR", QFile::encodeName(m_home.path()));
        // The application's own device list: the server's sources as they are at each call.
        murmela::AudioPlatform::install(std::make_shared<murmela::PulseAudioInputDevices>(),
            std::make_shared<murmela::PulseAudioCapture>(), std::make_shared<murmela::DesktopSoundSettings>());
        m_server.playTone(440.0);
        // The client learns the server's devices asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(!murmela::MicrophoneDevices::list().isEmpty(), 10000);
    }

    void cleanupTestCase()
    {
        m_server.stopTone();
        murmela::AudioPlatform::uninstall();
    }

    void recordsTheVirtualMicrophone()
    {
        const auto devices = murmela::MicrophoneDevices::list();
        const auto mic = std::find_if(devices.cbegin(), devices.cend(), [](const murmela::MicrophoneDevice &device) {
            return device.id == murmela::test::PulseAudioServer::sourceName;
        });
        QVERIFY2(mic != devices.cend(), "the virtual microphone is not among the inputs");

        AudioRecorder recorder;
        recorder.start(mic->id);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 48000, 15000); // 1.5 s
        QVERIFY(recorder.currentLevel() > 0.5f);
        const auto path = recorder.stop(false);
        QVERIFY(path);
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        const quint32 dataSize = qFromLittleEndian<quint32>(wav.constData() + 40);
        QCOMPARE(qsizetype(dataSize), wav.size() - 44);
        QCOMPARE(wav.left(44), AudioRecorder::wavHeader(dataSize));
        QVERIFY(dataSize >= 48000);

        const auto samples = murmela::test::samplesOf(wav.mid(44));
        // Skip the start, where the source may still be settling; then a clean 440 Hz.
        const size_t from = 4000;
        const double tone = murmela::test::amplitudeAt(samples, 16000, 440.0, from, 16000);
        const double beside = murmela::test::amplitudeAt(samples, 16000, 520.0, from, 16000);
        QVERIFY2(tone > 0.3 && beside < tone / 20, qPrintable(QStringLiteral("%1 %2").arg(tone).arg(beside)));
        const double frequency = murmela::test::zeroCrossingFrequency(samples, 16000, from);
        QVERIFY2(std::abs(frequency - 440.0) < 3.0, qPrintable(QString::number(frequency)));
        QFile::remove(*path);
    }

    void permissionIsGrantedWhenTheVirtualMicrophoneDeliversAudio()
    {
        murmela::MicrophonePermission::reset();
        std::optional<bool> answer;
        murmela::MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, true);
        QVERIFY(murmela::MicrophonePermission::isAuthorized());
    }
    // The source a meeting records from goes away mid-stream (its module unloaded): the server
    // ends the stream, the recorder opens the server's new default microphone at once and the
    // recording goes on in the same file, and where the input changed is kept.
    void followsTheNewDefaultWhenTheSourceGoesAway()
    {
        using murmela::test::PulseAudioServer;
        const QString spare = PulseAudioServer::loadModule(
            {QStringLiteral("module-null-sink"), QStringLiteral("sink_name=murmela_spare")});
        QVERIFY(!spare.isEmpty());
        const QString sine = PulseAudioServer::loadModule(
            {QStringLiteral("module-sine"), QStringLiteral("sink=murmela_spare"), QStringLiteral("frequency=880")});
        QVERIFY(!sine.isEmpty());
        // The sine goes on to the other sink when its own goes: it must not be the next rows' sound.
        const auto unloadSine = qScopeGuard([&] {
            PulseAudioServer::pactl({QStringLiteral("unload-module"), sine});
            PulseAudioServer::pactl({QStringLiteral("set-default-source"), PulseAudioServer::sourceName});
        });
        QVERIFY(
            PulseAudioServer::pactl({QStringLiteral("set-default-source"), QStringLiteral("murmela_spare.monitor")}));

        AudioRecorder recorder;
        recorder.setInputLoss(AudioRecorder::InputLoss::followsMicrophone);
        QSignalSpy changed(&recorder, &AudioRecorder::inputChanged);
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 48000, 15000);
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("unload-module"), spare}));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 10000);
        const qint64 at = changed.first().first().toLongLong();
        QCOMPARE(recorder.inputChangesMs(), QList<qint64> {at});
        QVERIFY(at >= 1500);
        // It goes on: another 1.5 s reach the file, from the microphone that became the default.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= (at + 1500) * 32, 15000);
        QVERIFY(!recorder.inputLostAtMs());
        const std::vector<qint16> samples = stopAndRead(recorder);
        QVERIFY(!samples.empty());
        // Before, the spare output's sine; after, the microphone's tone.
        const size_t beforeFrom = 4000, beforeCount = size_t(at * 16) - 3200 - beforeFrom;
        const size_t afterFrom = size_t(at * 16) + 8000, afterCount = samples.size() - afterFrom;
        const auto amplitude = [&](double frequency, size_t from, size_t count) {
            return murmela::test::amplitudeAt(samples, 16000, frequency, from, count);
        };
        const double spareBefore = amplitude(880, beforeFrom, beforeCount);
        QVERIFY2(spareBefore > 0.02 && amplitude(440, beforeFrom, beforeCount) < spareBefore / 10,
            qPrintable(QString::number(spareBefore)));
        const double micAfter = amplitude(440, afterFrom, afterCount);
        QVERIFY2(micAfter > 0.3 && amplitude(880, afterFrom, afterCount) < micAfter / 10,
            qPrintable(QString::number(micAfter)));
    }

    // What a recording does as its microphone goes and comes back, or as the desktop's default
    // changes under it. A dictation's ends where the microphone went away, with what came
    // before; nothing is recorded in its place, and the next one does not record the speakers'
    // monitor the server made the default, but the microphone once it is back. A meeting's goes
    // on from another microphone, or records nothing while there is none, and takes its own back.
    // A default changed under a recording holds from the next one on. The microphone is a
    // module-sine-source at 550 Hz, the other one the pipe source at 440 Hz, and the monitor
    // plays a sine of 660 Hz.
    void followsTheMicrophoneNeverTheMonitor_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("removed"); // the microphone goes away (else only the default changes)
        QTest::addColumn<bool>("back"); // and comes back
        QTest::addColumn<bool>("toTheMonitor"); // the default after the event: the monitor, else the pipe
        QTest::addColumn<bool>("lost"); // the recording ends at the event
        QTest::addColumn<int>("changes"); // times the recording went on from another input
        QTest::addColumn<double>("after"); // what is recorded after the event (and its return); 0: nothing
        QTest::addColumn<double>("next"); // what the next recording records; 0: it does not start
        QTest::newRow("dictation: removed") << false << true << false << true << true << 0 << 0.0 << 0.0;
        QTest::newRow("dictation: removed and back") << false << true << true << true << true << 0 << 0.0 << 550.0;
        QTest::newRow("dictation: the default changed to the monitor")
            << false << false << false << true << false << 0 << 550.0 << 660.0;
        QTest::newRow("dictation: the default changed to another microphone")
            << false << false << false << false << false << 0 << 550.0 << 440.0;
        QTest::newRow("meeting: removed, another microphone")
            << true << true << false << false << false << 1 << 440.0 << 440.0;
        QTest::newRow("meeting: removed and back") << true << true << true << false << false << 2 << 550.0 << 440.0;
        QTest::newRow("meeting: removed with only the monitor, and back")
            << true << true << true << true << false << 1 << 550.0 << 550.0;
    }
    void followsTheMicrophoneNeverTheMonitor()
    {
        using murmela::test::PulseAudioServer;
        QFETCH(bool, meeting);
        QFETCH(bool, removed);
        QFETCH(bool, back);
        QFETCH(bool, toTheMonitor);
        QFETCH(bool, lost);
        QFETCH(int, changes);
        QFETCH(double, after);
        QFETCH(double, next);
        const QString mic = QStringLiteral("murmela_sine_mic");
        const QString monitor = QStringLiteral("murmela_null_sink.monitor");
        if (!m_sine) {
            QVERIFY(PulseAudioServer::pactl({QStringLiteral("load-module"), QStringLiteral("module-sine"),
                QStringLiteral("sink=murmela_null_sink"), QStringLiteral("frequency=660")}));
            m_sine = true;
        }
        const auto loadMicrophone = [&mic] { return PulseAudioServer::loadSineMicrophone(mic, 550); };
        QString module = loadMicrophone();
        QVERIFY(!module.isEmpty());
        const auto restore = qScopeGuard([&] {
            if (!module.isEmpty())
                PulseAudioServer::pactl({QStringLiteral("unload-module"), module});
            PulseAudioServer::pactl({QStringLiteral("set-default-source"), PulseAudioServer::sourceName});
            // A start on a microphone as the default forgets the one that went away.
            AudioRecorder settle;
            try {
                settle.start();
            } catch (const std::exception &) {
            }
            settle.stop(true);
        });
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), mic}));
        QTRY_VERIFY_WITH_TIMEOUT(listed(mic), 10000);
        const QString otherDefault = toTheMonitor ? monitor : PulseAudioServer::sourceName;

        AudioRecorder recorder;
        if (meeting)
            recorder.setInputLoss(AudioRecorder::InputLoss::followsMicrophone);
        recorder.setInputGraceMs(60000);
        QSignalSpy changed(&recorder, &AudioRecorder::inputChanged);
        QSignalSpy lostAt(&recorder, &AudioRecorder::inputLost);
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 32000, 15000);
        if (removed) {
            QVERIFY(PulseAudioServer::pactl({QStringLiteral("unload-module"), module}));
            module.clear();
        }
        // As the server does when the default goes; or as the user does in the desktop's settings.
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), otherDefault}));
        if (lost)
            QTRY_COMPARE_WITH_TIMEOUT(lostAt.size(), 1, 10000);
        if (meeting && !toTheMonitor)
            QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        if (back) {
            QTRY_VERIFY_WITH_TIMEOUT(!listed(mic), 10000);
            module = loadMicrophone();
            QVERIFY(!module.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(listed(mic), 10000);
        }
        if (!lost) {
            QTRY_COMPARE_WITH_TIMEOUT(changed.size(), changes, 20000);
            const qint64 from = recorder.pcmByteCount() / 32;
            QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= (from + 1500) * 32, 15000);
        }
        const qint64 eventMs = lost ? lostAt.first().first().toLongLong()
            : changes > 0           ? changed.last().first().toLongLong()
                                    : 1000;
        QCOMPARE(changed.size(), changes);
        QCOMPARE(lostAt.size(), lost ? 1 : 0);
        const qint64 bytes = recorder.pcmByteCount();
        const std::vector<qint16> samples = stopAndRead(recorder);
        // Every sample counted is in the file, and the stop added no more than what the input
        // had on its way then (half a second at most).
        QVERIFY2(qint64(samples.size()) * 2 >= bytes && qint64(samples.size()) * 2 <= bytes + 16000,
            qPrintable(QStringLiteral("%1 of %2").arg(samples.size() * 2).arg(bytes)));
        // The microphone before, and never the monitor anywhere.
        QCOMPARE(dominantTone(samples, 4000, 8000), 550.0);
        QVERIFY2(toneAmplitude(samples, 660.0, 0, samples.size()) < 0.005,
            qPrintable(QString::number(toneAmplitude(samples, 660.0, 0, samples.size()))));
        if (lost)
            QVERIFY(qint64(samples.size()) <= (eventMs + 100) * 16);
        else
            QCOMPARE(dominantTone(samples, size_t(eventMs * 16) + 4000, 12000), after);

        // The next recording, on the default as it is now.
        if (back && toTheMonitor)
            QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), monitor}));
        AudioRecorder later;
        bool started = true;
        try {
            later.start();
        } catch (const std::exception &) {
            started = false;
        }
        QCOMPARE(started, next > 0);
        if (!started)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(later.pcmByteCount() >= 32000, 15000);
        QCOMPARE(dominantTone(stopAndRead(later), 4000, 8000), next);
    }

    // The desktop's default source is what is recorded, a monitor of an output too (module-sine
    // plays into the null sink), and a change of it holds from the next recording on. Last: its
    // final row takes the microphone away, leaving only the monitor, which then also counts as
    // the microphone that opens.
    void recordsTheDefaultSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("onlyMonitors");
        const QString monitor = QStringLiteral("murmela_null_sink.monitor");
        QTest::newRow("a monitor") << monitor << 660.0 << false;
        QTest::newRow("the microphone again") << murmela::test::PulseAudioServer::sourceName << 440.0 << false;
        QTest::newRow("only monitors left") << monitor << 660.0 << true;
    }
    void recordsTheDefaultSource()
    {
        using murmela::test::PulseAudioServer;
        QFETCH(QString, source);
        QFETCH(double, frequency);
        QFETCH(bool, onlyMonitors);
        if (!m_sine) {
            QVERIFY(PulseAudioServer::pactl({QStringLiteral("load-module"), QStringLiteral("module-sine"),
                QStringLiteral("sink=murmela_null_sink"), QStringLiteral("frequency=660")}));
            m_sine = true;
        }
        if (onlyMonitors) {
            m_server.stopTone();
            QVERIFY(PulseAudioServer::pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
        }
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), source}));
        QCOMPARE(murmela::PulseAudioCapture::defaultSourceName(), std::optional(source));

        AudioRecorder recorder;
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 48000, 15000);
        const std::vector<qint16> samples = stopAndRead(recorder);
        QVERIFY(!samples.empty());
        const double heard = murmela::test::zeroCrossingFrequency(samples, 16000, 4000);
        QVERIFY2(std::abs(heard - frequency) < 5.0, qPrintable(QString::number(heard)));
        QVERIFY(murmela::test::rmsOf(samples, 4000) > 0.05);
        if (onlyMonitors) {
            murmela::MicrophonePermission::reset();
            // Whether the monitor hands over audio at all, not how soon: a loaded machine's sound
            // server may take longer than the probe's own wait for its first buffer.
            QVERIFY(murmela::MicAudioProbeCanCapture(std::chrono::milliseconds(15000)));
        }
    }

    // The sound server goes away mid-stream and a new one comes up within the grace: a meeting's
    // recording goes on from its own microphone again, and where the input changed is kept.
    void goesOnWhenTheSoundServerComesBack()
    {
        // A server of its own first: the rows before left only a monitor, which would be followed back.
        m_server.kill();
        const QString fresh = m_server.start();
        QVERIFY2(fresh.isEmpty(), qPrintable(fresh));
        m_server.playTone(440.0);
        m_sine = false;
        AudioRecorder recorder;
        recorder.setInputLoss(AudioRecorder::InputLoss::followsMicrophone);
        recorder.setInputGraceMs(30000);
        QSignalSpy changed(&recorder, &AudioRecorder::inputChanged);
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 32000, 15000);
        m_server.kill();
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_server.playTone(440.0);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        const qint64 at = changed.first().first().toLongLong();
        QVERIFY(at >= 1000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= (at + 1500) * 32, 15000);
        QVERIFY(!recorder.inputLostAtMs());
        const std::vector<qint16> samples = stopAndRead(recorder);
        QVERIFY(!samples.empty());
        const size_t from = size_t(at * 16) + 8000;
        const double tone = murmela::test::amplitudeAt(samples, 16000, 440.0, from, samples.size() - from);
        QVERIFY2(tone > 0.3, qPrintable(QString::number(tone)));
    }

    // Last, as it ends the server: the sound server goes away mid-stream and no input comes back
    // within the grace. Nothing more is recorded, and what came before is handed over whole.
    void endsTheRecordingWhenNoInputComesBack()
    {
        AudioRecorder recorder;
        recorder.setInputGraceMs(300);
        QSignalSpy lost(&recorder, &AudioRecorder::inputLost);
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.pcmByteCount() >= 32000, 15000);
        m_server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
        const qint64 bytes = recorder.pcmByteCount();
        QCOMPARE(recorder.inputLostAtMs(), std::optional<qint64>(bytes / 32));
        QCOMPARE(lost.first().first().toLongLong(), bytes / 32);
        QVERIFY(recorder.inputChangesMs().isEmpty());
        const auto path = recorder.stop(false);
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).size(), 44 + bytes);
        QFile::remove(*path);
    }

private:
    // Ends the recording and reads its samples, removing the file; none when there is no file.
    static std::vector<qint16> stopAndRead(AudioRecorder &recorder)
    {
        const std::optional<QString> path = recorder.stop(false);
        QFile file(path.value_or(QString()));
        if (!path || !file.open(QIODevice::ReadOnly))
            return {};
        const std::vector<qint16> samples = murmela::test::samplesOf(file.readAll().mid(44));
        QFile::remove(*path);
        return samples;
    }

    // Whether the input devices list `source`.
    static bool listed(const QString &source)
    {
        const auto devices = murmela::MicrophoneDevices::list();
        return std::any_of(devices.cbegin(), devices.cend(),
            [&source](const murmela::MicrophoneDevice &device) { return device.id == source; });
    }

    static double toneAmplitude(const std::vector<qint16> &samples, double frequency, size_t from, size_t count)
    {
        if (from >= samples.size())
            return 0.0;
        return murmela::test::amplitudeAt(samples, 16000, frequency, from, std::min(count, samples.size() - from));
    }

    // Which of the rig's tones (440, 550, 660 Hz) the samples [from, from + count) hold, at
    // least ten times as loud as the others; 0 when none is.
    static double dominantTone(const std::vector<qint16> &samples, size_t from, size_t count)
    {
        const std::array<double, 3> tones {440.0, 550.0, 660.0};
        std::array<double, 3> levels {};
        for (size_t i = 0; i < tones.size(); ++i)
            levels[i] = toneAmplitude(samples, tones[i], from, count);
        const auto loudest = std::max_element(levels.cbegin(), levels.cend());
        if (*loudest < 0.005)
            return 0.0;
        for (const double &level : levels)
            if (&level != &*loudest && level * 10 > *loudest)
                return 0.0;
        return tones[size_t(loudest - levels.cbegin())];
    }

    bool m_sine = false;
};

MURMELA_TEST_GUILESS_MAIN(TestPulseAudioRecording)
#include "tst_pulseaudiorecording.moc"
