// The on-device engine over Moonshine and over PocketSphinx, and the bare pocketsphinx_continuous
// command, on the five librivox recordings of Debian's pocketsphinx-testdata (and its short
// goforward.raw command), PocketSphinx with Debian's US English model.
//
// Moonshine runs first, so that the process's peak memory then is Moonshine's alone. For
// every file the command starts, loads the model and decodes. The PocketSphinx engine is measured
// doing the same work right after it, file by file (a fresh engine loads the model and
// transcribes: "cold"), and both engines as the application runs them, with the model loaded once
// and kept ("warm"), on one thread. All are scored by word error rate against the package's
// transcription file.
//
// A hold-to-talk key is often let go on the last word: both engines also decode every file cut
// at its last speech sample, and the same cut with 0.3 s of silence at each end (the padded
// set), over the librivox recordings and over the package's other voice (the five card names
// and goforward.raw). Moonshine is also scored as a dictation is decoded while the user speaks:
// each recording cut at its pauses and decoded a part at a time, for several pause lengths, on the
// five files and on the five read one after another (also with the key let go 0.3 s after the
// last word, where the last part closes in that pause), and on 150 dictations espeak-ng makes in
// twelve voices (`moonshineManyDictations`: whole against in parts, per length); and on speech
// drawn afresh at each run from fortunes-min's sentences in voices and rates the same seed draws
// (`moonshineDrawn`, its seed printed with its figures). Run by hand: build/bench/bench_engine
// [--seed N].

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/LocalPartDecoder.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/PauseSegmenter.h"
#include "dictation/engines/PocketSphinxBackend.h"
#include "dictation/engines/TranscriptSeam.h"
#include "support/AudioSignals.h"
#include "support/DrawnSpeech.h"
#include "support/SpokenSpeech.h"
#include "support/TestCoro.h"

namespace {

using murmela::LocalEngine;
using murmela::LocalPartDecoder;
using murmela::MoonshineBackend;
using murmela::PocketSphinxBackend;
using murmela::SpeechRecognizerBackend;
using murmela::test::levelsOf;
using murmela::test::runTask;

const QString kTestData = QStringLiteral("/usr/share/pocketsphinx/test/data/");
const QString kData = kTestData + QStringLiteral("librivox/");
constexpr int kRate = 16000;

struct Sample
{
    QString path;
    double seconds = 0;
    QStringList reference;
};

// Mean wall and processor seconds of one pass over all files, and the words heard in the last pass.
struct Figures
{
    double seconds = 0;
    double cpuSeconds = 0;
    QList<QStringList> heard;
};

std::vector<Sample> g_samples;
double g_audioSeconds = 0;

// The files of one set as recorded, cut at their last speech sample, and that cut padded.
struct CutSet
{
    const char *name;
    std::vector<Sample> recorded, cut, padded;
};
std::vector<CutSet> g_cutSets;
// Per engine and set: the words heard in each variant.
struct CutHeard
{
    QList<QStringList> recorded, cut, padded;
};
QList<QList<CutHeard>> g_cutHeard; // [engine][set]

Figures g_load, g_cold, g_warm, g_bare;
Figures g_moonshineLoad, g_moonshineWarm;
QString g_commandWav; // goforward.raw as a WAV file
QString g_commandHeard;
long g_moonshinePeakKilobytes = 0;

std::shared_ptr<SpeechRecognizerBackend> pocketSphinx()
{
    return std::make_shared<PocketSphinxBackend>();
}

// Each decode a token at a time, as a decode of sound heard for the first time: the figures of
// one decode do not depend on what the bench decoded before it.
std::shared_ptr<SpeechRecognizerBackend> moonshine()
{
    MoonshineBackend::Options options;
    options.readAhead = false;
    return std::make_shared<MoonshineBackend>(options);
}

// As the application decodes: a decode of sound an earlier one began with reads its words ahead.
std::shared_ptr<SpeechRecognizerBackend> moonshineReadingAhead()
{
    return std::make_shared<MoonshineBackend>();
}

// goforward.raw (16 kHz mono 16-bit) with a WAV header, in `folder`.
QString commandAsWav(const QString &folder)
{
    QFile raw(QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"));
    if (!raw.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pcm = raw.readAll();
    const QByteArray wav = murmela::AudioRecorder::wavHeader(quint32(pcm.size())) + pcm;
    const QString path = folder + QStringLiteral("/goforward.wav");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() ? path : QString();
}

// Case and punctuation ignored: "Ill-disposed." is the words "ill" and "disposed".
QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z0-9']+")), Qt::SkipEmptyParts);
}

// "<s> words </s> (file-id)" lines, in the order of the file list.
std::vector<Sample> readSamples(const QString &folder, const QString &fileIds, const QString &transcriptionFile)
{
    std::vector<Sample> samples;
    QFile ids(folder + fileIds);
    QFile transcription(folder + transcriptionFile);
    if (!ids.open(QIODevice::ReadOnly) || !transcription.open(QIODevice::ReadOnly))
        return samples;
    const QStringList names = QString::fromUtf8(ids.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList lines = QString::fromUtf8(transcription.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < names.size() && i < lines.size(); ++i) {
        Sample sample;
        sample.path = folder + names[i].trimmed() + QStringLiteral(".wav");
        const qint64 bytes = QFileInfo(sample.path).size() - 44;
        sample.seconds = double(bytes) / (16000.0 * 2.0);
        QString text = lines[i];
        text.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)\\s*$")));
        text.remove(QStringLiteral("<s>"));
        text.remove(QStringLiteral("</s>"));
        sample.reference = words(text);
        samples.push_back(sample);
    }
    return samples;
}

bool loadSamples()
{
    g_samples = readSamples(kData, QStringLiteral("fileids"), QStringLiteral("transcription"));
    for (const Sample &sample : g_samples)
        g_audioSeconds += sample.seconds;
    return !g_samples.empty();
}

// The PCM of a 16 kHz mono 16-bit WAV file with the usual 44-byte header.
std::vector<qint16> readPcm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll().mid(44);
    std::vector<qint16> pcm(size_t(bytes.size() / 2));
    std::memcpy(pcm.data(), bytes.constData(), pcm.size() * 2);
    return pcm;
}

QString writeWav(const QString &path, const std::vector<qint16> &pcm)
{
    const QByteArray data(reinterpret_cast<const char *>(pcm.data()), qsizetype(pcm.size() * 2));
    const QByteArray wav = murmela::AudioRecorder::wavHeader(quint32(data.size())) + data;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() ? path : QString();
}

// One past the last sample of the last 10 ms window within 30 dB of the loudest one: where the
// speech ends, the fading end of its last word included (a key let go on that word), and the
// room after it left out.
constexpr double kCutBelowLoudest = 1000.0;
size_t lastSpeechSample(const std::vector<qint16> &pcm)
{
    constexpr size_t kWindow = kRate / 100;
    std::vector<double> levels;
    for (size_t at = 0; at < pcm.size(); at += kWindow) {
        double energy = 0;
        const size_t end = std::min(pcm.size(), at + kWindow);
        for (size_t i = at; i < end; ++i)
            energy += double(pcm[i]) * double(pcm[i]);
        levels.push_back(energy / double(end - at));
    }
    const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    for (size_t w = levels.size(); w-- > 0;)
        if (levels[w] * kCutBelowLoudest >= loudest)
            return std::min(pcm.size(), (w + 1) * kWindow);
    return pcm.size();
}

// Each file of `samples` cut at its last speech sample, and the cut with 0.3 s of silence at
// each end, written to `folder`.
CutSet cutSet(const char *name, const std::vector<Sample> &samples, const QString &folder)
{
    CutSet set {name, samples, {}, {}};
    const std::vector<qint16> silence(size_t(kRate * 3 / 10), 0);
    for (const Sample &sample : samples) {
        std::vector<qint16> pcm = readPcm(sample.path);
        pcm.resize(lastSpeechSample(pcm));
        const QString base = folder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('-')
            + QFileInfo(sample.path).completeBaseName();
        Sample cut = sample;
        cut.path = writeWav(base + QStringLiteral("-cut.wav"), pcm);
        cut.seconds = double(pcm.size()) / kRate;
        std::vector<qint16> padded = silence;
        padded.insert(padded.end(), pcm.begin(), pcm.end());
        padded.insert(padded.end(), silence.begin(), silence.end());
        Sample pad = sample;
        pad.path = writeWav(base + QStringLiteral("-padded.wav"), padded);
        pad.seconds = double(padded.size()) / kRate;
        set.cut.push_back(cut);
        set.padded.push_back(pad);
    }
    return set;
}

// The package's other voice: the card names and the short command, goforward.raw.
std::vector<Sample> otherVoice(const QString &commandWav)
{
    std::vector<Sample> samples = readSamples(
        kTestData + QStringLiteral("cards/"), QStringLiteral("cards.fileids"), QStringLiteral("cards.transcription"));
    if (!commandWav.isEmpty())
        samples.push_back({commandWav, 0, words(QStringLiteral("go forward ten meters"))});
    return samples;
}

qsizetype editDistance(const QStringList &a, const QStringList &b)
{
    std::vector<qsizetype> row(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

QStringList heardIn(const QList<QStringList> &heard, size_t file)
{
    return file < size_t(heard.size()) ? heard[qsizetype(file)] : QStringList();
}

double wordErrorRate(const std::vector<Sample> &samples, const QList<QStringList> &heard)
{
    qsizetype errors = 0;
    qsizetype total = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        errors += editDistance(samples[i].reference, heardIn(heard, i));
        total += samples[i].reference.size();
    }
    return total ? 100.0 * double(errors) / double(total) : 0;
}

double wordErrorRate(const QList<QStringList> &heard)
{
    return wordErrorRate(g_samples, heard);
}

// Each file's word error rate and what was heard in it, so that a change that helps one file and
// hurts another shows.
void printPerFile(const char *engine, const QList<QStringList> &heard, const std::vector<Sample> &samples = g_samples)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample &sample = samples[i];
        const QStringList words = heardIn(heard, i);
        std::printf("  %s %s  WER %5.1f %%  \"%s\"\n", engine,
            QFileInfo(sample.path)
                .completeBaseName()
                .remove(QRegularExpression(QStringLiteral("-(cut|padded)$")))
                .right(4)
                .toUtf8()
                .constData(),
            100.0 * double(editDistance(sample.reference, words))
                / double(std::max<qsizetype>(1, sample.reference.size())),
            words.join(QLatin1Char(' ')).toUtf8().constData());
    }
}

