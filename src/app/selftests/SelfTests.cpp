/*
 * Runs up to three diagnostic tests chosen on the command line: a short recording, a paste of
 * transcribed speech, and a transcription alone. Each is a coroutine of its own and they may
 * overlap; they meet in one counter and one failure flag, and the last to end reports a single
 * status. The two speech tests prepare the same sample and use the same engine. The paste test
 * learns its outcome from the application's log. A test whose SelfTests object is destroyed during
 * a wait stops without reporting.
 */
#include "app/selftests/SelfTests.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QtEndian>

#include <QCoro/QCoroTimer>

#include "base/AtomicFile.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioConverter.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/WavReader.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/LocalEngineError.h"

namespace murmela {

namespace {

// Of these switches the first three start a test and the others only adjust one. Those ending in
// "=" are prefixes, and what follows is the value.
const QString kHud = QStringLiteral("--self-test-hud");
const QString kPaste = QStringLiteral("--self-test-paste");
const QString kWav = QStringLiteral("--self-test-transcribe-wav");
const QString kPasteTarget = QStringLiteral("--self-test-paste-bundle=");
const QString kReplaceSelection = QStringLiteral("--self-test-replace-selection");
const QString kSpeech = QStringLiteral("--self-test-speech=");
// The self-tests dictate in English: the on-device model installed here is US English.
const QString kLanguage = QStringLiteral("en");

// The first argument with the prefix decides: "--self-test-speech=/tmp/a.wav" gives "/tmp/a.wav",
// and an empty value ends the search with nothing, even if a later argument has one.
std::optional<QString> argumentValue(const QStringList &arguments, const QString &prefix)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix)) {
            const QString value = argument.mid(prefix.size());
            return value.isEmpty() ? std::nullopt : std::optional(value);
        }
    }
    return std::nullopt;
}

} // namespace

