// Latency of a dictation through the real murmela on the end-to-end rig (DictationRig): ten
// dictations of goforward.raw on the device, signed out, on each insertion path: through AT-SPI
// (the test field) and through the clipboard and the paste keys (the same field under an
// application class that pastes only). Measured from the moment the key-up has reached the X
// server: the text in the field (this program's clock), the recorder's stop and the decode's start
// (the log's timestamps), the decode itself ("decode_ms=") and every "<name>_ms=" of the
// "[dictation_timeline]" line that follows the delivery. Prints the medians per path; "beyond the
// engine" is the time from release to text outside the decode itself (aims: at most 50 ms through
// AT-SPI, 120 ms through a paste). Run: build/bench/bench_dictation [--show-log] (the log of each
// path's last dictation, to see where the time goes). On the AT-SPI path it also dictates about 10 s
// and 30 s of continuous read sentences (not with --short-only), and speech no model was trained
// on: espeak-ng's sentences of 2-4 s with pauses of 0.35-1 s for 10, 30 and 60 s, the key let go
// 0.1, 0.25, 0.5 and 1 s after the last word (--unseen-only: those alone; --repeat N: N dictations
// of each instead of ten), and about 30 s of run-on speech with no pause, let go 0.1 and 0.25 s after
// it, and speech drawn afresh from fortunes-min in a voice the seed draws, 10, 30 and 60 s let go
// 0.25 and 0.5 s after (--seed N draws it again), and five minutes of it let go 0.25 and 0.5 s
// after (three dictations each at most: --repeat lowers that too). For that speech it also prints
// the word error rate of the text as inserted (decoded in parts while recording) against the whole
// decode of the same recording by the same engine; and murmela's peak resident memory after each
// recording. --only REGEX measures only the recordings whose names it matches, after goforward.raw
// (the short one the peaks grow from), on the AT-SPI path alone: `--only "unseen 6|five"` shows
// what a minute and five minutes cost in memory over a short dictation. --show-text prints the words
// said, the text inserted and the whole decode of each dictation; --sentences N adds N drawn
// sentences alone (`--only "drawn sentence"` dictates only those). --paced 30,300 dictates drawn
// speech of each length through the part decoder alone, without the application, the file growing
// at the recorder's pace (--release 0.25,0.5 the release points, --repeat N dictations of each), with
// each release's time to the text and the CPU the process used while recording, per second of it
// (--tail-lead MIN,MAX the seconds of speech before it a long open part's tail is heard with,
// --tail-longest SECONDS the most such a tail hears, else it is heard alone).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "PeakMemory.h"
#include "base/Dates.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/LocalPartDecoder.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/OnnxRuntimeEnvironment.h"
#include "support/DictationRig.h"
#include "support/DrawnSpeech.h"
#include "support/FakeService.h"
#include "support/PacedRecording.h"
#include "support/SpokenSpeech.h"
#include "support/TestCoro.h"

using namespace murmela;
using namespace murmela::test;

namespace {

int g_dictations = 10;
// Dictations of a recording this long at most: a five-minute dictation ten times is most of an hour.
constexpr int kLongDictations = 3;
constexpr double kLongSeconds = 120;
constexpr int kTimelineMs = 10000;
constexpr int kAttempts = 3; // dictations that may fail before a path gives up
bool showLog = false;
// The median release to text of each recording measured, in order.
QList<std::pair<QString, double>> g_summary;
// The words said in each recording whose accuracy is measured, the texts inserted for it, and
// copies of what the application recorded of it (its voice library's files).
std::map<QString, QString> g_said;
std::map<QString, QStringList> g_inserted;
std::map<QString, QStringList> g_recorded;
QTemporaryDir *g_copies = nullptr;
int g_recordedSoFar = 0; // dictations whose speech the application recorded, warm-ups too
std::optional<std::uint32_t> g_drawnSeed; // of the drawn speech, when it was drawn

struct Figures
{
    std::map<QString, QList<double>> values;
    QString lastLog;
    QStringList inserted;
    void add(const QString &name, double ms) { values[name].append(ms); }
};

// The peak resident memory of murmela after each recording's dictations, in order.
QList<std::pair<QString, double>> g_peaks;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// The time of the first log line holding `text`, when the log's timestamps carry milliseconds.
std::optional<QDateTime> loggedAt(const QString &log, const QString &text)
{
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space < 0 || !line.contains(text))
            continue;
        if (!line.left(space).contains(QLatin1Char('.')))
            return std::nullopt;
        return Dates::fromIso8601(line.left(space));
    }
    return std::nullopt;
}

// The log since the press up to and with the timeline line that follows the delivery, waited for:
// the line is written a moment after "Text delivered"; empty when it did not come.
QString logThroughTimeline(DictationRig &rig)
{
    static const QRegularExpression timeline(
        QStringLiteral("\\] Text delivered to [^\n]*\n(?:[^\n]*\n)*?[^\n]*\\[dictation_timeline\\][^\n]*\n"));
    QString through;
    (void)QTest::qWaitFor(
        [&] {
            const QString log = rig.logSinceLastPress();
            const QRegularExpressionMatch match = timeline.match(log);
            if (match.hasMatch())
                through = log.left(match.capturedEnd());
            return match.hasMatch();
        },
        kTimelineMs);
    return through;
}