QStringList transcribe(LocalEngine &engine, const Sample &sample)
{
    try {
        return words(runTask(engine.transcribeWithSegments(sample.path, std::nullopt)).text);
    } catch (const std::exception &) {
        return {};
    }
}

void setRealTimeFactor(benchmark::State &state, double audioSeconds)
{
    // Seconds of work per second of audio.
    state.counters["RTF"] = benchmark::Counter(
        audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void measureLoad(benchmark::State &state, std::shared_ptr<SpeechRecognizerBackend> (*backend)(), Figures &figures)
{
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        LocalEngine engine(backend());
        runTask(engine.prepare(LocalEngine::kModelIdentifier));
    }
    figures.seconds = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
}

void measureWarm(benchmark::State &state, std::shared_ptr<SpeechRecognizerBackend> (*backend)(), Figures &figures)
{
    LocalEngine engine(backend());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        figures.heard.clear();
        for (const Sample &sample : g_samples)
            figures.heard.append(transcribe(engine, sample));
    }
    figures.seconds = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
    setRealTimeFactor(state, g_audioSeconds);
}

void moonshineLoad(benchmark::State &state)
{
    measureLoad(state, moonshine, g_moonshineLoad);
}

void moonshineWarm(benchmark::State &state)
{
    measureWarm(state, moonshine, g_moonshineWarm);
    LocalEngine engine(moonshine());
    try {
        g_commandHeard = runTask(engine.transcribeWithSegments(g_commandWav, std::nullopt)).text;
    } catch (const std::exception &) {
        g_commandHeard.clear();
    }
}

// Warm, as the application runs: every set as recorded, cut at the last speech sample, and padded.
void measureCut(benchmark::State &state, std::shared_ptr<SpeechRecognizerBackend> (*backend)(), QList<CutHeard> &heard)
{
    LocalEngine engine(backend());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    double seconds = 0;
    for (auto _ : state) {
        heard.clear();
        for (const CutSet &set : g_cutSets) {
            CutHeard files;
            for (size_t i = 0; i < set.recorded.size(); ++i) {
                files.recorded.append(transcribe(engine, set.recorded[i]));
                files.cut.append(transcribe(engine, set.cut[i]));
                files.padded.append(transcribe(engine, set.padded[i]));
                seconds += set.cut[i].seconds;
            }
            heard.append(files);
        }
    }
    state.counters["cut_seconds"] = seconds / double(state.iterations());
}

void moonshineCut(benchmark::State &state)
{
    g_cutHeard.resize(2);
    measureCut(state, moonshine, g_cutHeard[0]);
}

void engineCut(benchmark::State &state)
{
    g_cutHeard.resize(2);
    measureCut(state, pocketSphinx, g_cutHeard[1]);
}

void printCut(const char *engine, const QList<CutHeard> &heard)
{
    for (qsizetype s = 0; s < heard.size() && size_t(s) < g_cutSets.size(); ++s) {
        const CutSet &set = g_cutSets[size_t(s)];
        const CutHeard &files = heard[s];
        const double padded = wordErrorRate(set.padded, files.padded);
        const double cut = wordErrorRate(set.cut, files.cut);
        std::printf("%s, %s: WER as recorded %5.1f %%, padded %5.1f %%, cut at the last speech sample %5.1f %%  "
                    "(aim: cut within 1 point of padded: %s)\n",
            engine, set.name, wordErrorRate(set.recorded, files.recorded), padded, cut,
            cut <= padded + 1.0 ? "met" : "missed");
        printPerFile("  cut", files.cut, set.cut);
        printPerFile("  padded", files.padded, set.padded);
    }
}

void engineLoad(benchmark::State &state)
{
    measureLoad(state, pocketSphinx, g_load);
}

void engineWarm(benchmark::State &state)
{
    measureWarm(state, pocketSphinx, g_warm);
}