// Both pointers are kept as given and used again after waits, so they must outlive the tests.
// Either may be null; the tests that need it then fail.
SelfTests::SelfTests(QStringList arguments, SelfTestDictation *dictation, LocalEngine *engine,
    std::function<void(int status)> finished, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_dictation(dictation)
    , m_engine(engine)
    , m_finished(std::move(finished))
{
}

// Has to name the same switches as start(): one missing here would never get its test started. An
// adjusting switch alone does not count.
bool SelfTests::anyRequested(const QStringList &arguments)
{
    return arguments.contains(kHud) || arguments.contains(kPaste) || arguments.contains(kWav);
}

// The finished callback may run before this returns, because a test can fail before its first
// wait. With no test requested it is not called at all.
bool SelfTests::start()
{
    const bool hud = m_arguments.contains(kHud);
    const bool paste = m_arguments.contains(kPaste);
    const bool wav = m_arguments.contains(kWav);
    m_running = int(hud) + int(paste) + int(wav);
    // Counted first: a test that ends at once must not quit before the others have started.
    if (hud)
        detach(runHUD(), QStringLiteral("HUD self-test"));
    if (paste)
        detach(runPaste(), QStringLiteral("paste self-test"));
    if (wav)
        detach(runTranscribeWAV(), QStringLiteral("WAV self-test"));
    // Also false when each requested test has already ended, for instance for lack of an engine.
    return m_running > 0;
}

// A test that reaches its end calls this exactly once; a second call would bring the counter to
// zero while another test still runs. One failure is enough for status 1, whatever the others
// answer.
void SelfTests::done(bool passed)
{
    m_failed = m_failed || !passed;
    // With two tests the first call lowers the count from 2 to 1 and returns; the second reaches 0
    // and reports.
    if (--m_running > 0)
        return;
    MurmelaLog::flush();
    if (m_finished)
        m_finished(m_failed ? 1 : 0);
}

// Answers false when the object was destroyed during the wait. The check reads only the QPointer
// in the coroutine's frame, so it works without `this`; on false a caller must return without
// touching a member.
QCoro::Task<bool> SelfTests::sleep(int ms)
{
    QPointer<SelfTests> self(this);
    auto pendingSleepFor = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await std::move(pendingSleepFor);
    co_return !self.isNull();
}

// Starts a recording, holds it for a while and cancels it, so nothing is transcribed. A recording
// that has ended by itself during the hold passes too.
QCoro::Task<void> SelfTests::runHUD()
{
    MurmelaLog::info(QStringLiteral("SELF_TEST: starting HUD hands-free dictation smoke"));
    if (!m_dictation) {
        MurmelaLog::error(QStringLiteral("SELF_TEST: FAIL no dictation service"));
        done(false);
        co_return;
    }
    // The tests do not resume the capture, as the application exits once they have finished.
    m_dictation->suspendHotkeyCapture();
    m_dictation->startDictationFromHUD();
    // The recording may begin at once or a little later, so it is asked for right away and then
    // once per poll. Twenty polls of 100 ms, for example, would give up after about two seconds.
    bool started = m_dictation->isRecording();
    for (int poll = 0; !started && poll < m_timing.recordingPolls; ++poll) {
        auto pendingSleep = sleep(m_timing.pollMs);
        const bool alive = co_await std::move(pendingSleep);
        if (!alive)
            co_return;
        started = m_dictation->isRecording();
    }
    if (!started) {
        MurmelaLog::error(QStringLiteral("SELF_TEST: FAIL hud recording never started"));
        done(false);
        co_return;
    }
    auto pendingSleep2 = sleep(m_timing.recordingHoldMs);
    const bool held = co_await std::move(pendingSleep2);
    if (!held)
        co_return;
    if (m_dictation->isRecording()) {
        MurmelaLog::info(QStringLiteral("SELF_TEST: hud recording aborted (no STT)"));
        m_dictation->cancelRecording();
    }
    // Leaves time after the cancel, because the done() below may be the last one and make the
    // application quit.
    auto pendingSleep = sleep(m_timing.settleMs);
    const bool settled = co_await std::move(pendingSleep);
    if (!settled)
        co_return;
    MurmelaLog::info(QStringLiteral("SELF_TEST: hud smoke complete"));
    done(true);
}

// Loads the model, transcribes the sample, has the text delivered and then waits for the log to
// tell how that went. `self` is tested after each wait, in the catch blocks too, since an
// exception can also arrive when the object is already gone.
QCoro::Task<void> SelfTests::runPaste()
{
    // The time in seconds sets this run's lines apart from those of earlier runs in the same log,
    // which the search further down relies on.
    const QString marker = QStringLiteral("SELF_TEST_PASTE_") + QString::number(QDateTime::currentSecsSinceEpoch());
    MurmelaLog::info(marker + QStringLiteral(" start"));
    if (!m_dictation || !m_engine) {
        MurmelaLog::error(marker + QStringLiteral(" FAIL no dictation service"));
        done(false);
        co_return;
    }
    m_dictation->suspendHotkeyCapture();
    QPointer<SelfTests> self(this);
    LocalEngine *engine = m_engine;
    auto pendingRecoverIfStale = engine->recoverIfStale();
    co_await std::move(pendingRecoverIfStale);
    if (!self)
        co_return;
    try {
        // Loads the model unless loaded, joining a load in progress.
        const QString model = LocalEngine::kModelIdentifier;
        auto pendingPrepare = engine->prepare(model);
        co_await std::move(pendingPrepare);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        MurmelaLog::error(marker + QStringLiteral(" FAIL model: ") + describe(error));
        done(false);
        co_return;
    }
    if (!self)
        co_return;

    const QString source = sourceSamplePath(m_arguments);
    if (!QFileInfo::exists(source)) {
        MurmelaLog::error(marker + QStringLiteral(" FAIL missing ") + source);
        done(false);
        co_return;
    }
    // Held until the transcription has read it, then removed.
    const std::unique_ptr<QTemporaryFile> converted = convertedSample(source);
    const QString sample = converted ? converted->fileName() : source;
    QString text;
    try {
        const std::optional<QString> language = kLanguage;
        const QString path = sample;
        auto pendingTranscribeWithSegments = engine->transcribeWithSegments(path, language);
        const LocalTranscription transcription = co_await std::move(pendingTranscribeWithSegments);
        text = transcription.text.trimmed();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        MurmelaLog::error(marker + QStringLiteral(" FAIL transcribe: ") + describe(error));
        done(false);
        co_return;
    }
    if (!self)
        co_return;
    // Counts as a failure because there would be nothing to paste; the WAV test accepts an empty
    // text.
    if (text.isEmpty()) {
        MurmelaLog::error(marker + QStringLiteral(" FAIL empty transcript"));
        done(false);
        co_return;
    }
    MurmelaLog::info(marker + QStringLiteral(" transcribed (%1 chars)").arg(text.size()));
    printTranscript(marker, text);

    // An empty target counts as absent.
    const std::optional<QString> target = argumentValue(m_arguments, kPasteTarget);
    const bool replaceSelection = m_arguments.contains(kReplaceSelection);
    auto pendingDeliverSelfTestPaste = m_dictation->deliverSelfTestPaste(text, target, replaceSelection);
    co_await std::move(pendingDeliverSelfTestPaste);
    if (!self)
        co_return;

    // The delivery hands back no result, so the log is read again in each round until it holds a
    // verdict. A log that cannot be opened uses up a round and does not fail the test.
    for (int poll = 0; poll < m_timing.judgePolls; ++poll) {
        auto pendingSleep = sleep(m_timing.judgePollMs);
        const bool alive = co_await std::move(pendingSleep);
        if (!alive)
            co_return;
        // Lines still held in memory would be missing from the file read below.
        MurmelaLog::flush();
        QDir().mkpath(MurmelaLog::logDirectory());
        QFile file(MurmelaLog::logFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString log = QString::fromUtf8(file.readAll());
        // Only what follows the marker's last occurrence is judged: with the marker at 100 and at
        // 900, the text after 900. Outcomes logged by earlier runs therefore do not count, and
        // without the marker the text is empty and gives no verdict.
        const qsizetype at = log.lastIndexOf(marker);
        const QString after = at < 0 ? QString() : log.mid(at + marker.size());
        const std::optional<bool> verdict = judgePasteLog(after);
        if (!verdict)
            continue;
        if (*verdict)
            MurmelaLog::info(marker + QStringLiteral(" OK"));
        else
            // Text left on the clipboard is not text in the field.
            MurmelaLog::error(marker + QStringLiteral(" FAIL insert: the text was left on the clipboard"));
        done(*verdict);
        co_return;
    }
    MurmelaLog::error(marker + QStringLiteral(" FAIL timeout"));
    done(false);
}

// The callers log only the number of characters; the words themselves go to m_output if it is set,
// else to standard output in the locale's encoding.
void SelfTests::printTranscript(const QString &marker, const QString &text)
{
    const QString line = marker + QStringLiteral(" transcript: ") + text;
    if (m_output) {
        m_output(line);
        return;
    }
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Success is looked for first, so "Insert failed" with a later "[paste_ok]" in the same text gives
// true. A failure counts only together with the line that starts a delivery, so a stray "Insert
// failed" gives no verdict. The phrases must match what the delivery logs; rewording them there
// would let the test run into its time-out.
std::optional<bool> SelfTests::judgePasteLog(const QString &textAfterMarker)
{
    if (textAfterMarker.contains(QLatin1String("Text delivered to"))
        || textAfterMarker.contains(QLatin1String("[paste_ok]")))
        return true;
    if (textAfterMarker.contains(QLatin1String("Paste delivery starting"))
        && (textAfterMarker.contains(QLatin1String("Insert failed"))
            || textAfterMarker.contains(QLatin1String("All paste strategies failed"))
            || textAfterMarker.contains(QLatin1String(", not verified"))))
        return false;
    return std::nullopt;
}

// Needs the engine but no dictation service. It passes when nothing throws, even with 0
// characters. Whether the sample exists is not checked here, so a missing one is left to the
// engine.
QCoro::Task<void> SelfTests::runTranscribeWAV()
{
    MurmelaLog::info(QStringLiteral("SELF_TEST_WAV start"));
    if (!m_engine) {
        MurmelaLog::error(QStringLiteral("SELF_TEST_WAV fail: no on-device engine"));
        done(false);
        co_return;
    }
    QPointer<SelfTests> self(this);
    LocalEngine *engine = m_engine;
    const QString source = sourceSamplePath(m_arguments);
    const std::unique_ptr<QTemporaryFile> converted = convertedSample(source);
    const QString sample = converted ? converted->fileName() : source;
    try {
        const QString model = LocalEngine::kModelIdentifier;
        auto pendingPrepare = engine->prepare(model);
        co_await std::move(pendingPrepare);
        if (!self)
            co_return;
        const std::optional<QString> language = kLanguage;
        const QString path = sample;
        auto pendingTranscribeWithSegments = engine->transcribeWithSegments(path, language);
        const LocalTranscription transcription = co_await std::move(pendingTranscribeWithSegments);
        if (!self)
            co_return;
        MurmelaLog::info(QStringLiteral("SELF_TEST_WAV ok (%1 chars)").arg(transcription.text.size()));
        printTranscript(QStringLiteral("SELF_TEST_WAV"), transcription.text);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        MurmelaLog::error(QStringLiteral("SELF_TEST_WAV fail: ") + describe(error));
        done(false);
        co_return;
    }
    // Stands outside the try, so an exception from the finished callback is not taken for a failed
    // transcription and counted a second time.
    done(true);
}

QString SelfTests::sourceSamplePath(const QStringList &arguments)
{
    return argumentValue(arguments, kSpeech).value_or(QDir::temp().filePath(QStringLiteral("murmela-test-speech.wav")));
}

// Null tells the caller to use the source itself. Otherwise the returned object owns the file and
// deletes it when destroyed, so it has to be kept until the engine has read it.
std::unique_ptr<QTemporaryFile> SelfTests::convertedSample(const QString &source)
{
    if (!QFileInfo::exists(source))
        return nullptr;
    // Created anew, 0600, under a name nobody can guess or hold beforehand.
    auto converted
        = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("murmela-sample-XXXXXX.wav")));
    if (!converted->open())
        return nullptr;
    // The name and the removal on destruction survive the close. The handle is not needed, because
    // the conversion replaces the file by its path.
    converted->close();
    // A failed conversion is not reported: the source is transcribed as it is.
    if (!convertSample(source, converted->fileName()))
        return nullptr;
    return converted;
}

// Writes the source as 16-bit WAV in the converter's output format. The target is touched only in
// the last step, so any earlier false leaves it as it was.
bool SelfTests::convertSample(const QString &source, const QString &target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    WavContents contents;
    if (const auto wav = WavReader::read(bytes)) {
        contents = *wav;
    } else if (!bytes.startsWith("RIFF")) {
        // Headerless: 16 kHz mono 16-bit little-endian, as the sphinx test recordings are.
        contents = {{AudioConverter::kTargetRate, 1, AudioBufferFormat::SampleType::int16}, bytes};
    } else {
        // A file that begins with RIFF but cannot be parsed is refused; read as raw samples, its
        // header would turn into noise.
        return false;
    }
    const auto converter = AudioConverter::create(contents.format);
    if (!converter)
        return false;
    std::vector<qint16> samples;
    converter->convert(contents.data.constData(), contents.data.size(), samples);
    // Fetches what the converter still holds back once the input has ended; without it the end of
    // the speech could be cut off.
    converter->flush(samples);
    // Two bytes for each sample: 16000 samples make 32000 bytes, which is also the size given to
    // the header.
    QByteArray pcm(qsizetype(samples.size() * 2), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], pcm.data() + 2 * i);
    return AtomicFile::replace(target, AudioRecorder::wavHeader(quint32(pcm.size())) + pcm);
}

} // namespace murmela

#include "moc_SelfTests.cpp"