// One dictation: false with the reason printed when it did not come through.
bool dictateOnce(DictationRig &rig, const QByteArray &samples, Figures *figures)
{
    if (!rig.clearField()) {
        std::fprintf(stderr, "the field could not be emptied\n");
        return false;
    }
    if (const QString failure = rig.dictate(samples); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return false;
    }
    // dictate() returns once the X server has the key-up.
    const QDateTime released = QDateTime::currentDateTimeUtc();
    ++g_recordedSoFar;
    const auto seen = rig.waitForFieldChange(QString());
    const QString outcome = rig.waitForOutcome();
    if (!seen || !outcome.startsWith(QLatin1String("Text delivered to "))) {
        std::fprintf(
            stderr, "no text arrived (%s); log:\n%s\n", qPrintable(outcome), qPrintable(rig.logSinceLastPress()));
        return false;
    }
    const QString log = logThroughTimeline(rig);
    if (log.isEmpty()) {
        std::fprintf(stderr, "no timeline line after the delivery; log:\n%s\n", qPrintable(rig.logSinceLastPress()));
        return false;
    }
    if (!figures)
        return true;
    const double total = double(released.msecsTo(seen->second));
    figures->inserted.append(seen->first);
    figures->add(QStringLiteral("release to text in the field"), total);
    const auto stopped = loggedAt(log, QStringLiteral("] Recording stopped, transcribing ("));
    if (stopped)
        figures->add(QStringLiteral("release to recorder stopped (log)"), double(released.msecsTo(*stopped)));
    // The first decode that starts after the stop: parts decoded while recording started before it.
    const qsizetype stopLine = log.indexOf(QStringLiteral("] Recording stopped, transcribing ("));
    const auto decodeStarted
        = loggedAt(stopLine < 0 ? log : log.mid(stopLine), QStringLiteral("] LocalSTT transcribe start ("));
    if (stopped && decodeStarted)
        figures->add(
            QStringLiteral("recorder stopped to decode start (log)"), double(stopped->msecsTo(*decodeStarted)));
    // How long before the release the last decode began (negative: after it): a tail decoded in
    // the quiet after the last word is under way when the key goes up.
    if (const qsizetype last = log.lastIndexOf(QStringLiteral("] LocalSTT transcribe start (")); last >= 0) {
        const qsizetype lineStart = log.lastIndexOf(QLatin1Char('\n'), last) + 1;
        if (const auto began = loggedAt(log.mid(lineStart), QStringLiteral("] LocalSTT transcribe start (")))
            figures->add(
                QStringLiteral("last decode began before the release (log)"), double(began->msecsTo(released)));
    }
    // The decodes that ended after the release: with a recording decoded in parts while it was
    // recorded, only the last part's is left then.
    static const QRegularExpression decode(QStringLiteral("LocalSTT transcribe done \\([^,]*, decode_ms=(\\d+)\\)"));
    double afterRelease = 0;
    int whileRecording = 0;
    bool decoded = false;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = decode.match(line);
        if (!match.hasMatch())
            continue;
        decoded = true;
        const std::optional<QDateTime> at = loggedAt(line, QStringLiteral("LocalSTT transcribe done"));
        if (at && *at < released)
            ++whileRecording;
        else
            afterRelease += match.captured(1).toDouble();
    }
    if (decoded) {
        figures->add(QStringLiteral("decode_ms after the release (engine)"), afterRelease);
        figures->add(QStringLiteral("decodes ended while recording (count)"), whileRecording);
        figures->add(QStringLiteral("beyond the engine (release to field - decode)"), total - afterRelease);
    }
    // The speech since the last pause decoded in the quiet after a word, and how many of those
    // decodes speech went on after: what decoding ahead wastes, per minute of what was recorded.
    static const QRegularExpression tails(QStringLiteral(
        "LocalSTT tails decoded while recording: (\\d+), dropped as speech went on: (\\d+) \\((\\d+) ms"));
    if (const QRegularExpressionMatch match = tails.match(log); match.hasMatch()) {
        const double minutes = double(samples.size()) / (DictationRig::kRate * 2) / 60;
        figures->add(QStringLiteral("tails decoded while recording (count)"), match.captured(1).toDouble());
        figures->add(QStringLiteral("tails dropped as speech went on (count)"), match.captured(2).toDouble());
        figures->add(QStringLiteral("tails dropped per minute of recording (count)"),
            std::round(match.captured(2).toDouble() / minutes));
        figures->add(QStringLiteral("dropped tails' decoding per minute of recording"),
            std::round(match.captured(3).toDouble() / minutes));
    }
    static const QRegularExpression timeline(QStringLiteral("\\[dictation_timeline\\] ([^\n]*)"));
    static const QRegularExpression field(QStringLiteral("(\\w+)_ms=(\\d+(?:\\.\\d+)?)"));
    const QString fields = timeline.match(log).captured(1);
    for (auto it = field.globalMatch(fields); it.hasNext();) {
        const auto match = it.next();
        figures->add(match.captured(1) + QStringLiteral("_ms (timeline)"), match.captured(2).toDouble());
    }
    std::printf("  %4.0f ms  %lld chars\n", total, qlonglong(seen->first.size()));
    figures->lastLog = QStringLiteral("released at ") + released.toString(Qt::ISODateWithMs)
        + QStringLiteral(", text seen at ") + seen->second.toString(Qt::ISODateWithMs) + QLatin1Char('\n') + log;
    return true;
}