long peakKilobytes(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Between the two engines: the peak so far is Moonshine's.
void moonshinePeak(benchmark::State &state)
{
    for (auto _ : state)
        g_moonshinePeakKilobytes = peakKilobytes(RUSAGE_SELF);
}

// The command's arguments for `path`, with the model the engine loads.
QStringList bareArguments(const QString &path)
{
    const QString model = PocketSphinxBackend::defaultSystemModelFolder();
    return {QStringLiteral("-hmm"), model + QStringLiteral("/en-us"), QStringLiteral("-lm"),
        model + QStringLiteral("/en-us.lm.bin"), QStringLiteral("-dict"), model + QStringLiteral("/cmudict-en-us.dict"),
        QStringLiteral("-logfn"), QStringLiteral("/dev/null"), QStringLiteral("-infile"), path};
}

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// File by file, the bare command and then a fresh engine doing the same work, so that both see
// the same load on the machine. Wall and processor time are summed for each side.
void coldAgainstBare(benchmark::State &state)
{
    for (auto _ : state) {
        g_bare.heard.clear();
        g_cold.heard.clear();
        for (const Sample &sample : g_samples) {
            QElapsedTimer timer;
            double cpu = cpuSeconds(RUSAGE_CHILDREN);
            timer.start();
            QProcess process;
            process.start(QStringLiteral("pocketsphinx_continuous"), bareArguments(sample.path));
            process.waitForFinished(-1);
            g_bare.seconds += double(timer.nsecsElapsed()) / 1e9;
            g_bare.cpuSeconds += cpuSeconds(RUSAGE_CHILDREN) - cpu;
            g_bare.heard.append(words(QString::fromUtf8(process.readAllStandardOutput())));

            cpu = cpuSeconds(RUSAGE_SELF);
            timer.restart();
            LocalEngine engine(std::make_shared<PocketSphinxBackend>());
            g_cold.heard.append(transcribe(engine, sample));
            g_cold.seconds += double(timer.nsecsElapsed()) / 1e9;
            g_cold.cpuSeconds += cpuSeconds(RUSAGE_SELF) - cpu;
        }
    }
    for (Figures *figures : {&g_bare, &g_cold}) {
        figures->seconds /= double(state.iterations());
        figures->cpuSeconds /= double(state.iterations());
    }
    setRealTimeFactor(state, 2 * g_audioSeconds);
}

// A recording decoded as while it is recorded: cut where the segmenter cuts, each part alone.
struct InParts
{
    double pauseSeconds = 0;
    QList<QStringList> heard; // per file
    int parts = 0; // over the five files
    QStringList longHeard; // the five files read one after another
    int longParts = 0;
    double longSeconds = 0; // decode time of the long recording
    QStringList letGoHeard; // the same, the key let go 0.3 s after the last word
};
std::vector<InParts> g_inParts;
QStringList g_longReference;
QStringList g_longWholeHeard;
double g_longWholeSeconds = 0;
QString g_partsFolder;

QStringList transcribePcm(LocalEngine &engine, const std::vector<qint16> &pcm)
{
    static int count = 0;
    const QString path = writeWav(g_partsFolder + QStringLiteral("/part-%1.wav").arg(++count), pcm);
    QStringList heard;
    try {
        heard = words(runTask(engine.transcribeWithSegments(path, std::nullopt)).text);
    } catch (const std::exception &) {
    }
    QFile::remove(path);
    return heard;
}

// The words of `pcm` decoded a part at a time, and how many parts it made.
std::pair<QStringList, int> transcribeInParts(LocalEngine &engine, const std::vector<qint16> &pcm, double pauseSeconds)
{
    std::vector<float> samples(pcm.size());
    std::transform(pcm.begin(), pcm.end(), samples.begin(), [](qint16 s) { return float(s) / 32768.0f; });
    murmela::PauseSegmenter::Settings settings;
    settings.pauseSamples = size_t(pauseSeconds * 16000);
    murmela::PauseSegmenter segmenter(settings);
    std::vector<size_t> cuts = segmenter.feed(samples.data(), samples.size());
    // As at the release: a recording never cut is decoded whole; else the last part closes in
    // the pause the recording ends in, and the quiet after the last cut is not decoded.
    if (cuts.empty())
        cuts.push_back(samples.size());
    else if (const std::optional<size_t> closing = segmenter.cutIfEndedNow())
        cuts.push_back(*closing);
    else if (segmenter.soundSinceCut())
        cuts.push_back(samples.size());
    QStringList heard;
    size_t begin = 0;
    for (const size_t end : cuts) {
        heard += transcribePcm(
            engine, std::vector<qint16>(pcm.begin() + std::ptrdiff_t(begin), pcm.begin() + std::ptrdiff_t(end)));
        begin = end;
    }
    return {heard, int(cuts.size())};
}

void moonshineInParts(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    std::vector<qint16> longPcm;
    g_longReference.clear();
    for (const Sample &sample : g_samples) {
        if (!longPcm.empty())
            longPcm.insert(longPcm.end(), size_t(16000 * 0.7), 0);
        const std::vector<qint16> pcm = readPcm(sample.path);
        longPcm.insert(longPcm.end(), pcm.begin(), pcm.end());
        g_longReference += sample.reference;
    }
    std::vector<qint16> letGoPcm = longPcm;
    letGoPcm.insert(letGoPcm.end(), size_t(16000 * 0.3), 0);
    for (auto _ : state) {
        g_inParts.clear();
        QElapsedTimer timer;
        timer.start();
        g_longWholeHeard = transcribePcm(engine, longPcm);
        g_longWholeSeconds = double(timer.nsecsElapsed()) / 1e9;
        for (const double pause : {0.3, 0.4, 0.5, 0.6, 0.8}) {
            InParts figures;
            figures.pauseSeconds = pause;
            for (const Sample &sample : g_samples) {
                const auto [heard, parts] = transcribeInParts(engine, readPcm(sample.path), pause);
                figures.heard.append(heard);
                figures.parts += parts;
            }
            timer.restart();
            std::tie(figures.longHeard, figures.longParts) = transcribeInParts(engine, longPcm, pause);
            figures.longSeconds = double(timer.nsecsElapsed()) / 1e9;
            figures.letGoHeard = transcribeInParts(engine, letGoPcm, pause).first;
            g_inParts.push_back(figures);
        }
    }
}

void printInParts()
{
    const double longErrors = double(editDistance(g_longReference, g_longWholeHeard));
    std::printf("\nMoonshine in parts, as while recording (the segmenter's cuts; default pause 0.5 s):\n");
    std::printf("  five read one after another, whole:  WER %5.1f %%  decode %5.0f ms\n",
        100.0 * longErrors / double(std::max<qsizetype>(1, g_longReference.size())), g_longWholeSeconds * 1000);
    for (const InParts &figures : g_inParts) {
        std::printf("  pause %.1f s: five files WER %5.1f %% in %2d parts; read one after another WER %5.1f %% in "
                    "%2d parts (all parts' decode %5.0f ms); let go 0.3 s after WER %5.1f %%\n",
            figures.pauseSeconds, wordErrorRate(figures.heard), figures.parts,
            100.0 * double(editDistance(g_longReference, figures.longHeard))
                / double(std::max<qsizetype>(1, g_longReference.size())),
            figures.longParts, figures.longSeconds * 1000,
            100.0 * double(editDistance(g_longReference, figures.letGoHeard))
                / double(std::max<qsizetype>(1, g_longReference.size())));
    }
}

// Unseen speech: espeak-ng's voices, made at the start of the run.
struct Unseen
{
    QString voice;
    QByteArray pcm;
    QStringList reference;
};

const QStringList &kUnseenSentences = murmela::test::everydaySentences();
const std::pair<const char *, int> kUnseenVoices[] = {{"en-us", 165}, {"en-gb", 155}, {"en-us+f3", 175}};
const double kReleasePoints[] = {0.1, 0.25, 0.5, 1.0};

struct UnseenFigures
{
    qsizetype words = 0;
    qsizetype padded = 0, cut = 0; // errors of the sentences alone
    int sentences = 0, paddedLost = 0, cutLost = 0; // lost: fewer than half its words heard in order
};
struct DictationFigures
{
    int seconds = 0;
    qsizetype words = 0, wholeErrors = 0, partsErrors = 0;
    qsizetype earlyErrors = 0; // in parts, let go 0.1 s after the last word
    int parts = 0;
    double releaseMs[4] = {0, 0, 0, 0}; // the worst of the voices, per release point
};
UnseenFigures g_unseen;
std::vector<DictationFigures> g_dictations;
double g_runOnMs = 0;
double g_runOnSeconds = 0;

QString transcribeText(LocalEngine &engine, const QByteArray &pcm, double *milliseconds = nullptr)
{
    static int count = 0;
    const QString path = g_partsFolder + QStringLiteral("/unseen-%1.wav").arg(++count);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(murmela::AudioRecorder::wavHeader(quint32(pcm.size())) + pcm);
    file.close();
    QString text;
    QElapsedTimer timer;
    timer.start();
    try {
        text = runTask(engine.transcribeWithSegments(path, std::nullopt)).text;
    } catch (const std::exception &) {
    }
    if (milliseconds)
        *milliseconds = double(timer.nsecsElapsed()) / 1e6;
    QFile::remove(path);
    return text;
}

// A dictation of at least `seconds` in `voice` (see spokenDictation). Ends on its last word.
Unseen unseenDictation(const char *voice, int rate, int seconds)
{
    const murmela::test::SpokenDictation spoken
        = murmela::test::spokenDictation(QString::fromLatin1(voice), rate, seconds);
    return {QString::fromLatin1(voice), spoken.pcm, words(spoken.text)};
}

// The application's cuts; BENCH_MINPART=seconds measures another shortest part.
murmela::PauseSegmenter::Settings segmenterSettings()
{
    murmela::PauseSegmenter::Settings settings;
    if (qEnvironmentVariableIsSet("BENCH_MINPART"))
        settings.minimumPartSamples = size_t(qEnvironmentVariableIntValue("BENCH_MINPART")) * 16000;
    return settings;
}

// The longest open part the part decoder decodes whole; BENCH_WHOLEPART=seconds measures another.
size_t wholeOpenPartSamples()
{
    if (qEnvironmentVariableIsSet("BENCH_WHOLEPART"))
        return size_t(qEnvironmentVariableIntValue("BENCH_WHOLEPART")) * 16000;
    return murmela::LocalPartDecoder::Settings().wholeOpenPartSamples;
}

// Where the part decoder closes a recording let go at the end of its samples: the ends of its
// parts in order. The last part closes in the pause the recording ends in, or is decoded whole
// from its start when the recording ends in the quiet after a word (where its tail was decoded)
// and the part is no longer than the decoder decodes whole there; a recording that ends in speech
// is split where its last part was last decoded ahead to (a pause that reached a quarter second
// since the last cut), if it was; one never cut nor decoded ahead is decoded whole.
struct PartPlan
{
    std::vector<size_t> ends;
    bool endsInPause = false;
    bool endsInTailsQuiet = false;
    std::optional<size_t> split;
};

PartPlan planParts(const std::vector<float> &samples)
{
    murmela::PauseSegmenter segmenter(segmenterSettings());
    PartPlan plan;
    std::optional<size_t> decodedAhead;
    for (size_t at = 0; at < samples.size(); at += 480) {
        for (const size_t cut : segmenter.feed(samples.data() + at, std::min<size_t>(480, samples.size() - at))) {
            plan.ends.push_back(cut);
            decodedAhead.reset();
        }
        if (const std::optional<size_t> ahead = segmenter.cutIfEndedNow())
            decodedAhead = ahead;
    }
    if (const std::optional<size_t> closing = segmenter.cutIfEndedNow()) {
        plan.ends.push_back(*closing);
        plan.endsInPause = true;
        return plan;
    }
    const size_t partBegin = plan.ends.empty() ? 0 : plan.ends.back();
    if (const std::optional<size_t> quiet = segmenter.quietSinceSound(); quiet
        && segmenter.position() - *quiet >= murmela::LocalPartDecoder::kTailQuietSamples
        && samples.size() - partBegin <= wholeOpenPartSamples()) {
        plan.endsInTailsQuiet = true;
        plan.ends.push_back(samples.size());
        return plan;
    }
    if (decodedAhead) {
        plan.split = decodedAhead;
        plan.ends.push_back(*decodedAhead);
    }
    plan.ends.push_back(samples.size());
    return plan;
}

// The text of `pcm` decoded in the parts a dictation is cut into, up to a release at its end.
QString decodedInParts(LocalEngine &engine, const QByteArray &pcm, int *parts)
{
    const PartPlan plan = planParts(levelsOf(pcm));
    QString text;
    size_t begin = 0;
    for (const size_t end : plan.ends) {
        text = murmela::joinAtSeam(
            text, transcribeText(engine, pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2))));
        begin = end;
    }
    *parts = int(plan.ends.size());
    return text;
}

// What is left to decode when the key is let go at the end of `pcm`, `afterWord` seconds after
// the last word, by the rules the part decoder keeps: the parts closed before are decoded (the
// decode keeps up with speech); a last part whose pause reached a quarter second was decoded ahead
// from then on, and one let go in the quiet after a word from the end of its first window; a last
// part split where it was decoded ahead has only the speech after the split left (and what is left
// of that decode ahead); one never cut nor decoded ahead is decoded whole; any other last part is
// decoded from 0.1 s before its first sound.
double releaseToText(LocalEngine &engine, const QByteArray &pcm, double afterWord)
{
    const std::vector<float> samples = levelsOf(pcm);
    const PartPlan plan = planParts(samples);
    const auto decodeMs = [&](size_t begin, size_t end) {
        double ms = 0;
        transcribeText(engine, pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2)), &ms);
        return ms;
    };
    const size_t partBegin
        = plan.ends.size() > (plan.split ? 2u : 1u) ? plan.ends[plan.ends.size() - (plan.split ? 3 : 2)] : 0;
    if (plan.endsInPause)
        return std::max(0.0, decodeMs(partBegin, plan.ends.back()) - (afterWord - 0.25) * 1000);
    if (plan.endsInTailsQuiet) {
        const double quietMs = double(murmela::LocalPartDecoder::kTailQuietSamples) / kRate * 1000;
        return std::max(0.0, decodeMs(partBegin, samples.size()) - (afterWord * 1000 - quietMs));
    }
    if (plan.split) {
        const double sinceSplit = double(samples.size() - *plan.split) / kRate * 1000;
        return decodeMs(*plan.split, samples.size()) + std::max(0.0, decodeMs(partBegin, *plan.split) - sinceSplit);
    }
    if (plan.ends.size() == 1)
        return decodeMs(0, samples.size());
    murmela::PauseSegmenter segmenter(segmenterSettings());
    segmenter.feed(samples.data(), samples.size());
    const size_t sound = segmenter.soundSinceCut().value_or(partBegin);
    return decodeMs(std::max(partBegin, sound > 1600 ? sound - 1600 : 0), samples.size());
}

