/*
 * Drives the app's self-tests with a fake dictation service, a scripted speech backend and short
 * waits, and judges them by the exit code passed to a callback and by the log. The argument list
 * given to SelfTests picks the HUD, paste or WAV run; start() sets it going, and the test polls
 * until the callback has stored a code. Recognised words may appear on the transcript output but
 * not in the log, which gets their length. Other tests call the sample converter and the
 * permission line directly. Each test and data row has its own temporary home.
 */
#include <QtEndian>
#include <QtTest>

#include "app/selftests/PermissionCheck.h"
#include "app/selftests/SelfTests.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "support/FakeSpeechBackend.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The dictation service as the self-tests see it; the delivery writes the log lines that the
// insertion path would.
class FakeDictation final : public SelfTestDictation
{
public:
    // With false, startDictationFromHUD leaves isRecording() false, and the HUD run has to give up
    // by itself.
    bool startsRecording = true;
    // Written to the log during delivery. The paste run is judged from these lines, so each data
    // row scripts an outcome by choosing them.
    QStringList deliveryLog;
    bool suspended = false;
    bool cancelled = false;
    QString delivered;
    // Stays nullopt until a delivery names a forced target.
    std::optional<QString> target;

    void suspendHotkeyCapture() override { suspended = true; }
    bool isRecording() const override { return m_recording; }
    void startDictationFromHUD() override { m_recording = startsRecording; }
    // Notes the call even when nothing was recording, so a needless cancel would show.
    void cancelRecording() override
    {
        cancelled = true;
        m_recording = false;
    }
    // Nothing in here suspends, so the text, the target and the log lines are all recorded before
    // the caller can go on.
    QCoro::Task<void> deliverSelfTestPaste(QString text, std::optional<QString> forced, bool) override
    {
        delivered = text;
        target = forced;
        for (const QString &line : deliveryLog)
            MurmelaLog::info(line);
        co_return;
    }

private:
    bool m_recording = false;
};

// Lets a data row write several log lines as one literal: "a|b" becomes "a" and "b". A log line
// can therefore not contain a bar itself.
QStringList lines(QStringView joined)
{
    return joined.toString().split(u'|');
}

// Rows that expect a failure use up their polls before giving up, so gaps and counts are small:
// ten judging polls 20 ms apart come to about 200 ms.
SelfTests::Timing quick()
{
    SelfTests::Timing timing;
    timing.pollMs = 10;
    timing.recordingPolls = 5;
    timing.recordingHoldMs = 20;
    timing.settleMs = 10;
    timing.judgePollMs = 20;
    timing.judgePolls = 10;
    return timing;
}

// A second of 44.1 kHz stereo 16-bit sound, as a WAV file.
void writeStereoWav(const QString &path)
{
    // Each frame takes four bytes, two channels of two bytes, so 44100 frames make 176400 bytes.
    QByteArray pcm(44100 * 4, '\0');
    for (int i = 0; i < 44100; ++i) {
        // The peak of 8000 is well within the 16-bit range, so the cast cannot overflow. A step of
        // 0.05 radians at 44100 samples a second is a tone of about 351 Hz.
        const auto value = qint16(8000 * std::sin(i * 0.05));
        // Both channels carry the same value, at bytes 4i and 4i + 2, so mixing them down to mono
        // does not cancel the tone.
        qToLittleEndian(value, pcm.data() + 4 * i);
        qToLittleEndian(value, pcm.data() + 4 * i + 2);
    }
    // wavHeader is told only the size of the data, so the format fields are overwritten to match
    // the samples: channels at 22, rate at 24, bytes per second at 28 (176400) and bytes per frame
    // at 32 (4).
    QByteArray header = AudioRecorder::wavHeader(quint32(pcm.size()));
    qToLittleEndian(quint16(2), header.data() + 22);
    qToLittleEndian(quint32(44100), header.data() + 24);
    qToLittleEndian(quint32(44100 * 4), header.data() + 28);
    qToLittleEndian(quint16(4), header.data() + 32);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header + pcm);
}

} // namespace

class TestSelfTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so samples and settings do
    // not carry over.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // The converted sample goes to the temporary folder: one of this home's own.
        m_tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_home->filePath(QString()).toUtf8());
    }

    void cleanup()
    {
        // Put back first, so that the variable does not point into a home that is about to end.
        qputenv("TMPDIR", m_tmp);
        m_home.reset();
    }

    void hudSmoke_data()
    {
        QTest::addColumn<bool>("recordingStarts");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("records, then aborted") << true << 0 << "SELF_TEST: hud smoke complete";
        QTest::newRow("never records") << false << 1 << "SELF_TEST: FAIL hud recording never started";
    }

    void hudSmoke()
    {
        QFETCH(bool, recordingStarts);
        QFETCH(int, status);
        QFETCH(QString, lastLine);
        FakeDictation dictation;
        dictation.startsRecording = recordingStarts;
        std::optional<int> finished;
        // The first argument stands for the program name and the second picks the run. There is no
        // engine, as the HUD run transcribes nothing.
        SelfTests tests({QStringLiteral("murmela"), QStringLiteral("--self-test-hud")}, &dictation, nullptr,
            [&finished](int code) { finished = code; });
        tests.setTiming(quick());
        QVERIFY(tests.start());
        // start() returning true only says that the run began; its outcome arrives later through
        // the callback.
        QTRY_VERIFY(finished.has_value());
        QCOMPARE(*finished, status);
        QVERIFY(dictation.suspended);
        // Hotkey capture is suspended in both rows, but a cancel is expected only where a
        // recording started.
        QCOMPARE(dictation.cancelled, recordingStarts);
        const QString log = loggedText();
        QVERIFY2(log.trimmed().endsWith(lastLine), qPrintable(log));
        QCOMPARE(log.contains(QLatin1String("SELF_TEST: hud recording aborted (no STT)")), recordingStarts);
        QCOMPARE(log.contains(QLatin1String("hud smoke complete")), recordingStarts);
    }

    void pasteIsJudgedFromTheLog_data()
    {
        QTest::addColumn<QStringList>("deliveryLog");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("verdict");
        // The verdict column holds only what follows the run's marker, because the marker's number
        // is not known beforehand.
        QTest::newRow("delivered") << lines(u"Paste delivery starting (10 chars → x)|Text delivered to x") << 0
                                   << " OK";
        QTest::newRow("left on the clipboard is a failure")
            << lines(u"Paste delivery starting (10 chars → x)|Insert failed — text on clipboard") << 1
            << " FAIL insert: the text was left on the clipboard";
        QTest::newRow("every strategy failed")
            << lines(u"Paste delivery starting (10 chars → x)|All paste strategies failed") << 1
            << " FAIL insert: the text was left on the clipboard";
        // No closing line follows, so the judge has to run out of polls. The test also logs an
        // older "Text delivered" line before the run; if that counted, this row would end in OK.
        QTest::newRow("started only, then nothing")
            << lines(u"Paste delivery starting (10 chars → x)") << 1 << " FAIL timeout";
    }

    void pasteIsJudgedFromTheLog()
    {
        QFETCH(QStringList, deliveryLog);
        QFETCH(int, status);
        QFETCH(QString, verdict);
        // Evidence from before the test's marker does not count.
        MurmelaLog::info(QStringLiteral("Text delivered to an earlier run"));
        const QString sample = m_home->filePath(QStringLiteral("speech.wav"));
        writeStereoWav(sample);
        auto backend = std::make_shared<FakeSpeechBackend>();
        // The padding checks the trimming: the delivered text has to be "go forward ten meters",
        // the 21 characters that the log line reports.
        backend->addDecode(FakeSpeechBackend::text(QStringLiteral("  go forward ten meters \n")));
        LocalEngine engine(backend);
        FakeDictation dictation;
        dictation.deliveryLog = deliveryLog;
        std::optional<int> finished;
        SelfTests tests({QStringLiteral("murmela"), QStringLiteral("--self-test-paste"),
                            QStringLiteral("--self-test-paste-bundle=MurmelaTestField"),
                            QStringLiteral("--self-test-speech=") + sample},
            &dictation, &engine, [&finished](int code) { finished = code; });
        tests.setTiming(quick());
        QStringList printed;
        tests.setTranscriptOutput([&printed](const QString &line) { printed.append(line); });
        QVERIFY(tests.start());
        // The sample is really converted here, so the limit is longer than the default five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
        QCOMPARE(*finished, status);
        QCOMPARE(dictation.delivered, QStringLiteral("go forward ten meters"));
        QCOMPARE(dictation.target, std::optional(QStringLiteral("MurmelaTestField")));
        const QString log = loggedText();
        static const QRegularExpression marker(QStringLiteral("SELF_TEST_PASTE_\\d+"));
        // The marker is taken from the log, as it opens each line checked below, printed
        // transcript included.
        const QString name = marker.match(log).captured(0);
        QVERIFY2(log.contains(name + QStringLiteral(" transcribed (21 chars)\n")), qPrintable(log));
        // The words go to standard output, never to the log.
        QVERIFY2(!log.contains(QStringLiteral("go forward")), qPrintable(log));
        // Comparing the whole list also proves that the transcript was printed exactly once.
        QCOMPARE(printed, QStringList {name + QStringLiteral(" transcript: go forward ten meters")});
        QVERIFY2(log.trimmed().endsWith(name + verdict), qPrintable(log));
    }

    void pasteWithoutASampleFails()
    {
        auto backend = std::make_shared<FakeSpeechBackend>();
        LocalEngine engine(backend);
        FakeDictation dictation;
        std::optional<int> finished;
        // Nothing writes this file, so the run has to stop before delivery, with status 1 and the
        // path in the log.
        const QString missing = m_home->filePath(QStringLiteral("none.wav"));
        SelfTests tests({QStringLiteral("murmela"), QStringLiteral("--self-test-paste"),
                            QStringLiteral("--self-test-speech=") + missing},
            &dictation, &engine, [&finished](int code) { finished = code; });
        tests.setTiming(quick());
        QVERIFY(tests.start());
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
        QCOMPARE(*finished, 1);
        QVERIFY(loggedText().contains(QStringLiteral(" FAIL missing ") + missing));
        QVERIFY(dictation.delivered.isEmpty());
    }

    void wavTranscription_data()
    {
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("words") << true << 0 << "SELF_TEST_WAV ok (10 chars)";
        // Only the start of the failure line is compared, leaving the wording of the reason open.
        QTest::newRow("the recogniser fails") << false << 1 << "SELF_TEST_WAV fail: ";
    }

    void wavTranscription()
    {
        QFETCH(bool, recognised);
        QFETCH(int, status);
        QFETCH(QString, line);
        const QString sample = m_home->filePath(QStringLiteral("speech.wav"));
        writeStereoWav(sample);
        auto backend = std::make_shared<FakeSpeechBackend>();
        backend->addDecode(recognised ? FakeSpeechBackend::text(QStringLiteral("go forward"))
                                      : FakeSpeechBackend::failure(QStringLiteral("no speech in it")));
        LocalEngine engine(backend);
        std::optional<int> finished;
        // No dictation service is passed: this run only transcribes, so it must not need one.
        SelfTests tests({QStringLiteral("murmela"), QStringLiteral("--self-test-transcribe-wav"),
                            QStringLiteral("--self-test-speech=") + sample},
            nullptr, &engine, [&finished](int code) { finished = code; });
        QStringList printed;
        tests.setTranscriptOutput([&printed](const QString &printedLine) { printed.append(printedLine); });
        QVERIFY(tests.start());
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
        QCOMPARE(*finished, status);
        QVERIFY2(loggedText().contains(line), qPrintable(loggedText()));
        QVERIFY2(!loggedText().contains(QStringLiteral("go forward")), qPrintable(loggedText()));
        // A failed recognition prints nothing at all, not even an empty transcript.
        QCOMPARE(printed,
            recognised ? QStringList {QStringLiteral("SELF_TEST_WAV transcript: go forward")} : QStringList {});
        // The converted sample lived in a private temporary file, gone once transcribed.
        QCOMPARE(QDir(m_home->filePath(QString())).entryList({QStringLiteral("*.wav")}, QDir::Files),
            QStringList {QStringLiteral("speech.wav")});
    }

    void sampleIsConvertedTo16kMono()
    {
        const QString source = m_home->filePath(QStringLiteral("speech.wav"));
        writeStereoWav(source);
        const QString converted = m_home->filePath(QStringLiteral("converted.wav"));
        QVERIFY(SelfTests::convertSample(source, converted));
        QFile file(converted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The size check below takes off the 44 header bytes. A second of 16000 mono samples of
        // two bytes is 32000 bytes, and the allowance of 400 bytes is 200 samples.
        const QByteArray bytes = file.readAll();
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 22), quint16(1));
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24), quint32(16000));
        // One second in, one second out (within the filter's few samples).
        QVERIFY(qAbs(qsizetype(bytes.size() - 44) - 32000) < 400);
        // A missing source gives false even though the target already exists from the conversion
        // above.
        QVERIFY(!SelfTests::convertSample(m_home->filePath(QStringLiteral("absent.wav")), converted));
    }

    // A header's rate or channel count sizes the converter's filter: out of range, it is refused.
    void headerOutOfRangeIsRefused_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("bytes");
        // Offset and width name the field to overwrite: the rate takes four bytes at 24, the
        // channel count two at 22. The rates lie on both sides of the accepted range, with 4000
        // too low and 100000007 too high.
        QTest::newRow("2 GHz") << 24 << quint32(2097152001) << 4;
        QTest::newRow("100 MHz") << 24 << quint32(100000007) << 4;
        QTest::newRow("4 kHz") << 24 << quint32(4000) << 4;
        QTest::newRow("33 channels") << 22 << quint32(33) << 2;
    }

    void headerOutOfRangeIsRefused()
    {
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(int, bytes);
        const QString source = m_home->filePath(QStringLiteral("speech.wav"));
        writeStereoWav(source);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray contents = file.readAll();
        // The width matters: four bytes written at offset 22 would run over the rate at 24.
        if (bytes == 4)
            qToLittleEndian(value, contents.data() + offset);
        else
            qToLittleEndian(quint16(value), contents.data() + offset);
        // Reading left the position at the end. Without the seek the changed copy would be
        // appended, and the intact header would still come first.
        QVERIFY(file.seek(0));
        file.write(contents);
        // Closing flushes the change, so the converter opens the altered file.
        file.close();
        QVERIFY(!SelfTests::convertSample(source, m_home->filePath(QStringLiteral("converted.wav"))));
    }

    void permissionLine_data()
    {
        using Status = MicrophonePermission::SystemStatus;
        QTest::addColumn<bool>("axFlag");
        QTest::addColumn<bool>("ax");
        QTest::addColumn<bool>("mic");
        // Kept as an int, so the enum needs no registration as a meta type; the test casts it
        // back.
        QTest::addColumn<int>("micStatus");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exit");
        QTest::newRow("all granted")
            << true << true << true << int(Status::granted)
            << "axFlag=true ax=true mic=true micStatus=authorized adhoc=false bundle=/b engine=moonshine" << 0;
        // The exit status follows ax and mic, not axFlag: this row has the flag off and still
        // exits with 0. The last row exits with 1 because ax is false, although mic is true.
        QTest::newRow("trusted by the functional check only")
            << false << true << true << int(Status::granted)
            << "axFlag=false ax=true mic=true micStatus=authorized adhoc=false bundle=/b engine=pocketsphinx" << 0;
        QTest::newRow("no microphone")
            << true << true << false << int(Status::undetermined)
            << "axFlag=true ax=true mic=false micStatus=notDetermined adhoc=false bundle=/b engine=none" << 1;
        QTest::newRow("denied, no accessibility")
            << false << false << true << int(Status::denied)
            << "axFlag=false ax=false mic=true micStatus=denied adhoc=false bundle=/b engine=none" << 1;
    }

    void permissionLine()
    {
        QFETCH(bool, axFlag);
        QFETCH(bool, ax);
        QFETCH(bool, mic);
        QFETCH(int, micStatus);
        QFETCH(QString, line);
        QFETCH(int, exit);
        // The values are matched by position, so their order has to follow the struct's members;
        // the last two are adhoc and bundle.
        PermissionReadings readings {
            axFlag, ax, mic, MicrophonePermission::SystemStatus(micStatus), false, QStringLiteral("/b")};
        // The engine is cut from the expected line, "moonshine" in the first row. This checks
        // where it is printed; how it is chosen is tested below.
        readings.engine = line.section(QStringLiteral("engine="), 1);
        QCOMPARE(PermissionCheck::line(readings), line);
        QCOMPARE(PermissionCheck::exitStatus(readings), exit);
    }

    // The engine the line names is the one that loads; none when none does.
    void permissionLineEngine()
    {
        FakeSpeechBackend loads;
        QCOMPARE(PermissionCheck::engineLabel(loads), QStringLiteral("fake"));
        FakeSpeechBackend fails;
        // The failure is queued before the label is asked for, because engineLabel tries a load
        // instead of just reading a name.
        fails.addLoad(FakeSpeechBackend::failure(QStringLiteral("no model")));
        QCOMPARE(PermissionCheck::engineLabel(fails), QStringLiteral("none"));
    }

private:
    std::unique_ptr<TempHome> m_home;
    // The TMPDIR value that init() found, held until cleanup() restores it.
    QByteArray m_tmp;
};

// No test here makes a widget, so a main without a GUI is enough.
MURMELA_TEST_GUILESS_MAIN(TestSelfTests)
#include "tst_selftests.moc"