// One path: murmela launched with the field under `fieldClass`, a dictation that loads the model
// and is not counted, then the measured ones, of each recording in turn.
int measurePath(DictationRig &rig, FakeService &service, const QList<std::pair<QString, QByteArray>> &recordings,
    const QString &fieldClass, const char *title)
{
    rig.setFieldClass(fieldClass);
    if (const QString failure = rig.launch(service.baseUrl(QStringLiteral("/v1")).toString()); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    // A loaded machine may lose the very first one (the field not yet found): it is tried again.
    int warmUps = 1;
    while (!dictateOnce(rig, recordings.first().second, nullptr)) {
        if (++warmUps > kAttempts)
            return 1;
    }
    for (const auto &[name, samples] : recordings) {
        Figures figures;
        const double seconds = double(samples.size()) / (DictationRig::kRate * 2);
        const int dictations = seconds > kLongSeconds ? std::min(g_dictations, kLongDictations) : g_dictations;
        std::printf("\n%s: %d dictations of %s (%.1f s of speech), release to text:\n", title, dictations,
            qPrintable(name), seconds);
        int failed = 0;
        // The voice library keeps each recording a moment after its text is delivered.
        const auto allRecorded = [&rig] {
            QStringList recorded;
            (void)QTest::qWaitFor(
                [&] {
                    recorded = rig.voiceRecordings();
                    return recorded.size() >= g_recordedSoFar;
                },
                kTimelineMs);
            return recorded;
        };
        const qsizetype recordedBefore = g_said.count(name) ? allRecorded().size() : 0;
        for (int measured = 0; measured < dictations;) {
            if (dictateOnce(rig, samples, &figures))
                ++measured;
            else if (++failed >= kAttempts)
                return 1;
        }
        if (failed > 0)
            std::printf("  %d dictation(s) did not come through and were not counted\n", failed);
        std::printf("medians of %d (%s, %s):\n", dictations, title, qPrintable(name));
        g_summary.append({name, median(figures.values[QStringLiteral("release to text in the field")])});
        if (g_said.count(name)) {
            g_inserted[name] = figures.inserted;
            const QStringList recorded = allRecorded().mid(recordedBefore);
            for (const QString &path : recorded) {
                const QString copy = g_copies->filePath(
                    QString::number(g_recorded.size()) + QLatin1Char('-') + QFileInfo(path).fileName());
                if (QFile::copy(path, copy))
                    g_recorded[name].append(copy);
            }
        }
        for (const auto &[figure, values] : figures.values)
            std::printf("  %-48s %7.1f %s (%lld values)\n", qPrintable(figure), median(values),
                figure.endsWith(QLatin1String("(count)")) ? "  " : "ms", qlonglong(values.size()));
        if (!figures.values.count(QStringLiteral("release to recorder stopped (log)")))
            std::printf("  recorder stop: the log's timestamps have no milliseconds\n");
        if (showLog)
            std::printf("log of the last dictation:\n%s\n", qPrintable(figures.lastLog));
        g_peaks.append({name, double(bench::statusKilobytes("VmHWM:", QString::number(rig.processId()))) / 1024});
    }
    rig.quit();
    return 0;
}

// Continuous speech of about `seconds`: the project's read sentences one after another, with the
// pauses a reader makes between them, ending on the shortest (3.3 s), as a dictation ends on its
// last sentence.
QByteArray longSpeech(double seconds)
{
    const auto sentence = [](const char *name) {
        QFile file(QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-")
            + QLatin1String(name) + QStringLiteral(".wav"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().mid(44) : QByteArray();
    };
    const QByteArray pause(int(DictationRig::kRate * 2 * 0.7), '\0');
    const QByteArray last = sentence("0930");
    const QList<QByteArray> cycle {sentence("0870"), sentence("0890"), sentence("0920"), sentence("0880")};
    if (last.isEmpty() || std::any_of(cycle.begin(), cycle.end(), [](const QByteArray &s) { return s.isEmpty(); }))
        return {};
    const double bytesPerSecond = DictationRig::kRate * 2;
    QByteArray pcm;
    for (qsizetype i = 0; double(pcm.size() + pause.size() + last.size()) < seconds * bytesPerSecond; ++i)
        pcm += cycle.at(i % cycle.size()) + pause;
    return pcm + last;
}

// espeak-ng's dictations of 10, 30 and 60 s, each let go at every release point after its last
// word (a room's quiet up to there), and its run-on speech let go 0.1 and 0.25 s after it; empty
// when espeak-ng cannot speak.
QList<std::pair<QString, QByteArray>> unseenSpeech()
{
    QList<std::pair<QString, QByteArray>> recordings;
    const auto letGo = [&](const test::SpokenDictation &spoken, const QString &kind, QList<double> releases) {
        for (const double release : releases) {
            QByteArray pcm = spoken.pcm + test::quietPcm(release);
            test::addRoomHiss(pcm);
            const QString name = QStringLiteral("%1 %2 s, let go %3 s after the last word")
                                     .arg(kind)
                                     .arg(double(spoken.pcm.size()) / (DictationRig::kRate * 2), 0, 'f', 1)
                                     .arg(release);
            g_said[name] = spoken.text;
            recordings.append({name, pcm});
        }
    };
    for (const int seconds : {10, 30, 60}) {
        const test::SpokenDictation spoken = test::spokenDictation(QStringLiteral("en-us"), 165, seconds);
        if (spoken.pcm.isEmpty())
            return {};
        letGo(spoken, QStringLiteral("unseen"), {0.1, 0.25, 0.5, 1.0});
    }
    const test::SpokenDictation runOn = test::runOnDictation(QStringLiteral("en-us"), 175);
    if (runOn.pcm.isEmpty())
        return {};
    letGo(runOn, QStringLiteral("run-on"), {0.1, 0.25});
    // Speech drawn afresh (--seed N draws the same again): sentences and a voice nobody tuned on.
    test::DrawnSpeech drawn(test::DrawnSpeech::seedAsked(QCoreApplication::arguments()));
    g_drawnSeed = drawn.seed();
    for (const int seconds : {10, 30, 60}) {
        const test::SpokenDictation spoken = drawn.dictation(seconds);
        if (spoken.pcm.isEmpty()) {
            std::fprintf(stderr, "no drawn speech: install fortunes-min and espeak-ng\n");
            return {};
        }
        letGo(spoken, QStringLiteral("drawn (%1)").arg(drawn.lastVoice()), {0.25, 0.5});
    }
    // Several minutes with pauses, as a long dictation of notes is said.
    const test::SpokenDictation fiveMinutes = drawn.dictation(300);
    if (fiveMinutes.pcm.isEmpty())
        return {};
    letGo(fiveMinutes, QStringLiteral("drawn five minutes (%1)").arg(drawn.lastVoice()), {0.25, 0.5});
    // --sentences N: drawn sentences alone, each in a voice of its own, with the quiet a dictation
    // has before its first word, let go a quarter second after the last.
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--sentences")); at > 0 && at + 1 < arguments.size()) {
        int index = 0;
        for (const QString &sentence : drawn.sentences(arguments.at(at + 1).toInt())) {
            const auto [voice, rate] = drawn.voice();
            const QByteArray speech = test::cutToSound(test::spokenPcm(voice, rate, sentence));
            if (speech.isEmpty())
                continue;
            QByteArray pcm = test::quietPcm(0.3) + speech + test::quietPcm(0.25);
            test::addRoomHiss(pcm);
            const QString name = QStringLiteral("drawn sentence %1 (%2:%3)").arg(++index).arg(voice).arg(rate);
            g_said[name] = sentence;
            recordings.append({name, pcm});
        }
    }
    return recordings;
}

// Whether the on-device model loaded into `engine`; why not printed.
bool prepared(LocalEngine &engine)
{
    try {
        test::runTask(engine.prepare(LocalEngine::kModelIdentifier));
        return true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the on-device model did not load: %s\n", error.what());
        return false;
    }
}

// The word error rate of each recording as inserted (every dictation of it) against the whole
// decode of what the application recorded of it (the voice library's copy) by the application's
// engine, here, after the dictations.
int printAccuracy(const QList<std::pair<QString, QByteArray>> &recordings)
{
    LocalEngine engine(std::make_shared<MoonshineBackend>());
    if (!prepared(engine))
        return 1;
    std::printf("\nword error rate, as inserted (in parts) against the whole decode of the same recording%s:\n",
        g_drawnSeed ? qPrintable(QStringLiteral(" (drawn speech: seed %1, --seed %1 draws it again)").arg(*g_drawnSeed))
                    : "");
    qsizetype allWords = 0, allParts = 0, allWhole = 0;
    for (const auto &recording : recordings) {
        const QString &name = recording.first;
        const QStringList said = test::spokenWords(g_said[name]);
        const QStringList &inserted = g_inserted[name];
        const QStringList &recorded = g_recorded[name];
        if (inserted.size() != recorded.size()) {
            std::fprintf(stderr, "%s: %lld texts, %lld recordings kept\n", qPrintable(name), qlonglong(inserted.size()),
                qlonglong(recorded.size()));
            return 1;
        }
        qsizetype partsErrors = 0;
        qsizetype wholeErrors = 0;
        for (qsizetype i = 0; i < inserted.size(); ++i) {
            QString whole;
            try {
                whole = test::runTask(engine.transcribeWithSegments(recorded.at(i), std::nullopt)).text;
            } catch (const std::exception &) {
            }
            partsErrors += test::wordErrors(said, test::spokenWords(inserted.at(i)));
            wholeErrors += test::wordErrors(said, test::spokenWords(whole));
            if (QCoreApplication::arguments().contains(QStringLiteral("--show-text")))
                std::printf("  %s, dictation %lld:\n    said:     %s\n    inserted: %s\n    whole:    %s\n",
                    qPrintable(name), qlonglong(i + 1), qPrintable(g_said[name]), qPrintable(inserted.at(i)),
                    qPrintable(whole));
        }
        const qsizetype words = said.size() * inserted.size();
        allWords += words;
        allParts += partsErrors;
        allWhole += wholeErrors;
        std::printf("  %-52s in parts %5.1f %%  whole %5.1f %%  (%lld words)\n", qPrintable(name),
            100.0 * double(partsErrors) / double(std::max<qsizetype>(1, words)),
            100.0 * double(wholeErrors) / double(std::max<qsizetype>(1, words)), qlonglong(words));
    }
    std::printf("  %-52s in parts %5.1f %%  whole %5.1f %%  (%lld words)\n", "all",
        100.0 * double(allParts) / double(std::max<qsizetype>(1, allWords)),
        100.0 * double(allWhole) / double(std::max<qsizetype>(1, allWords)), qlonglong(allWords));
    return 0;
}

// Everything after the rig's start; the rig lets go of its Qt parts afterwards, while the
// application object still exists.
int measure(DictationRig &rig)
{
    const QByteArray samples = Speech::goForward().samples();
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no speech file: install pocketsphinx-testdata\n");
        return 1;
    }
    // Signed out, so the fake only answers the health check: nothing leaves the machine.
    FakeService service;
    if (!service.start()) {
        std::fprintf(stderr, "the fake service did not start: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
    const std::pair<QString, QByteArray> command {QStringLiteral("goforward.raw"), samples};
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype only = arguments.indexOf(QStringLiteral("--only")); only > 0 && only + 1 < arguments.size()) {
        const QRegularExpression wanted(arguments.at(only + 1));
        QList<std::pair<QString, QByteArray>> chosen;
        for (const auto &recording : unseenSpeech()) {
            if (wanted.match(recording.first).hasMatch())
                chosen.append(recording);
        }
        if (chosen.isEmpty()) {
            std::fprintf(stderr, "no recording's name matches %s\n", qPrintable(wanted.pattern()));
            return 1;
        }
        rig.setTailMs(0);
        if (const int status
            = measurePath(rig, service, QList {command} + chosen, QStringLiteral("MurmelaTestField"), "AT-SPI path"))
            return status;
        return printAccuracy(chosen);
    }
    if (arguments.contains(QStringLiteral("--unseen-only"))) {
        const QList<std::pair<QString, QByteArray>> unseen = unseenSpeech();
        if (unseen.isEmpty()) {
            std::fprintf(stderr, "espeak-ng did not speak: install espeak-ng\n");
            return 1;
        }
        // The release point is in the speech's own quiet: the key goes up at its last sample.
        rig.setTailMs(0);
        if (const int status = measurePath(rig, service, unseen, QStringLiteral("MurmelaTestField"), "AT-SPI path"))
            return status;
        return printAccuracy(unseen);
    }
    QList<std::pair<QString, QByteArray>> atSpi {command};
    QList<std::pair<QString, QByteArray>> unseen;
    if (!arguments.contains(QStringLiteral("--short-only"))) {
        const QByteArray tenSeconds = longSpeech(10.0);
        const QByteArray thirtySeconds = longSpeech(30.0);
        if (tenSeconds.isEmpty() || thirtySeconds.isEmpty()) {
            std::fprintf(stderr, "no read sentences: install pocketsphinx-testdata\n");
            return 1;
        }
        atSpi.append({QStringLiteral("10 s of read sentences"), tenSeconds});
        atSpi.append({QStringLiteral("30 s of read sentences"), thirtySeconds});
        unseen = unseenSpeech();
        if (unseen.isEmpty()) {
            std::fprintf(stderr, "espeak-ng did not speak: install espeak-ng\n");
            return 1;
        }
        atSpi += unseen;
    }
    if (const int status = measurePath(rig, service, atSpi, QStringLiteral("MurmelaTestField"), "AT-SPI path"))
        return status;
    if (const int status = measurePath(rig, service, {command}, QStringLiteral("Code"), "paste path"))
        return status;
    return unseen.isEmpty() ? 0 : printAccuracy(unseen);
}

// The decode of one 3 s sentence with each number of the decoder's intra-op threads, in turn,
// `rounds` times; with `encoder`, of 12 s of sentences with each number of the encoder's.
int timeDecodeThreads(const QList<int> &threads, int rounds, bool encoder)
{
    const QByteArray pcm = encoder ? test::spokenDictation(QStringLiteral("en-us"), 165, 12).pcm
                                   : quietPcm(0.3)
            + cutToSound(spokenPcm(
                QStringLiteral("en-us"), 165, QStringLiteral("They need the numbers for the meeting tomorrow.")))
            + quietPcm(0.3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sentence.wav"));
    QFile file(path);
    if (pcm.size() < 32000 || !file.open(QIODevice::WriteOnly)
        || file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) <= 0) {
        std::fprintf(stderr, "no sentence to decode (espeak-ng)\n");
        return 1;
    }
    file.close();
    std::vector<std::shared_ptr<SpeechRecognizer>> recognizers;
    try {
        for (const int count : threads) {
            MoonshineBackend::Options options;
            (encoder ? options.encoderThreads : options.threads) = count;
            recognizers.push_back(MoonshineBackend(options).loadNow(LocalEngine::kModelIdentifier));
            (void)recognizers.back()->transcribe(path, {}, {});
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the on-device model did not load: %s\n", error.what());
        return 1;
    }
    std::vector<QList<double>> times(recognizers.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < recognizers.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            (void)recognizers[i]->transcribe(path, {}, {});
            times[i].append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("one decode of %.1f s, %d rounds:\n", double(pcm.size()) / 32000, rounds);
    for (std::size_t i = 0; i < recognizers.size(); ++i) {
        QList<double> sorted = times[i];
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %d %sthread(s): median %5.0f ms, 90th percentile %5.0f ms, longest %5.0f ms\n", threads[int(i)],
            encoder ? "encoder " : "", median(sorted), sorted.at(qsizetype(double(sorted.size() - 1) * 0.9)),
            sorted.back());
    }
    return 0;
}

// Decodes as a dictation makes them of the speech since a part's start: that speech as it grows,
// from 4 to 12 s half a second at a time, with the reading ahead off and checking each count of
// tokens given (0: off) in one run, in turn; the time of all and of those from 8 s on.
int timeGrowingDecodes(const QList<int> &checked)
{
    const test::SpokenDictation spoken = test::spokenDictation(QStringLiteral("en-us"), 165, 14);
    QTemporaryDir dir;
    if (spoken.pcm.size() < 12 * DictationRig::kRate * 2 || !dir.isValid()) {
        std::fprintf(stderr, "no speech to decode (espeak-ng)\n");
        return 1;
    }
    std::vector<std::shared_ptr<SpeechRecognizer>> recognizers;
    try {
        for (const int count : checked) {
            MoonshineBackend::Options options;
            options.readAhead = count > 0;
            options.readAheadTokens = std::size_t(std::max(1, count));
            recognizers.push_back(MoonshineBackend(options).loadNow(LocalEngine::kModelIdentifier));
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the on-device model did not load: %s\n", error.what());
        return 1;
    }
    std::vector<double> all(recognizers.size(), 0.0), late(recognizers.size(), 0.0);
    int index = 0;
    for (double seconds = 4.0; seconds <= 12.0; seconds += 0.5, ++index) {
        const QByteArray pcm = spoken.pcm.left(qsizetype(seconds * DictationRig::kRate) * 2);
        const QString path = dir.filePath(QStringLiteral("%1.wav").arg(index));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) <= 0)
            return 1;
        file.close();
        for (std::size_t i = 0; i < recognizers.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            (void)recognizers[i]->transcribe(path, {}, {});
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            all[i] += ms;
            if (seconds >= 8.0)
                late[i] += ms;
        }
    }
    std::printf("17 decodes of the same speech growing from 4 to 12 s:\n");
    for (std::size_t i = 0; i < recognizers.size(); ++i)
        std::printf("  tokens checked in one run %2d: all %6.0f ms, the 9 from 8 s on %6.0f ms\n", checked[int(i)],
            all[i], late[i]);
    return 0;
}

// What one decode of each length costs in memory, warm, in this process: the peak over the
// resident memory before it, and what it leaves resident. Longest last, as a dictation grows.
int measureDecodeMemory(const QList<int> &lengths, const MoonshineBackend::Options &options)
{
    const test::SpokenDictation spoken
        = test::spokenDictation(QStringLiteral("en-us"), 165, *std::max_element(lengths.begin(), lengths.end()));
    QTemporaryDir dir;
    if (spoken.pcm.isEmpty() || !dir.isValid()) {
        std::fprintf(stderr, "no speech to decode (espeak-ng)\n");
        return 1;
    }
    const auto written = [&](int seconds) {
        const QByteArray pcm = spoken.pcm.left(qsizetype(seconds) * DictationRig::kRate * 2);
        const QString path = dir.filePath(QStringLiteral("%1.wav").arg(seconds));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) > 0
            ? path
            : QString();
    };
    std::shared_ptr<SpeechRecognizer> recognizer;
    try {
        recognizer = MoonshineBackend(options).loadNow(LocalEngine::kModelIdentifier);
        (void)recognizer->transcribe(written(2), {}, {});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the on-device model did not load: %s\n", error.what());
        return 1;
    }
    const long loaded = bench::residentKilobytes();
    std::printf("one decode of each length, warm (resident after the load and a 2 s decode: %.0f MB):\n",
        double(loaded) / 1024);
    for (const int seconds : lengths) {
        const QString path = written(seconds);
        const long before = bench::residentKilobytes();
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        (void)recognizer->transcribe(path, {}, {});
        const qint64 ms = timer.elapsed();
        std::printf("  %3d s: %5lld ms, peak %+6.1f MB over before, resident after %+6.1f MB over the load\n", seconds,
            qlonglong(ms), double(bench::peakKilobytes() - before) / 1024,
            double(bench::residentKilobytes() - loaded) / 1024);
    }
    return 0;
}

// The CPU this process has used so far, user and system.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Drawn dictations of each length dictated through the part decoder alone (no application), the
// file growing at the recorder's pace, let go at each of `releases` seconds after the last word:
// the text in parts against the whole decode of the same file, by an engine of its own that reads
// nothing ahead from the dictation's decodes (as a decode of the file alone would). `--repeat N`
// dictations of each length (default 3), `--seed N` draws them again; `--show-text` prints the
// words said and both texts of each.
int dictatePaced(const QList<int> &lengths, const QList<double> &releases, int dictations, bool showText,
    const LocalPartDecoder::Settings &settings)
{
    OnnxRuntime::prepareEnvironment();
    LocalEngine engine(std::make_shared<MoonshineBackend>());
    MoonshineBackend::Options alone;
    alone.readAhead = false;
    LocalEngine wholeEngine(std::make_shared<MoonshineBackend>(alone));
    if (!prepared(engine) || !prepared(wholeEngine))
        return 1;
    QTemporaryDir dir;
    test::DrawnSpeech drawn(test::DrawnSpeech::seedAsked(QCoreApplication::arguments()));
    std::printf("drawn speech, seed %u, through the part decoder at the file's pace:\n", drawn.seed());
    qsizetype allWords = 0, allParts = 0, allWhole = 0;
    for (const int seconds : lengths) {
        qsizetype words = 0, partsErrors = 0, wholeErrors = 0;
        std::map<double, QList<double>> releaseTimes;
        QList<double> cpuPerSecond;
        for (int d = 0; d < dictations; ++d) {
            const test::SpokenDictation spoken = drawn.dictation(seconds);
            if (spoken.pcm.isEmpty()) {
                std::fprintf(stderr, "no drawn speech: install fortunes-min and espeak-ng\n");
                return 1;
            }
            const QStringList said = test::spokenWords(spoken.text);
            for (const double release : releases) {
                QByteArray pcm = spoken.pcm + test::quietPcm(release);
                test::addRoomHiss(pcm);
                const QString path = dir.filePath(QStringLiteral("murmela-1-recording.wav"));
                QFile recording(path);
                if (!recording.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
                recording.write(AudioRecorder::wavHeader(0));
                recording.flush();
                auto decoder = std::make_shared<LocalPartDecoder>(engine, path, std::nullopt, settings);
                const double cpuBefore = cpuSeconds();
                if (!test::writeAtPace(recording, pcm, int(pcm.size() / 32) + 60000)) {
                    std::fprintf(stderr, "the recording could not be written at its pace\n");
                    return 1;
                }
                const double cpuRecording = cpuSeconds() - cpuBefore;
                QElapsedTimer releasing;
                releasing.start();
                const std::optional<LocalTranscription> heard = test::runTask(LocalPartDecoder::finish(decoder));
                const qint64 releaseMs = releasing.elapsed();
                releaseTimes[release].append(double(releaseMs));
                cpuPerSecond.append(cpuRecording / (double(pcm.size()) / 32000));
                const int cuts = decoder->cutCount();
                decoder.reset();
                recording.seek(0);
                recording.write(AudioRecorder::wavHeader(quint32(pcm.size())));
                recording.close();
                QString whole;
                try {
                    whole = test::runTask(wholeEngine.transcribeWithSegments(path, std::nullopt)).text;
                } catch (const std::exception &) {
                }
                // No text in parts: the application decodes the whole recording instead.
                const QString inParts = heard ? heard->text : whole;
                const qsizetype partsWrong = test::wordErrors(said, test::spokenWords(inParts));
                const qsizetype wholeWrong = test::wordErrors(said, test::spokenWords(whole));
                words += said.size();
                partsErrors += partsWrong;
                wholeErrors += wholeWrong;
                std::printf("  %s %.1f s, let go %.2f s after, %d cut(s)%s: in parts %lld, whole %lld of %lld words; "
                            "release %lld ms, CPU while recording %.2f s a second\n",
                    qPrintable(drawn.lastVoice()), double(spoken.pcm.size()) / 32000, release, cuts,
                    heard ? "" : " (none in parts: whole)", qlonglong(partsWrong), qlonglong(wholeWrong),
                    qlonglong(said.size()), qlonglong(releaseMs), cpuPerSecond.back());
                if (showText)
                    std::printf("    said:     %s\n    in parts: %s\n    whole:    %s\n", qPrintable(spoken.text),
                        qPrintable(inParts), qPrintable(whole));
                std::fflush(stdout);
            }
        }
        std::printf("%d s: in parts %5.1f %%, whole %5.1f %% (%lld words)\n", seconds,
            100.0 * double(partsErrors) / double(std::max<qsizetype>(1, words)),
            100.0 * double(wholeErrors) / double(std::max<qsizetype>(1, words)), qlonglong(words));
        for (const auto &[release, times] : releaseTimes)
            std::printf("%d s let go %.2f s after: release to text median %.0f ms, worst %.0f ms\n", seconds, release,
                median(times), *std::max_element(times.begin(), times.end()));
        if (!cpuPerSecond.isEmpty())
            std::printf(
                "%d s: CPU while recording median %.2f s a second of recording\n", seconds, median(cpuPerSecond));
        allWords += words;
        allParts += partsErrors;
        allWhole += wholeErrors;
    }
    std::printf("all: in parts %5.1f %%, whole %5.1f %% (%lld words)\n",
        100.0 * double(allParts) / double(std::max<qsizetype>(1, allWords)),
        100.0 * double(allWhole) / double(std::max<qsizetype>(1, allWords)), qlonglong(allWords));
    return 0;
}

// The comma-separated counts after `option` among the arguments (each at least `minimum`); none
// without it.
std::optional<QList<int>> numbersAfter(int argc, char **argv, std::string_view option, int minimum = 1)
{
    for (int at = 1; at + 1 < argc; ++at) {
        if (std::string_view(argv[at]) != option)
            continue;
        QList<int> numbers;
        for (const QString &number : QString::fromLatin1(argv[at + 1]).split(QLatin1Char(',')))
            numbers.append(std::max(minimum, number.toInt()));
        return numbers;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<QList<int>> lengths = numbersAfter(argc, argv, "--decode-memory")) {
        QCoreApplication app(argc, argv);
        // --attention-blocks N: the encoder's attention in N blocks of frames (1: as stored).
        MoonshineBackend::Options options;
        if (const std::optional<QList<int>> blocks = numbersAfter(argc, argv, "--attention-blocks"))
            options.attentionBlocks = blocks->first();
        std::printf("the encoder's attention in %d block(s)\n", options.attentionBlocks);
        return measureDecodeMemory(*lengths, options);
    }
    if (const std::optional<QList<int>> lengths = numbersAfter(argc, argv, "--paced")) {
        QCoreApplication app(argc, argv);
        const QStringList arguments = app.arguments();
        QList<double> releases {0.25, 0.5};
        if (const qsizetype at = arguments.indexOf(QStringLiteral("--release")); at > 0 && at + 1 < arguments.size()) {
            releases.clear();
            for (const QString &release : arguments.at(at + 1).split(QLatin1Char(',')))
                releases.append(std::max(0.0, release.toDouble()));
        }
        const qsizetype repeat = arguments.indexOf(QStringLiteral("--repeat"));
        const int dictations = repeat > 0 && repeat + 1 < argc ? std::max(1, arguments.at(repeat + 1).toInt()) : 3;
        // --tail-lead MIN,MAX: the seconds of speech before it a tail of a long open part is heard with.
        LocalPartDecoder::Settings settings;
        if (const qsizetype at = arguments.indexOf(QStringLiteral("--tail-lead"));
            at > 0 && at + 1 < arguments.size()) {
            const QStringList bounds = arguments.at(at + 1).split(QLatin1Char(','));
            if (bounds.size() == 2) {
                settings.tailContextMinimumSamples = std::size_t(std::max(0.0, bounds.at(0).toDouble()) * 16000);
                settings.tailContextMaximumSamples = std::size_t(std::max(0.0, bounds.at(1).toDouble()) * 16000);
            }
        }
        // --tail-longest SECONDS: the most a tail heard with that lead hears, else it is heard alone.
        if (const qsizetype at = arguments.indexOf(QStringLiteral("--tail-longest"));
            at > 0 && at + 1 < arguments.size())
            settings.leadTailSamples = std::size_t(std::max(0.0, arguments.at(at + 1).toDouble()) * 16000);
        // --no-stretches: the parts alone, without the whole decode's stretches decoded while recording.
        if (arguments.contains(QStringLiteral("--no-stretches")))
            settings.stretchSamples = 0;
        return dictatePaced(
            *lengths, releases, dictations, arguments.contains(QStringLiteral("--show-text")), settings);
    }
    if (const std::optional<QList<int>> checked = numbersAfter(argc, argv, "--growing-decodes", 0)) {
        QCoreApplication app(argc, argv);
        return timeGrowingDecodes(*checked);
    }
    for (const bool encoder : {false, true}) {
        const std::optional<QList<int>> threads
            = numbersAfter(argc, argv, encoder ? "--encoder-threads" : "--decode-threads");
        if (!threads)
            continue;
        QCoreApplication app(argc, argv);
        const qsizetype repeat = app.arguments().indexOf(QStringLiteral("--repeat"));
        const int rounds = repeat > 0 && repeat + 1 < argc ? std::max(1, app.arguments().at(repeat + 1).toInt()) : 20;
        return timeDecodeThreads(*threads, rounds, encoder);
    }
    DictationRig rig;
    if (!rig.errorString().isEmpty()) {
        std::fprintf(stderr, "the dictation rig did not start: %s\n", qPrintable(rig.errorString()));
        return 1;
    }
    QApplication app(argc, argv);
    showLog = QCoreApplication::arguments().contains(QStringLiteral("--show-log"));
    if (const QString failure = rig.prepare(); !failure.isEmpty()) {
        std::fprintf(stderr, "the dictation rig did not start: %s\n", qPrintable(failure));
        return 1;
    }
    const qsizetype repeat = QCoreApplication::arguments().indexOf(QStringLiteral("--repeat"));
    if (repeat > 0 && repeat + 1 < QCoreApplication::arguments().size())
        g_dictations = std::max(1, QCoreApplication::arguments().at(repeat + 1).toInt());
    QTemporaryDir copies;
    g_copies = &copies;
    const int status = measure(rig);
    std::printf("\nrelease to text in the field, medians of %d:\n", g_dictations);
    for (const auto &[name, ms] : std::as_const(g_summary))
        std::printf("  %-52s %6.0f ms\n", qPrintable(name), ms);
    // Peaks so far, so a long dictation's cost over a short one is the growth between them.
    std::printf("\nmurmela's peak resident memory after each recording's dictations (VmHWM, in order):\n");
    for (const auto &[name, mb] : std::as_const(g_peaks))
        std::printf("  %-52s %6.0f MB\n", qPrintable(name), mb);
    rig.shutDown();
    return status;
}