// The voices BENCH_VOICES=voice:rate,... asks for; `otherwise` when it is not set.
std::vector<std::pair<QString, int>> voicesAsked(std::span<const std::pair<const char *, int>> otherwise)
{
    std::vector<std::pair<QString, int>> voices;
    for (const QString &voice : qEnvironmentVariable("BENCH_VOICES").split(QLatin1Char(','), Qt::SkipEmptyParts))
        voices.emplace_back(voice.section(QLatin1Char(':'), 0, 0), voice.section(QLatin1Char(':'), 1).toInt());
    if (voices.empty()) {
        for (const auto &[voice, rate] : otherwise)
            voices.emplace_back(QString::fromLatin1(voice), rate);
    }
    return voices;
}

// Each sentence alone: padded with half a second of a room's quiet, and cut at its first and
// last samples. BENCH_VOICES=voice:rate,... measures other voices.
void moonshineUnseenSentences(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    const std::vector<std::pair<QString, int>> voices = voicesAsked(kUnseenVoices);
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    for (auto _ : state) {
        g_unseen = {};
        for (const auto &[voice, rate] : voices) {
            for (const QString &sentence : kUnseenSentences) {
                const QByteArray speech = murmela::test::cutToSound(murmela::test::spokenPcm(voice, rate, sentence));
                QByteArray padded = murmela::test::quietPcm(0.5) + speech + murmela::test::quietPcm(0.5);
                murmela::test::addRoomHiss(padded);
                const QStringList reference = words(sentence);
                const QString paddedText = transcribeText(engine, padded);
                const QString cutText = transcribeText(engine, speech);
                const qsizetype paddedErrors = editDistance(reference, words(paddedText));
                const qsizetype cutErrors = editDistance(reference, words(cutText));
                g_unseen.words += reference.size();
                g_unseen.padded += paddedErrors;
                g_unseen.cut += cutErrors;
                ++g_unseen.sentences;
                g_unseen.paddedLost += 2 * murmela::test::wordsInOrder(reference, words(paddedText)) < reference.size();
                g_unseen.cutLost += 2 * murmela::test::wordsInOrder(reference, words(cutText)) < reference.size();
                if (verbose && paddedErrors != cutErrors)
                    std::printf("%s %lld/%lld padded \"%s\" cut \"%s\"\n", qPrintable(voice), (long long)paddedErrors,
                        (long long)cutErrors, qPrintable(paddedText), qPrintable(cutText));
            }
        }
    }
}

void moonshineUnseen(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    for (auto _ : state) {
        g_dictations.clear();
        for (const int seconds : {10, 30, 60}) {
            DictationFigures figures;
            figures.seconds = seconds;
            for (const auto &[voice, rate] : kUnseenVoices) {
                Unseen dictation = unseenDictation(voice, rate, seconds);
                figures.words += dictation.reference.size();
                for (size_t r = 0; r < std::size(kReleasePoints); ++r) {
                    QByteArray released = dictation.pcm + murmela::test::quietPcm(kReleasePoints[r]);
                    murmela::test::addRoomHiss(released);
                    if (kReleasePoints[r] == 0.1) {
                        int parts = 0;
                        figures.earlyErrors
                            += editDistance(dictation.reference, words(decodedInParts(engine, released, &parts)));
                    }
                    if (kReleasePoints[r] == 0.5) {
                        int parts = 0;
                        const QString inParts = decodedInParts(engine, released, &parts);
                        const QString whole = transcribeText(engine, released);
                        figures.partsErrors += editDistance(dictation.reference, words(inParts));
                        figures.parts += parts;
                        figures.wholeErrors += editDistance(dictation.reference, words(whole));
                        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                            std::printf("%d s %s: whole %lld \"%s\"\n  in %d parts %lld \"%s\"\n", seconds, voice,
                                (long long)editDistance(dictation.reference, words(whole)), qPrintable(whole), parts,
                                (long long)editDistance(dictation.reference, words(inParts)), qPrintable(inParts));
                    }
                    figures.releaseMs[r]
                        = std::max(figures.releaseMs[r], releaseToText(engine, released, kReleasePoints[r]));
                }
            }
            g_dictations.push_back(figures);
        }
        // Run-on speech: 30 s with no pause a cut could be made in.
        QByteArray runOn;
        QString text;
        for (const QString &sentence : kUnseenSentences)
            text += QString(sentence).remove(QRegularExpression(QStringLiteral("[.?]"))) + QStringLiteral(" and ");
        runOn = murmela::test::cutToSound(murmela::test::spokenPcm(QStringLiteral("en-us"), 175, text))
            + murmela::test::quietPcm(0.25);
        murmela::test::addRoomHiss(runOn);
        g_runOnSeconds = double(runOn.size()) / 32000.0;
        g_runOnMs = releaseToText(engine, runOn, 0.25);
    }
}

// Speech drawn afresh at each run (DrawnSpeech): sentences of fortunes-min alone, each in a voice
// and rate of its own, padded and cut; and dictations of drawn sentences with pauses, whole against
// in parts, let go 0.5 s after the last word. `--seed N` (or MURMELA_BENCH_SEED) draws a set
// again; BENCH_DRAWN=sentences:dictations:seconds draws another size.
struct DrawnFigures
{
    std::uint32_t seed = 0;
    int pool = 0, sentences = 0, dictations = 0, seconds = 0, parts = 0;
    qsizetype sentenceWords = 0, padded = 0, cut = 0, cutLastWrong = 0;
    qsizetype dictationWords = 0, whole = 0, inParts = 0;
    int partsWorse = 0, partsBetter = 0;
};
DrawnFigures g_drawn;

void moonshineDrawn(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    const QStringList shape = qEnvironmentVariable("BENCH_DRAWN", QStringLiteral("36:8:30")).split(QLatin1Char(':'));
    const int sentenceCount = shape.value(0).toInt();
    const int dictationCount = shape.value(1).toInt();
    const int seconds = std::max(5, shape.value(2).toInt());
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    for (auto _ : state) {
        murmela::test::DrawnSpeech drawn(murmela::test::DrawnSpeech::seedAsked(QCoreApplication::arguments()));
        g_drawn = {};
        g_drawn.seed = drawn.seed();
        g_drawn.pool = int(murmela::test::DrawnSpeech::pool().size());
        g_drawn.seconds = seconds;
        for (const QString &sentence : drawn.sentences(sentenceCount)) {
            const auto [voice, rate] = drawn.voice();
            const QByteArray speech = murmela::test::cutToSound(murmela::test::spokenPcm(voice, rate, sentence));
            if (speech.isEmpty())
                continue;
            QByteArray padded = murmela::test::quietPcm(0.5) + speech + murmela::test::quietPcm(0.5);
            murmela::test::addRoomHiss(padded);
            const QStringList reference = words(sentence);
            const QStringList cutHeard = words(transcribeText(engine, speech));
            g_drawn.sentenceWords += reference.size();
            g_drawn.padded += editDistance(reference, words(transcribeText(engine, padded)));
            g_drawn.cut += editDistance(reference, cutHeard);
            g_drawn.cutLastWrong += cutHeard.isEmpty() || cutHeard.back() != reference.back();
            ++g_drawn.sentences;
        }
        for (int d = 0; d < dictationCount; ++d) {
            const murmela::test::SpokenDictation spoken = drawn.dictation(seconds);
            if (spoken.pcm.isEmpty())
                continue;
            QByteArray released = spoken.pcm + murmela::test::quietPcm(0.5);
            murmela::test::addRoomHiss(released);
            const QStringList reference = words(spoken.text);
            int parts = 0;
            const QString inParts = decodedInParts(engine, released, &parts);
            const QString whole = transcribeText(engine, released);
            const qsizetype partsErrors = editDistance(reference, words(inParts));
            const qsizetype wholeErrors = editDistance(reference, words(whole));
            g_drawn.dictationWords += reference.size();
            g_drawn.whole += wholeErrors;
            g_drawn.inParts += partsErrors;
            g_drawn.parts += parts;
            g_drawn.partsWorse += partsErrors > wholeErrors;
            g_drawn.partsBetter += partsErrors < wholeErrors;
            ++g_drawn.dictations;
            if (verbose)
                std::printf("%s: whole %lld \"%s\"\n  in %d parts %lld \"%s\"\n", qPrintable(drawn.lastVoice()),
                    (long long)wholeErrors, qPrintable(whole), parts, (long long)partsErrors, qPrintable(inParts));
        }
    }
}

void printDrawn()
{
    if (g_drawn.pool == 0) {
        std::printf("\nDrawn speech: no sentences to draw from (install fortunes-min)\n");
        return;
    }
    const auto rate = [](qsizetype errors, qsizetype words) {
        return 100.0 * double(errors) / double(std::max<qsizetype>(1, words));
    };
    std::printf("\nDrawn speech, seed %u (--seed %u draws it again; %d sentences in the pool):\n", g_drawn.seed,
        g_drawn.seed, g_drawn.pool);
    std::printf(
        "  %d sentences alone (%lld words): padded 0.5 s WER %5.1f %%, cut at first and last sample WER %5.1f %% "
        "(last word wrong in %lld)\n",
        g_drawn.sentences, (long long)g_drawn.sentenceWords, rate(g_drawn.padded, g_drawn.sentenceWords),
        rate(g_drawn.cut, g_drawn.sentenceWords), (long long)g_drawn.cutLastWrong);
    std::printf(
        "  %d dictations of %d s (%lld words), let go 0.5 s after: whole WER %5.1f %%, in %d parts WER %5.1f %% "
        "(parts worse in %d, better in %d)\n",
        g_drawn.dictations, g_drawn.seconds, (long long)g_drawn.dictationWords,
        rate(g_drawn.whole, g_drawn.dictationWords), g_drawn.parts, rate(g_drawn.inParts, g_drawn.dictationWords),
        g_drawn.partsWorse, g_drawn.partsBetter);
}

// Run-on speech decoded in overlapping pieces, joined where their texts agree, against its whole
// decode. A piece of `length` ends at the softest point of the half second before that; the next
// begins at the softest point of the half second around `overlap` before that end; the last runs
// to the end. BENCH_RUNON=length:overlap,... (seconds) measures other pieces, BENCH_VOICES others.
struct RunOnFigures
{
    double length = 0, overlap = 0;
    qsizetype words = 0, wholeErrors = 0, joinedErrors = 0, agreeingWholeErrors = 0, agreeingJoinedErrors = 0;
    int dictations = 0, agreeing = 0, joins = 0, failedJoins = 0;
    double restSeconds = 0; // the longest last piece: what is left to decode at the release
    double restMs = 0;
};
std::vector<RunOnFigures> g_runOn;

std::vector<std::pair<size_t, size_t>> runOnPieces(const QByteArray &pcm, size_t length, size_t overlap)
{
    const auto *samples = reinterpret_cast<const std::int16_t *>(pcm.constData());
    const size_t total = size_t(pcm.size() / 2);
    constexpr size_t window = LocalPartDecoder::kRunOnCutWindowSamples;
    std::vector<std::pair<size_t, size_t>> pieces;
    size_t begin = 0;
    while (begin + length + window <= total) {
        const size_t end = LocalPartDecoder::runOnPieceEnd(samples, 0, begin, length);
        pieces.emplace_back(begin, end);
        begin = LocalPartDecoder::runOnNextBegin(samples, 0, end, overlap);
    }
    pieces.emplace_back(begin, total);
    return pieces;
}

void moonshineRunOnPieces(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    static const std::pair<const char *, int> kRunOnVoices[]
        = {{"en-us", 175}, {"en-gb", 155}, {"en-us+f3", 175}, {"en-us+m3", 190}, {"en-gb-scotland", 160}};
    const std::vector<std::pair<QString, int>> voices = voicesAsked(kRunOnVoices);
    std::vector<std::pair<double, double>> shapes;
    for (const QString &shape : qEnvironmentVariable("BENCH_RUNON").split(QLatin1Char(','), Qt::SkipEmptyParts))
        shapes.emplace_back(
            shape.section(QLatin1Char(':'), 0, 0).toDouble(), shape.section(QLatin1Char(':'), 1).toDouble());
    if (shapes.empty()) {
        for (const double length : {6.0, 8.0, 10.0, 12.0})
            for (const double overlap : {1.0, 2.0, 3.0})
                shapes.emplace_back(length, overlap);
    }
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    for (auto _ : state) {
        g_runOn.clear();
        std::vector<std::pair<QByteArray, QStringList>> dictations;
        std::vector<QString> wholes;
        std::vector<QString> spokenBy; // the voice of each dictation spoken
        for (const auto &[voice, rate] : voices) {
            murmela::test::SpokenDictation spoken = murmela::test::runOnDictation(voice, rate);
            if (spoken.pcm.isEmpty())
                continue;
            spoken.pcm += murmela::test::quietPcm(0.25);
            murmela::test::addRoomHiss(spoken.pcm);
            wholes.push_back(transcribeText(engine, spoken.pcm));
            dictations.emplace_back(spoken.pcm, words(spoken.text));
            spokenBy.push_back(voice);
        }
        for (const auto &[length, overlap] : shapes) {
            RunOnFigures figures;
            figures.length = length;
            figures.overlap = overlap;
            for (size_t d = 0; d < dictations.size(); ++d) {
                const auto &[pcm, reference] = dictations[d];
                const auto pieces = runOnPieces(pcm, size_t(length * 16000), size_t(overlap * 16000));
                std::optional<QString> joined;
                for (const auto &[begin, end] : pieces) {
                    double ms = 0;
                    const QString text
                        = transcribeText(engine, pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2)), &ms);
                    if (!joined) {
                        joined = text;
                    } else if (!joined->isNull()) {
                        ++figures.joins;
                        const QString before = *joined;
                        joined = murmela::joinOverlapping(before, text).value_or(QString());
                        figures.failedJoins += joined->isNull();
                        if (verbose && joined->isNull())
                            std::printf("  no agreement: \"...%s\" and \"%s\"\n", qPrintable(before.right(80)),
                                qPrintable(text.left(80)));
                    }
                    if (&end == &pieces.back().second) {
                        figures.restSeconds = std::max(figures.restSeconds, double(end - begin) / 16000);
                        figures.restMs = std::max(figures.restMs, ms);
                    }
                }
                const qsizetype wholeErrors = editDistance(reference, words(wholes[d]));
                figures.words += reference.size();
                figures.wholeErrors += wholeErrors;
                ++figures.dictations;
                // A join that found no agreement falls back to the whole decode.
                const bool agreed = !joined->isNull();
                const qsizetype joinedErrors = agreed ? editDistance(reference, words(*joined)) : wholeErrors;
                figures.joinedErrors += joinedErrors;
                if (agreed) {
                    ++figures.agreeing;
                    figures.agreeingWholeErrors += wholeErrors;
                    figures.agreeingJoinedErrors += joinedErrors;
                }
                if (verbose)
                    std::printf("%.0f:%.0f %s: %zu pieces, whole %lld, joined %lld \"%s\"\n", length, overlap,
                        qPrintable(spokenBy[d]), pieces.size(), (long long)wholeErrors, (long long)joinedErrors,
                        qPrintable(agreed ? *joined : QStringLiteral("(no agreement)")));
            }
            g_runOn.push_back(figures);
        }
    }
}

void printRunOnPieces()
{
    if (g_runOn.empty())
        return;
    std::printf("\nRun-on speech in overlapping pieces (%d dictations of about 30 s, %lld words):\n",
        g_runOn.front().dictations, (long long)g_runOn.front().words);
    for (const RunOnFigures &figures : g_runOn) {
        const auto rate = [](qsizetype errors, qsizetype words) {
            return 100.0 * double(errors) / double(std::max<qsizetype>(1, words));
        };
        std::printf("  pieces %4.1f s, overlap %3.1f s: whole WER %5.1f %%, joined WER %5.1f %% (%d of %d joins "
                    "found no agreement; %d dictations joined whole: %lld / %lld errors whole / joined); last piece "
                    "up to %4.1f s, %4.0f ms\n",
            figures.length, figures.overlap, rate(figures.wholeErrors, figures.words),
            rate(figures.joinedErrors, figures.words), figures.failedJoins, figures.joins, figures.agreeing,
            (long long)figures.agreeingWholeErrors, (long long)figures.agreeingJoinedErrors, figures.restSeconds,
            figures.restMs);
    }
}

// Many dictations of 8 to 30 s, each decoded whole and in the parts the part decoder makes of it
// let go 0.1 s after the last word (in the quiet its open part is decoded whole into) and 0.5 s
// after it (the last part closed in its pause): enough of them to tell what the parts cost from
// what the model's own unsteadiness flips. The same dictation 20 ms later in its file (a lead of quiet up to
// one level window longer) is decoded whole and in parts too: the whole decode against it is what
// the model flips for nothing. BENCH_DICTATIONS=n sets how many (default 150), BENCH_FIRST=k the
// first (so that several processes share them out), BENCH_ROWS=1 prints each one's figures. In
// parts each heard with the speech before it too (decodedInPartsWithContext; BENCH_CONTEXT_ONLY=1
// measures only that and the whole decode).
const QStringList kMoreSentences {QStringLiteral("The kettle is on the stove if you want some tea."),
    QStringLiteral("I left the keys under the mat by the door."),
    QStringLiteral("Our neighbours are away until the end of the month."),
    QStringLiteral("The shop on the corner sells fresh bread every morning."),
    QStringLiteral("Can you pick up the parcel from the post office?"),
    QStringLiteral("The dog barked at the postman again today."),
    QStringLiteral("We painted the spare room a pale shade of green."),
    QStringLiteral("The bus was late because of the roadworks."),
    QStringLiteral("Let me know when the plumber has finished."),
    QStringLiteral("The garden needs watering after such a dry week."),
    QStringLiteral("I have booked a table for four at eight o'clock."),
    QStringLiteral("The printer on the second floor is out of paper."),
    QStringLiteral("My sister is flying back from Lisbon on Sunday."),
    QStringLiteral("Turn left at the church and park behind the school."),
    QStringLiteral("The doctor said I should rest for a few days."),
    QStringLiteral("We ran out of milk so I went to the market."),
    QStringLiteral("The museum is free on the first Monday of the month."),
    QStringLiteral("He forgot to charge his phone before the trip."),
    QStringLiteral("The new bridge will open to traffic next year."),
    QStringLiteral("Please water the plants while I am away."),
    QStringLiteral("The concert starts at half past seven."), QStringLiteral("I found an old photograph in the attic."),
    QStringLiteral("The heating comes on at six in the evening."),
    QStringLiteral("Write down the address before you forget it.")};
// A sentence said in two clauses with a pause between them.
const std::pair<const char *, const char *> kClausePairs[]
    = {{"If the weather holds in the morning", "we should call a taxi to the hotel."},
        {"When the meeting is over", "send everyone a copy of the notes."},
        {"Before you leave the office", "make sure the lights are off."},
        {"Although the train was crowded", "we found two seats near the window."},
        {"As soon as the paint is dry", "we can put the shelves back up."},
        {"If nobody answers the phone", "leave a message with your number."}};
const std::pair<const char *, int> kManyVoices[] = {{"en-us", 150}, {"en-gb", 160}, {"en-us+f3", 170},
    {"en-gb-x-rp", 155}, {"en-us+m3", 165}, {"en-029", 150}, {"en-gb-scotland", 155}, {"en-us+f2", 175},
    {"en-us-nyc", 160}, {"en-gb-x-gbclan", 150}, {"en-us", 185}, {"en-gb", 140}};

// espeak-ng's speech of `text`, cut to its sound; made once per voice, rate and text.
QByteArray spokenOnce(const QString &voice, int rate, const QString &text)
{
    static QHash<QString, QByteArray> made;
    const QString key = voice + QLatin1Char(':') + QString::number(rate) + QLatin1Char(':') + text;
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    return made[key] = murmela::test::cutToSound(murmela::test::spokenPcm(voice, rate, text));
}

// Dictation `index`: 0.3 s of quiet, then sentences in an order of its own (some said in two
// clauses), pauses of 0.35 to 1 s between them, until it is `atLeast` seconds long.
Unseen manyDictation(int index, double atLeast)
{
    std::mt19937 random(unsigned(index) + 1);
    const auto &[voiceName, rate] = kManyVoices[size_t(index) % std::size(kManyVoices)];
    const QString voice = QString::fromLatin1(voiceName);
    std::vector<std::pair<QString, QString>> pool; // a sentence, or its two clauses
    for (const QString &sentence : kUnseenSentences + kMoreSentences)
        pool.emplace_back(sentence, QString());
    for (const auto &[first, second] : kClausePairs)
        pool.emplace_back(QString::fromLatin1(first), QString::fromLatin1(second));
    std::shuffle(pool.begin(), pool.end(), random);
    Unseen dictation {voice, murmela::test::quietPcm(0.3), {}};
    QString text;
    for (size_t i = 0; i < pool.size() && double(dictation.pcm.size()) < atLeast * 32000; ++i) {
        if (i > 0)
            dictation.pcm += murmela::test::quietPcm(0.35 + 0.05 * double(random() % 14));
        const auto &[first, second] = pool[i];
        const QByteArray spoken = spokenOnce(voice, rate, first);
        if (spoken.isEmpty())
            return {};
        dictation.pcm += spoken;
        text += QLatin1Char(' ') + first;
        if (second.isEmpty())
            continue;
        const QByteArray rest = spokenOnce(voice, rate, second);
        if (rest.isEmpty())
            return {};
        dictation.pcm += murmela::test::quietPcm(0.4 + 0.05 * double(random() % 7)) + rest;
        text += QStringLiteral(", ") + second;
    }
    dictation.reference = words(text);
    return dictation;
}

// Let go 0.1 s after the last word, the forms measured for the speech after the last quarter-
// second pause: the last part split there, the speech after the split decoded again from the pause
// before it (or the part's start), and the two texts joined where they agree (joinOverlapping);
// where they do not, the split's own decode. The decode left at the release, timed, with and
// without that speech before it; and the open part decoded whole, which the part decoder does.
struct HeardInContext
{
    QString text;
    double plainMs = 0, contextMs = 0;
    bool joined = false;
    QString lastTwo; // split at the pause before the last instead, the speech after it decoded at once
    QString open; // the open part decoded whole at the release
    double openMs = 0;
    QString shortContext; // heard from the softest gap 0.7 to 1.5 s before the split, joined on the words
    double shortMs = 0;
    bool shortJoined = false;
    QString openRead; // the open part decoded whole at the release, after its decode up to the split
    double openReadMs = 0;
};

HeardInContext decodedWithContext(LocalEngine &engine, LocalEngine &reading, const QByteArray &pcm)
{
    const std::vector<float> samples = levelsOf(pcm);
    murmela::PauseSegmenter segmenter(segmenterSettings());
    std::vector<size_t> ends;
    std::vector<size_t> pauses; // since the last cut, where a decode ahead went
    for (size_t at = 0; at < samples.size(); at += 480) {
        for (const size_t cut : segmenter.feed(samples.data() + at, std::min<size_t>(480, samples.size() - at))) {
            ends.push_back(cut);
            pauses.clear();
        }
        if (const std::optional<size_t> ahead = segmenter.cutIfEndedNow();
            ahead && (pauses.empty() || pauses.back() != *ahead))
            pauses.push_back(*ahead);
    }
    HeardInContext heard;
    const auto decode = [&](size_t begin, size_t end, double *ms) {
        return transcribeText(engine, pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2)), ms);
    };
    size_t begin = 0;
    for (const size_t end : ends) {
        heard.text = murmela::joinAtSeam(heard.text, decode(begin, end, nullptr));
        begin = end;
    }
    if (segmenter.cutIfEndedNow() || pauses.empty()) {
        heard.text = murmela::joinAtSeam(heard.text, decode(begin, samples.size(), &heard.plainMs));
        heard.contextMs = heard.openMs = heard.plainMs;
        heard.lastTwo = heard.open = heard.shortContext = heard.openRead = heard.text;
        heard.shortMs = heard.openReadMs = heard.plainMs;
        return heard;
    }
    const size_t split = pauses.back();
    const size_t from = pauses.size() > 1 ? pauses[pauses.size() - 2] : begin;
    const QString before = decode(begin, split, nullptr);
    const QString plain = decode(split, samples.size(), &heard.plainMs);
    const QString context = decode(from, samples.size(), &heard.contextMs);
    const std::optional<QString> joined = murmela::joinOverlapping(before, context);
    heard.joined = joined.has_value();
    heard.open = murmela::joinAtSeam(heard.text, decode(begin, samples.size(), &heard.openMs));
    transcribeText(reading, pcm.mid(qsizetype(begin * 2), qsizetype((split - begin) * 2)));
    heard.openRead = murmela::joinAtSeam(heard.text,
        transcribeText(
            reading, pcm.mid(qsizetype(begin * 2), qsizetype((samples.size() - begin) * 2)), &heard.openReadMs));
    heard.lastTwo = murmela::joinAtSeam(
        heard.text, from == begin ? context : murmela::joinAtSeam(decode(begin, from, nullptr), context));
    size_t gap = split;
    double softest = 1e30;
    for (size_t at = std::max(begin, split > 24000 ? split - 24000 : 0);
         at + 480 <= split - std::min(split, size_t(11200)); at += 160) {
        double energy = 0;
        for (size_t k = at; k < at + 480; ++k)
            energy += double(samples[k]) * double(samples[k]);
        if (energy < softest) {
            softest = energy;
            gap = at + 240;
        }
    }
    const std::optional<QString> shortJoined
        = murmela::joinOverlapping(before, decode(gap, samples.size(), &heard.shortMs));
    heard.shortJoined = shortJoined.has_value();
    heard.shortContext = murmela::joinAtSeam(heard.text, shortJoined.value_or(murmela::joinAtSeam(before, plain)));
    heard.text = murmela::joinAtSeam(heard.text, joined.value_or(murmela::joinAtSeam(before, plain)));
    return heard;
}

// The text of `pcm` decoded in the parts a dictation is cut into, up to a release at its end, each
// part after the first heard with the speech before it, from the last pause 4 to 10 s before its
// start, and joined to the text before where the two agree (`joinOverlapping`); where they do not,
// the whole decode (`*disagreed` set). The last part is decoded whole at the release, or closes in
// the pause the recording ends in, as the part decoder hears them (its settings' reach by default).
// BENCH_CONTEXT=least:most (seconds) measures another reach, BENCH_CONTEXT_PART=seconds hears only
// parts no longer than that so; `lastMs` is the last part's decode, with and without the speech
// before it.
QString decodedInPartsWithContext(
    LocalEngine &engine, const QByteArray &pcm, bool *disagreed, std::pair<double, double> *lastMs = nullptr)
{
    const murmela::LocalPartDecoder::Settings settings;
    size_t least = settings.contextMinimumSamples, most = settings.contextMaximumSamples,
           longestPart = std::numeric_limits<size_t>::max();
    if (const QStringList reach = qEnvironmentVariable("BENCH_CONTEXT").split(QLatin1Char(':')); reach.size() == 2) {
        least = size_t(reach[0].toDouble() * kRate);
        most = size_t(reach[1].toDouble() * kRate);
    }
    if (qEnvironmentVariableIsSet("BENCH_CONTEXT_PART"))
        longestPart = size_t(qEnvironmentVariable("BENCH_CONTEXT_PART").toDouble() * kRate);
    const std::vector<float> samples = levelsOf(pcm);
    murmela::PauseSegmenter segmenter(segmenterSettings());
    std::vector<size_t> ends, pauses;
    for (size_t at = 0; at < samples.size(); at += 480) {
        for (const size_t cut : segmenter.feed(samples.data() + at, std::min<size_t>(480, samples.size() - at)))
            ends.push_back(cut);
        if (const std::optional<size_t> pause = segmenter.cutIfEndedNow();
            pause && (pauses.empty() || pauses.back() < *pause))
            pauses.push_back(*pause);
    }
    ends.push_back(segmenter.cutIfEndedNow().value_or(samples.size()));
    // BENCH_CONTEXT_LINKS=seconds: the open part longer than that split at each of its pauses, as
    // its decodes ahead are kept (LocalPartDecoder's `wholeOpenPartSamples`).
    if (const size_t open = ends.size() > 1 ? ends[ends.size() - 2] : 0;
        qEnvironmentVariableIsSet("BENCH_CONTEXT_LINKS")
        && ends.back() - open > size_t(qEnvironmentVariable("BENCH_CONTEXT_LINKS").toDouble() * kRate)) {
        std::vector<size_t> links;
        for (const size_t pause : pauses)
            if (pause > open + kRate && pause + kRate / 2 < ends.back())
                links.push_back(pause);
        ends.insert(ends.end() - 1, links.begin(), links.end());
    }
    const auto decode = [&](size_t from, size_t to, double *ms = nullptr) {
        return transcribeText(engine, pcm.mid(qsizetype(from * 2), qsizetype((to - from) * 2)), ms);
    };
    QString text;
    size_t begin = 0;
    for (const size_t end : ends) {
        const bool last = end == ends.back();
        size_t from = begin;
        for (auto pause = pauses.rbegin(); pause != pauses.rend(); ++pause) {
            if (*pause + least <= begin) {
                if (*pause + most >= begin)
                    from = *pause;
                break;
            }
        }
        if (end - begin > longestPart)
            from = begin;
        if (from < begin && !text.isEmpty()) {
            const QString heard = decode(from, end, last && lastMs ? &lastMs->first : nullptr);
            if (last && lastMs)
                decode(begin, end, &lastMs->second);
            const std::optional<QString> joined = murmela::joinOverlapping(text, heard);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::printf("  ctx %.2f-%.2f-%.2f \"%s\"\n   -> \"%s\"\n", double(from) / kRate, double(begin) / kRate,
                    double(end) / kRate, qPrintable(heard), qPrintable(joined.value_or(QStringLiteral("-"))));
            if (!joined) {
                *disagreed = true;
                return decode(0, samples.size());
            }
            text = *joined;
        } else {
            text = murmela::joinAtSeam(text, decode(from, end, last && lastMs ? &lastMs->first : nullptr));
            if (last && lastMs)
                lastMs->second = lastMs->first;
        }
        begin = end;
    }
    return text;
}

struct ManyDictation
{
    double seconds = 0;
    qsizetype words = 0;
    int parts = 0; // let go at 0.1 s
    qsizetype whole = 0, wholeLater = 0; // errors decoded whole, and 20 ms later in the file
    qsizetype parts01 = 0, parts01Later = 0; // in parts, let go 0.1 s after the last word
    qsizetype parts05 = 0; // in parts, let go 0.5 s after it
    qsizetype context = 0; // let go at 0.1 s, the last piece heard with the speech before it
    bool joined = false;
    double plainMs = 0, contextMs = 0, openMs = 0;
    qsizetype lastTwo = 0, open = 0; // let go at 0.1 s, split at the pause before; not split
    qsizetype shortContext = 0;
    bool shortJoined = false;
    double shortMs = 0;
    qsizetype openRead = 0; // not split, read ahead from its decode up to the split
    double openReadMs = 0;
    // In parts each heard with the speech before it, let go 0.1 and 0.5 s after the last word;
    // how many of the two fell back to the whole decode.
    qsizetype context01 = 0, context05 = 0;
    int disagreed = 0;
};
std::vector<ManyDictation> g_many;

void moonshineManyDictations(benchmark::State &state)
{
    LocalEngine engine(moonshine());
    runTask(engine.prepare(LocalEngine::kModelIdentifier));
    LocalEngine reading(moonshineReadingAhead());
    runTask(reading.prepare(LocalEngine::kModelIdentifier));
    const int count
        = qEnvironmentVariableIsSet("BENCH_DICTATIONS") ? qEnvironmentVariableIntValue("BENCH_DICTATIONS") : 150;
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    // A third aimed at each length bucket; each ends on a whole sentence, so a little longer.
    const auto target = [](int index) {
        const double spread = double((index / 3) % 8) / 8.0;
        switch (index % 3) {
        case 0:
            return 7.0 + 3.0 * spread;
        case 1:
            return 10.5 + 4.0 * spread;
        default:
            return 14.5 + 13.0 * spread;
        }
    };
    const int first = qEnvironmentVariableIntValue("BENCH_FIRST");
    const bool rows = qEnvironmentVariableIsSet("BENCH_ROWS");
    for (auto _ : state) {
        g_many.clear();
        for (int i = first; i < first + count; ++i) {
            const Unseen dictation = manyDictation(i, target(i));
            if (dictation.pcm.isEmpty())
                continue;
            if (qEnvironmentVariableIsSet("BENCH_CONTEXT_ONLY")) {
                // Only the whole decode and the parts heard with the speech before them.
                const auto errs
                    = [&](const QString &text) { return (long long)editDistance(dictation.reference, words(text)); };
                QByteArray early = dictation.pcm + murmela::test::quietPcm(0.1);
                murmela::test::addRoomHiss(early);
                QByteArray late = dictation.pcm + murmela::test::quietPcm(0.5);
                murmela::test::addRoomHiss(late);
                bool disagreed = false;
                std::pair<double, double> lastMs;
                const long long context01 = errs(decodedInPartsWithContext(engine, early, &disagreed, &lastMs));
                const long long context05 = errs(decodedInPartsWithContext(engine, late, &disagreed));
                std::printf("ctx %d %.2f %lld whole %lld ctx01 %lld ctx05 %lld disagreed %d lastMs %.0f aloneMs %.0f\n",
                    i, double(dictation.pcm.size()) / 32000.0 - 0.3, (long long)dictation.reference.size(),
                    errs(transcribeText(engine, early)), context01, context05, int(disagreed), lastMs.first,
                    lastMs.second);
                std::fflush(stdout);
                continue;
            }
            ManyDictation figures;
            figures.seconds = double(dictation.pcm.size()) / 32000.0 - 0.3;
            figures.words = dictation.reference.size();
            const auto errors = [&](const QString &text) { return editDistance(dictation.reference, words(text)); };
            const auto released = [&](double before, double after) {
                QByteArray pcm = murmela::test::quietPcm(before) + dictation.pcm + murmela::test::quietPcm(after);
                murmela::test::addRoomHiss(pcm);
                return pcm;
            };
            const QByteArray early = released(0, 0.1);
            const QByteArray earlyLater = released(0.02, 0.1);
            const QString whole = transcribeText(engine, early);
            const QString inParts = decodedInParts(engine, early, &figures.parts);
            int parts = 0;
            figures.whole = errors(whole);
            figures.wholeLater = errors(transcribeText(engine, earlyLater));
            figures.parts01 = errors(inParts);
            figures.parts01Later = errors(decodedInParts(engine, earlyLater, &parts));
            figures.parts05 = errors(decodedInParts(engine, released(0, 0.5), &parts));
            const HeardInContext inContext = decodedWithContext(engine, reading, early);
            figures.context = errors(inContext.text);
            figures.joined = inContext.joined;
            figures.plainMs = inContext.plainMs;
            figures.contextMs = inContext.contextMs;
            figures.openMs = inContext.openMs;
            figures.lastTwo = errors(inContext.lastTwo);
            figures.open = errors(inContext.open);
            figures.shortContext = errors(inContext.shortContext);
            figures.shortJoined = inContext.shortJoined;
            figures.shortMs = inContext.shortMs;
            figures.openRead = errors(inContext.openRead);
            figures.openReadMs = inContext.openReadMs;
            bool disagreed01 = false, disagreed05 = false;
            figures.context01 = errors(decodedInPartsWithContext(engine, early, &disagreed01));
            figures.context05 = errors(decodedInPartsWithContext(engine, released(0, 0.5), &disagreed05));
            figures.disagreed = int(disagreed01) + int(disagreed05);
            if (rows)
                std::printf("row %d %.2f %lld whole %lld later %lld p01 %lld p01later %lld p05 %lld open %lld "
                            "plainMs %.0f openMs %.0f openRead %lld openReadMs %.0f ctx01 %lld ctx05 %lld "
                            "disagreed %d\n",
                    i, figures.seconds, (long long)figures.words, (long long)figures.whole,
                    (long long)figures.wholeLater, (long long)figures.parts01, (long long)figures.parts01Later,
                    (long long)figures.parts05, (long long)figures.open, figures.plainMs, figures.openMs,
                    (long long)figures.openRead, figures.openReadMs, (long long)figures.context01,
                    (long long)figures.context05, figures.disagreed);
            if (verbose && figures.parts01 != figures.whole) {
                std::printf("%d %s %.1f s: whole %lld \"%s\"\n  in %d parts %lld \"%s\"\n", i,
                    qPrintable(dictation.voice), figures.seconds, (long long)figures.whole, qPrintable(whole),
                    figures.parts, (long long)figures.parts01, qPrintable(inParts));
                size_t begin = 0;
                for (const size_t end : planParts(levelsOf(early)).ends) {
                    std::printf("    %5.2f-%5.2f s \"%s\"\n", double(begin) / kRate, double(end) / kRate,
                        qPrintable(
                            transcribeText(engine, early.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2)))));
                    begin = end;
                }
            }
            g_many.push_back(figures);
        }
    }
}

void printManyDictations()
{
    if (g_many.empty())
        return;
    std::printf("\nMany unseen dictations (%zu, %zu voices), word errors whole / in parts let go 0.1 s after the "
                "last word; the same 20 ms later in the file; in parts let go at 0.5 s:\n",
        g_many.size(), std::size(kManyVoices));
    const auto rate = [](qsizetype errors, qsizetype words) {
        return 100.0 * double(errors) / double(std::max<qsizetype>(1, words));
    };
    struct Bucket
    {
        const char *name;
        double from, to;
    };
    for (const Bucket &bucket :
        {Bucket {"8-12 s", 0, 12}, Bucket {"12-16 s", 12, 16}, Bucket {"16-30 s", 16, 1e9}, Bucket {"all", 0, 1e9}}) {
        int n = 0, parts = 0;
        qsizetype words = 0, whole = 0, wholeLater = 0, p01 = 0, p01Later = 0, p05 = 0, context = 0;
        int contextWorse = 0, contextBetter = 0, joined = 0;
        double plainMs = 0, contextMs = 0, openMs = 0, openWorst = 0;
        qsizetype lastTwo = 0, open = 0, shortContext = 0, openRead = 0;
        double openReadMs = 0, openReadWorst = 0;
        int shortJoined = 0;
        double shortMs = 0;
        qsizetype context01 = 0, context05 = 0;
        int disagreed = 0;
        double contextSum = 0, contextSquares = 0;
        int worse = 0, better = 0, noiseUp = 0, noiseDown = 0, worseLater = 0, betterLater = 0;
        double sum = 0, squares = 0, noiseSum = 0, noiseSquares = 0;
        for (const ManyDictation &d : g_many) {
            if (d.seconds < bucket.from || d.seconds >= bucket.to)
                continue;
            ++n;
            parts += d.parts;
            words += d.words;
            whole += d.whole;
            wholeLater += d.wholeLater;
            p01 += d.parts01;
            p01Later += d.parts01Later;
            p05 += d.parts05;
            context += d.context;
            contextWorse += d.context > d.whole;
            contextBetter += d.context < d.whole;
            joined += d.joined;
            plainMs += d.plainMs;
            contextMs += d.contextMs;
            openMs += d.openMs;
            openWorst = std::max(openWorst, d.openMs);
            lastTwo += d.lastTwo;
            open += d.open;
            openRead += d.openRead;
            openReadMs += d.openReadMs;
            openReadWorst = std::max(openReadWorst, d.openReadMs);
            shortContext += d.shortContext;
            shortJoined += d.shortJoined;
            shortMs += d.shortMs;
            context01 += d.context01;
            context05 += d.context05;
            disagreed += d.disagreed;
            const double contextDifference = double(d.context01 - d.whole);
            contextSum += contextDifference;
            contextSquares += contextDifference * contextDifference;
            worse += d.parts01 > d.whole;
            better += d.parts01 < d.whole;
            worseLater += d.parts01Later > d.wholeLater;
            betterLater += d.parts01Later < d.wholeLater;
            noiseUp += d.wholeLater > d.whole;
            noiseDown += d.wholeLater < d.whole;
            // Parts against whole, both placings averaged; the whole decode against its own later copy.
            const double difference = 0.5 * double(d.parts01 - d.whole + d.parts01Later - d.wholeLater);
            sum += difference;
            squares += difference * difference;
            const double noise = double(d.wholeLater - d.whole);
            noiseSum += noise;
            noiseSquares += noise * noise;
        }
        if (n == 0)
            continue;
        const auto spread = [n](double total, double squared) {
            const double mean = total / n;
            return n > 1 ? std::sqrt(std::max(0.0, (squared - n * mean * mean) / (n - 1)) / n) : 0.0;
        };
        std::printf("  %-7s %3d dictations, %5lld words, %3d parts: whole %5.1f %% / in parts %5.1f %% "
                    "(worse %d, better %d, equal %d); 20 ms later whole %5.1f %% / in parts %5.1f %% (worse %d, "
                    "better %d); whole against whole 20 ms later: %d more, %d fewer errors; let go at 0.5 s in parts "
                    "%5.1f %%\n"
                    "          errors a dictation, parts less whole: %+.2f +- %.2f; whole 20 ms later less whole: "
                    "%+.2f +- %.2f (mean +- its standard error)\n",
            bucket.name, n, (long long)words, parts, rate(whole, words), rate(p01, words), worse, better,
            n - worse - better, rate(wholeLater, words), rate(p01Later, words), worseLater, betterLater, noiseUp,
            noiseDown, rate(p05, words), sum / n, spread(sum, squares), noiseSum / n, spread(noiseSum, noiseSquares));
        std::printf("          let go at 0.1 s, the last piece heard with the speech before it: %5.1f %% (worse %d, "
                    "better %d than whole; joined on their words %d); decode left at the release %4.0f ms alone, "
                    "%4.0f ms with it (mean)\n",
            rate(context, words), contextWorse, contextBetter, joined, plainMs / n, contextMs / n);
        std::printf("          let go at 0.1 s, split at the pause before the last instead: %5.1f %%; not split (the "
                    "open part decoded whole, each part alone) %5.1f %%, %4.0f ms (mean), %4.0f ms (worst)\n",
            rate(lastTwo, words), rate(open, words), openMs / n, openWorst);
        std::printf("          let go at 0.1 s, not split, read ahead from its decode to the pause before the last, "
                    "each part alone: %5.1f %%, %4.0f ms (mean), %4.0f ms (worst)\n",
            rate(openRead, words), openReadMs / n, openReadWorst);
        std::printf(
            "          let go at 0.1 s, the last piece heard from the softest gap 0.7-1.5 s before it: %5.1f %% "
            "(joined on their words %d), %4.0f ms (mean)\n",
            rate(shortContext, words), shortJoined, shortMs / n);
        std::printf("          in parts each heard with the speech before it (as the part decoder does), let go at "
                    "0.1 / 0.5 s: %5.1f / %5.1f %% (errors a dictation less whole at 0.1 s: %+.2f +- %.2f; decoded "
                    "whole where they disagreed: %d)\n",
            rate(context01, words), rate(context05, words), contextSum / n, spread(contextSum, contextSquares),
            disagreed);
    }
}

void printUnseen()
{
    std::printf(
        "\nUnseen speech (espeak-ng: en-us, en-gb, en-us+f3; %zu sentences each):\n", size_t(kUnseenSentences.size()));
    std::printf("  sentences alone: padded 0.5 s WER %5.1f %%, cut at first and last sample WER %5.1f %% (%lld words); "
                "lost (under half heard) padded %d, cut %d of %d\n",
        100.0 * double(g_unseen.padded) / double(std::max<qsizetype>(1, g_unseen.words)),
        100.0 * double(g_unseen.cut) / double(std::max<qsizetype>(1, g_unseen.words)), (long long)g_unseen.words,
        g_unseen.paddedLost, g_unseen.cutLost, g_unseen.sentences);
    for (const DictationFigures &figures : g_dictations) {
        std::printf(
            "  %2d s dictations: whole WER %5.1f %%, in %2d parts WER %5.1f %% (let go at 0.1 s: %5.1f %%) (%lld "
            "words); release to text (decode left, worst voice) at 0.1/0.25/0.5/1 s after the last word: %4.0f / "
            "%4.0f / %4.0f / %4.0f ms\n",
            figures.seconds, 100.0 * double(figures.wholeErrors) / double(std::max<qsizetype>(1, figures.words)),
            figures.parts, 100.0 * double(figures.partsErrors) / double(std::max<qsizetype>(1, figures.words)),
            100.0 * double(figures.earlyErrors) / double(std::max<qsizetype>(1, figures.words)),
            (long long)figures.words, figures.releaseMs[0], figures.releaseMs[1], figures.releaseMs[2],
            figures.releaseMs[3]);
    }
    std::printf("  run-on speech %.0f s, released 0.25 s after the last word: %4.0f ms left to decode\n",
        g_runOnSeconds, g_runOnMs);
}

// The peak is read after one model was loaded and used, as the application does, before the
// repeated loads.
BENCHMARK(moonshineWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(moonshinePeak)->Iterations(1);
BENCHMARK(moonshineLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(engineLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(engineWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(coldAgainstBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(moonshineCut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(engineCut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineInParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineUnseenSentences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineUnseen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineRunOnPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(moonshineManyDictations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!loadSamples() || !PocketSphinxBackend::holdsModel(PocketSphinxBackend::defaultSystemModelFolder())
        || QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty()) {
        std::fprintf(stderr, "needs the Debian packages pocketsphinx, pocketsphinx-en-us and pocketsphinx-testdata\n");
        return 1;
    }
    if (MoonshineBackend().resolveModelFolder(LocalEngine::kModelIdentifier).isEmpty()) {
        std::fprintf(stderr, "needs the Moonshine model: scripts/third-party.sh build/third_party\n");
        return 1;
    }
    // A home of its own, so that the engine's log lines stay out of the real one.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());

    g_commandWav = commandAsWav(home.path());
    g_cutSets.push_back(cutSet("librivox", g_samples, home.path()));
    g_cutSets.push_back(cutSet("cards and command", otherVoice(g_commandWav), home.path()));

    g_partsFolder = home.path();

    // Memory first, while this process is small: a child's peak also counts the copy of this
    // process it was forked from.
    const long baseKilobytes = peakKilobytes(RUSAGE_SELF);
    QProcess probe;
    probe.start(QStringLiteral("pocketsphinx_continuous"), bareArguments(g_samples.front().path));
    probe.waitForFinished(-1);
    const long bareKilobytes = peakKilobytes(RUSAGE_CHILDREN);

    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%zu files, %.1f s of speech, one decoding thread\n", g_samples.size(), g_audioSeconds);
    std::printf("Moonshine tiny: load %6.0f ms  RTF %.3f  WER %5.1f %%  peak RSS %ld MB  "
                "(aims: WER at most 5 %%, RTF at most 0.08, at most 250 MB)\n",
        g_moonshineLoad.seconds * 1000, g_moonshineWarm.seconds / g_audioSeconds, wordErrorRate(g_moonshineWarm.heard),
        g_moonshinePeakKilobytes / 1024);
    printPerFile("Moonshine", g_moonshineWarm.heard);
    std::printf("Moonshine tiny on goforward.raw: \"%s\"\n", g_commandHeard.toUtf8().constData());
    std::printf("engine model load                       %8.0f ms\n", g_load.seconds * 1000);
    std::printf("engine warm (model kept)      RTF %.3f  WER %5.1f %%\n", g_warm.seconds / g_audioSeconds,
        wordErrorRate(g_warm.heard));
    printPerFile("PocketSphinx", g_warm.heard);
    std::printf("engine cold (load per file)   RTF %.3f  WER %5.1f %%\n", g_cold.seconds / g_audioSeconds,
        wordErrorRate(g_cold.heard));
    std::printf("bare pocketsphinx_continuous  RTF %.3f  WER %5.1f %%\n", g_bare.seconds / g_audioSeconds,
        wordErrorRate(g_bare.heard));
    if (g_bare.seconds > 0 && g_bare.cpuSeconds > 0)
        std::printf("engine cold / bare command    %.2f wall, %.2f processor  (aim: at most 1.10; WER no worse)\n",
            g_cold.seconds / g_bare.seconds, g_cold.cpuSeconds / g_bare.cpuSeconds);
    printInParts();
    printUnseen();
    printDrawn();
    printRunOnPieces();
    printManyDictations();
    std::printf("peak memory: this process %ld MB (%ld MB before any engine), the bare command %ld MB\n",
        peakKilobytes(RUSAGE_SELF) / 1024, baseKilobytes / 1024, bareKilobytes / 1024);
    printCut("Moonshine tiny", g_cutHeard.value(0));
    printCut("PocketSphinx", g_cutHeard.value(1));
    benchmark::Shutdown();
    return 0;
}
