#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include <netdb.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>

#include "base/Error.h"
#include "base/Paths.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/FallbackSpeechBackend.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/OnnxRuntime.h"
#include "dictation/engines/OnnxRuntimeEnvironment.h"
#include "dictation/engines/PauseSegmenter.h"
#include "dictation/engines/PocketSphinxBackend.h"
#include "dictation/engines/SpeechSegments.h"
#include "dictation/engines/TranscriptSeam.h"
#include "support/AudioSignals.h"
#include "support/LoggedText.h"
#include "support/SpokenSpeech.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestCoro.h"

using murmela::AudioRecorder;
using murmela::Error;
using murmela::FallbackSpeechBackend;
using murmela::LocalEngine;
using murmela::LocalEngineError;
using murmela::MoonshineBackend;
using murmela::PocketSphinxBackend;
using murmela::RecognitionResult;
using murmela::SampleRange;
using murmela::SpeechRecognizer;
using murmela::SpeechRecognizerBackend;
using murmela::WhisperDecodingOptions;
using murmela::test::runTask;
using murmela::test::wordsInOrder;

namespace {

std::mutex g_resolvedMutex;
QStringList g_resolved;

QStringList hostsResolved()
{
    std::lock_guard lock(g_resolvedMutex);
    return g_resolved;
}

} // namespace

// The program's resolver (exported to the libraries it opens): every host a library looks up is
// kept for the test and found nowhere, so that nothing here reaches a network.
extern "C" int getaddrinfo(const char *node, const char *, const struct addrinfo *, struct addrinfo **)
{
    std::lock_guard lock(g_resolvedMutex);
    g_resolved.append(QString::fromUtf8(node ? node : "(none)"));
    return EAI_FAIL;
}

namespace {

// Debian's pocketsphinx-testdata: five sentences read aloud, and a short command.
const QString kData = QStringLiteral("/usr/share/pocketsphinx/test/data/");

QStringList wordsOf(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z0-9']+")), Qt::SkipEmptyParts);
}

// Word-level edit distance: substitutions, insertions and deletions.
int wordErrors(const QStringList &reference, const QStringList &heard)
{
    std::vector<int> row(size_t(heard.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)]
                = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (reference[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The samples of a WAV file (after its 44-byte header) or of a raw file.
QByteArray pcmOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return path.endsWith(QLatin1String(".wav")) ? bytes.mid(44) : bytes;
}

// `bytes` of white noise up to `amplitude` steps either way, the same at every run.
QByteArray noisePcm(qsizetype bytes, int amplitude)
{
    QByteArray noise(bytes, '\0');
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-amplitude, amplitude);
    for (qsizetype i = 0; i + 1 < noise.size(); i += 2)
        qToLittleEndian(qint16(sample(random)), noise.data() + i);
    return noise;
}

struct Sample
{
    QString path;
    QStringList reference;
};

QList<Sample> librivox()
{
    QList<Sample> samples;
    QFile ids(kData + QStringLiteral("librivox/fileids"));
    QFile transcription(kData + QStringLiteral("librivox/transcription"));
    if (!ids.open(QIODevice::ReadOnly) || !transcription.open(QIODevice::ReadOnly))
        return samples;
    const QStringList names = QString::fromUtf8(ids.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList lines = QString::fromUtf8(transcription.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < names.size() && i < lines.size(); ++i) {
        QString text = lines[i];
        text.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)\\s*$")));
        text.remove(QStringLiteral("</s>"));
        text.remove(QStringLiteral("<s>"));
        samples.append(
            {kData + QStringLiteral("librivox/") + names[i].trimmed() + QStringLiteral(".wav"), wordsOf(text)});
    }
    return samples;
}

// The names in the process's environment, in order.
QByteArrayList environmentNames()
{
    QByteArrayList names;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        names.append(variable.left(variable.indexOf('=')));
    }
    return names;
}

QString joined(const QList<RecognitionResult> &results)
{
    return results.isEmpty() ? QString() : results.first().text;
}

} // namespace

class TestMoonshine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        // The runtime is opened below, once for this program: in a temporary folder of the test's.
        m_savedTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
        QVERIFY2(QFile::exists(kData + QStringLiteral("goforward.raw")), "install pocketsphinx-testdata");
        const QString folder = MoonshineBackend().resolveModelFolder(LocalEngine::kModelIdentifier);
        QVERIFY2(!folder.isEmpty(), "run scripts/third-party.sh for the Moonshine model");
        // The engine a load names is the one that loads, not the identifier passed around.
        QCOMPARE(FallbackSpeechBackend::makeDefault()->engineFor(LocalEngine::kModelIdentifier),
            QStringLiteral("Moonshine tiny"));
        // As main() does. The load then adds and removes no variable: either can move the
        // environment's array under a thread reading it without Qt's lock (Xlib opening a display
        // as the model loads at start-up).
        murmela::OnnxRuntime::prepareEnvironment();
        const QByteArrayList namesBefore = environmentNames();
        char **const arrayBefore = environ;
        m_recognizer = MoonshineBackend().loadNow(LocalEngine::kModelIdentifier);
        QVERIFY(m_recognizer);
        QCOMPARE(environmentNames(), namesBefore);
        QVERIFY(environ == arrayBefore);
        QVERIFY(m_recognizer->engineName().startsWith(QLatin1String("Moonshine tiny (ONNX Runtime ")));
        // Both models load edited (see OnnxModelEdit): every decode below goes through the edits.
        QVERIFY2(!murmela::test::loggedText().contains(QLatin1String("loaded as stored")),
            qPrintable(murmela::test::loggedText().right(400)));
        MoonshineBackend::Options alone;
        alone.readAhead = false;
        m_alone = MoonshineBackend(alone).loadNow(LocalEngine::kModelIdentifier);
        QCOMPARE(m_recognizer->languages(), QStringList {QStringLiteral("en")});
    }

    void cleanupTestCase()
    {
        // Nor at any time of the whole run, its decodes and the runtime's timers included.
        QCOMPARE(hostsResolved(), QStringList());
        m_recognizer.reset();
        m_alone.reset();
        m_home.reset();
        qputenv("TMPDIR", m_savedTemporary);
    }

    // The runtime's telemetry session file goes to a folder of our own, not to the temporary
    // folder every user shares, and the temporary folder is the user's again afterwards.
    void runtimeLeavesNothingInTheSharedTemporaryFolder()
    {
        QCOMPARE(qgetenv("TMPDIR"), QFile::encodeName(m_temporary.path()));
        QCOMPARE(
            QDir(m_temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QFileInfo(murmela::Paths::cacheDir() + QStringLiteral("/onnxruntime")).isDir());
    }

    // A decode calls no one: the runtime's telemetry never starts, so it keeps no device
    // identifier in the home folder and looks up no host.
    void aDecodeCallsNoOne()
    {
        QVERIFY(!transcribe(pcmOf(kData + QStringLiteral("goforward.raw"))).isEmpty());
        QVERIFY2(!QDir::home().exists(QStringLiteral(".cache/Microsoft")), "the runtime keeps a device identifier");
        QCOMPARE(QDir(murmela::Paths::cacheDir() + QStringLiteral("/onnxruntime"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(hostsResolved(), QStringList());
    }

    void transcribesReadSpeechWithCapitalsAndPunctuation()
    {
        QList<Sample> samples = librivox();
        QCOMPARE(samples.size(), 5);
        samples.prepend({kData + QStringLiteral("goforward.raw"), wordsOf(QStringLiteral("go forward ten meters"))});
        int errors = 0;
        int total = 0;
        int marked = 0;
        for (const Sample &sample : samples) {
            const QString text = transcribe(pcmOf(sample.path));
            const int own = wordErrors(sample.reference, wordsOf(text));
            qInfo().noquote() << QFileInfo(sample.path).fileName() << own << "errors:" << text;
            if (sample.path.endsWith(QLatin1String(".wav"))) {
                errors += own;
                total += int(sample.reference.size());
            } else {
                QVERIFY2(own <= 1, qPrintable(text));
            }
            QVERIFY2(!text.isEmpty() && text.front().isUpper(), qPrintable(text));
            if (QStringLiteral(".?!").contains(text.back()))
                ++marked;
        }
        // The model punctuates on its own; where it leaves a sentence open, the polish closes it.
        QVERIFY2(marked >= samples.size() - 1, qPrintable(QString::number(marked)));
        QCOMPARE(total, 71);
        // The runtime picks its kernels by processor (AVX2 or AVX-512), and on a hard sentence that
        // flips a word or two: 5 errors on one machine are 6 on another, every run. The bound is the
        // model's quality (about one word in ten), not one processor's reading.
        QVERIFY2(errors <= 7, qPrintable(QStringLiteral("%1 word errors in %2 words").arg(errors).arg(total)));
    }

    // Long dictations are cut at pauses and joined: nothing dropped, nothing said twice.
    void longSpeechKeepsEverySentenceOnce_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("about 25 s") << 1;
        QTest::newRow("about 60 s") << 3;
    }

    void longSpeechKeepsEverySentenceOnce()
    {
        QFETCH(int, rounds);
        QByteArray pcm;
        QStringList reference;
        const QByteArray pause(16000, '\0'); // half a second between sentences
        for (int round = 0; round < rounds; ++round) {
            for (const Sample &sample : librivox()) {
                pcm += pcmOf(sample.path) + pause;
                reference += sample.reference;
            }
        }
        const QStringList heard = wordsOf(transcribe(pcm));
        const qsizetype inOrder = wordsInOrder(reference, heard);
        QVERIFY2(inOrder >= reference.size() * 9 / 10,
            qPrintable(QStringLiteral("%1 of %2 words in order").arg(inOrder).arg(reference.size())));
        QVERIFY2(heard.size() <= reference.size() * 11 / 10,
            qPrintable(QStringLiteral("%1 words heard for %2 spoken").arg(heard.size()).arg(reference.size())));
    }

    // A recording cut at its pauses and decoded a part at a time, as while the user speaks, says
    // what the whole recording decoded at once says; so does one whose last part closes in the
    // short pause the user lets go of the key in.
    void partsDecodedAloneSayWhatTheWholeSays_data()
    {
        QTest::addColumn<double>("lastPause"); // seconds of quiet after the last sentence

        QTest::newRow("ending in a pause that is cut") << 0.8;
        QTest::newRow("ending in half a pause") << 0.3;
    }

    void partsDecodedAloneSayWhatTheWholeSays()
    {
        QFETCH(double, lastPause);
        QByteArray pcm;
        QStringList reference;
        const QByteArray pause(int(16000 * 2 * 0.8), '\0');
        for (const Sample &sample : librivox()) {
            if (!pcm.isEmpty())
                pcm += pause;
            pcm += pcmOf(sample.path);
            reference += sample.reference;
        }
        pcm += QByteArray(int(16000 * 2 * lastPause), '\0');
        const std::vector<float> samples = murmela::test::levelsOf(pcm);
        murmela::PauseSegmenter segmenter;
        std::vector<std::size_t> cuts = segmenter.feed(samples.data(), samples.size());
        QVERIFY2(cuts.size() >= 2, qPrintable(QStringLiteral("%1 cuts").arg(cuts.size())));
        // As at the release: the last part closes in the pause it ends in; the quiet after the
        // last cut is not decoded.
        if (const std::optional<std::size_t> closing = segmenter.cutIfEndedNow())
            cuts.push_back(*closing);
        else if (segmenter.soundSinceCut())
            cuts.push_back(samples.size());
        QStringList inParts;
        std::size_t begin = 0;
        for (const std::size_t end : cuts) {
            inParts += wordsOf(transcribe(pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2))));
            begin = end;
        }
        const QStringList whole = wordsOf(transcribeAlone(pcm));
        const int partsErrors = wordErrors(reference, inParts);
        const int wholeErrors = wordErrors(reference, whole);
        QVERIFY2(partsErrors <= wholeErrors,
            qPrintable(QStringLiteral("in parts %1 errors (%2), whole %3 (%4)")
                           .arg(partsErrors)
                           .arg(inParts.join(QLatin1Char(' ')))
                           .arg(wholeErrors)
                           .arg(whole.join(QLatin1Char(' ')))));
    }

    // The decode of a long recording cuts it into stretches: each stretch but the last, decoded from
    // a file of its own as one of that recording (by a recogniser that has decoded the same speech
    // before), says word for word what that decode says of it.
    void aStretchOfARecordingReadsAsItsWholeDecodeReadsIt()
    {
        // A fifth of a second of a room's noise between the sentences, as a microphone hears it.
        const QByteArray pause = noisePcm(16000 * 2 / 5, 400);
        QByteArray pcm;
        for (int round = 0; round < 3; ++round) {
            for (const Sample &sample : librivox())
                pcm += pcmOf(sample.path) + pause;
        }
        pcm += QByteArray(16000, '\0');
        const std::vector<float> samples = murmela::test::levelsOf(pcm);
        // As the decode cuts it (it ends in quiet: nothing is put after it).
        const std::vector<SampleRange> ranges
            = murmela::splitAtPauses(samples.data(), samples.size(), 16000 * 25, 1600);
        QVERIFY(ranges.size() >= 3);
        const QList<RecognitionResult> whole
            = m_alone->transcribe(writeWav(pcm), WhisperDecodingOptions::forLanguage(std::nullopt), {});
        QCOMPARE(whole.size(), 1);
        QCOMPARE(whole.first().segments.size(), qsizetype(ranges.size()));
        QVERIFY(!joined(m_recognizer->transcribe(writeWav(pcm), WhisperDecodingOptions::forLanguage(std::nullopt), {}))
                     .isEmpty());
        WhisperDecodingOptions asStretch = WhisperDecodingOptions::forLanguage(std::nullopt);
        asStretch.stretchOfRecording = true;
        for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
            const QByteArray stretch
                = pcm.mid(qsizetype(ranges[i].begin * 2), qsizetype((ranges[i].end - ranges[i].begin) * 2));
            QCOMPARE(joined(m_recognizer->transcribe(writeWav(stretch), asStretch, {})),
                whole.first().segments.at(qsizetype(i)).text);
        }
    }

    // A part is decoded again and again as the speech after it grows; each decode checks what an
    // earlier one of the same sound heard in a few runs of the model instead of a token at a time,
    // and says what a decode of that sound alone says. So does a part heard with the speech before
    // it, which the decode of the part before heard.
    void aDecodeReadsAheadFromAnEarlierOneAsItWouldAlone_data()
    {
        QTest::addColumn<int>("earlierSentences"); // decoded before, from the first
        QTest::addColumn<double>("earlierQuiet"); // seconds of the pause after them it heard
        QTest::addColumn<int>("partFrom"); // the sentence the part begins with

        QTest::newRow("after its first sentences") << 2 << 0.3 << 0;
        QTest::newRow("after its first sentence, cut in its pause") << 1 << 0.05 << 0;
        QTest::newRow("after a longer stretch of the same speech") << 4 << 0.3 << 0;
        QTest::newRow("within a stretch that began a sentence before it") << 3 << 0.3 << 1;
        QTest::newRow("after other speech") << 0 << 0.0 << 0;
    }

    void aDecodeReadsAheadFromAnEarlierOneAsItWouldAlone()
    {
        QFETCH(int, earlierSentences);
        QFETCH(double, earlierQuiet);
        QFETCH(int, partFrom);
        const QList<Sample> samples = librivox();
        QCOMPARE(samples.size(), 5);
        const QByteArray pause(int(16000 * 2 * 0.6), '\0');
        const auto spoken = [&](int from, int count, double quiet) {
            QByteArray pcm;
            for (int i = from; i < from + count; ++i)
                pcm += (i > from ? pause : QByteArray()) + pcmOf(samples[i].path);
            return pcm + QByteArray(int(16000 * 2 * quiet), '\0');
        };
        const QByteArray part = spoken(partFrom, 3, 0.3);
        const QByteArray earlier
            = earlierSentences ? spoken(0, earlierSentences, earlierQuiet) : pcmOf(samples[4].path);

        const QString expected = transcribeAlone(part);
        QVERIFY(wordsOf(expected).size() > 30);

        // The runs of several tokens quantize the model's activations over all of them, so a near
        // tie (a lead of a tenth of a point) can fall the other way: a word at most, no more.
        const auto nearlyAsAlone = [&](const QString &heard, const QString &aloneHeard) {
            const int differ = wordErrors(wordsOf(aloneHeard), wordsOf(heard));
            return differ <= 1
                ? QString()
                : QStringLiteral("%1 words differ: \"%2\" against \"%3\" alone").arg(differ).arg(heard, aloneHeard);
        };
        // A recogniser of its own, that has heard nothing but what this row gives it.
        const std::shared_ptr<SpeechRecognizer> reading = MoonshineBackend().loadNow(LocalEngine::kModelIdentifier);
        const auto readingHeard = [&](const QByteArray &pcm) {
            return joined(reading->transcribe(writeWav(pcm), WhisperDecodingOptions::forLanguage(std::nullopt), {}));
        };
        QVERIFY(!readingHeard(earlier).isEmpty());
        QString differs = nearlyAsAlone(readingHeard(part), expected);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // And so does the earlier sound decoded again.
        differs = nearlyAsAlone(readingHeard(earlier), transcribeAlone(earlier));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // Speech no one trained on, decoded whole and in the parts a dictation is cut into: every
    // sentence is heard, and the parts say no less than the whole.
    void everySentenceIsHeardWholeAndInParts_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QStringList>("sentences");

        const QString source = qEnvironmentVariable("MURMELA_SOURCE_DIR");
        const QStringList drawer {QStringLiteral("Remember to lock the back window when you go out."),
            QStringLiteral("He spent the whole afternoon fixing the kitchen drawer.")};
        for (const char *name : {"two-sentences-model-stops", "recorded-part-two-sentences"}) {
            const QByteArray pcm
                = pcmOf(source + QStringLiteral("/tests/dictation/engines/speech/%1.wav").arg(QLatin1String(name)));
            QTest::newRow(name) << pcm << drawer;
        }

        struct Said
        {
            QString text;
            double pauseAfter;
        };
        const auto say = [](const QString &voice, int rate, const QList<Said> &said) {
            QByteArray pcm = murmela::test::quietPcm(0.3);
            QStringList sentences;
            for (const Said &part : said) {
                pcm += murmela::test::spokenPcm(voice, rate, part.text) + murmela::test::quietPcm(part.pauseAfter);
                sentences += part.text;
            }
            murmela::test::addRoomHiss(pcm);
            return std::pair {pcm, sentences};
        };
        const std::pair<const char *, std::pair<QByteArray, QStringList>> rows[] = {
            {"three sentences, short and long pauses",
                say(QStringLiteral("en-us"), 165,
                    {{QStringLiteral("The train to the coast leaves at nine."), 0.4},
                        {QStringLiteral("Bring a warm coat and some water."), 0.8},
                        {QStringLiteral("We will be back before the sun goes down."), 0.5}})},
            {"a pause inside a sentence",
                say(QStringLiteral("en-gb"), 160,
                    {{QStringLiteral("If the weather holds in the morning"), 0.6},
                        {QStringLiteral("we should call a taxi to the hotel"), 0.5},
                        {QStringLiteral("and then walk down to the harbour."), 0.4}})},
            {"run-on speech",
                say(QStringLiteral("en-us+f3"), 175,
                    {{QStringLiteral("My sister bought a small red car last week and she drives it to work every "
                                     "day because the bus is always late in the winter"),
                        0.3}})},
            {"two voices' worth of pauses",
                say(QStringLiteral("en-gb-x-rp"), 150,
                    {{QStringLiteral("Please send the report to the whole team."), 0.35},
                        {QStringLiteral("They need the numbers for the meeting tomorrow."), 1.0},
                        {QStringLiteral("Thank you for your help."), 0.4}})},
        };
        for (const auto &[name, row] : rows) {
            QVERIFY2(!row.first.isEmpty(), "install espeak-ng");
            QTest::newRow(name) << row.first << row.second;
        }
    }

    void everySentenceIsHeardWholeAndInParts()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(QStringList, sentences);
        QVERIFY(!pcm.isEmpty());
        const std::vector<float> samples = murmela::test::levelsOf(pcm);
        // Cut as a dictation is, at its pauses while it records and the last part at the release,
        // into parts as short as a cut ever made (3 s), the hardest for the model.
        murmela::PauseSegmenter segmenter({.windowSamples = 480, .pauseSamples = 8000, .minimumPartSamples = 48000});
        std::vector<std::size_t> cuts = segmenter.feed(samples.data(), samples.size());
        if (const std::optional<std::size_t> closing = segmenter.cutIfEndedNow())
            cuts.push_back(*closing);
        else if (segmenter.soundSinceCut())
            cuts.push_back(samples.size());
        QString inParts;
        std::size_t begin = 0;
        for (const std::size_t end : cuts) {
            inParts
                = murmela::joinAtSeam(inParts, transcribe(pcm.mid(qsizetype(begin * 2), qsizetype((end - begin) * 2))));
            begin = end;
        }
        const QString whole = transcribeAlone(pcm);
        qInfo().noquote() << cuts.size() << "part(s):" << inParts << "| whole:" << whole;
        QStringList reference;
        for (const QString &sentence : std::as_const(sentences)) {
            const QStringList words = wordsOf(sentence);
            reference += words;
            for (const QString &heard : {whole, inParts})
                QVERIFY2(2 * wordsInOrder(words, wordsOf(heard)) >= words.size(),
                    qPrintable(QStringLiteral("\"%1\" is missing from \"%2\"").arg(sentence, heard)));
        }
        const int partsErrors = wordErrors(reference, wordsOf(inParts));
        const int wholeErrors = wordErrors(reference, wordsOf(whole));
        qInfo().noquote() << "errors in parts" << partsErrors << "whole" << wholeErrors << "of" << reference.size();
        QVERIFY2(partsErrors <= wholeErrors,
            qPrintable(QStringLiteral("in parts %1 errors, whole %2").arg(partsErrors).arg(wholeErrors)));
    }

    // A recording whose whole decode once looped inside a word ("Oememememe...", over a hundred
    // times) and lost four sentences: no word loops, and the words said are heard as they are in
    // its parts.
    void aLongDecodeNeverLoopsInsideAWord()
    {
        const QString folder
            = qEnvironmentVariable("MURMELA_SOURCE_DIR") + QStringLiteral("/tests/dictation/engines/speech/");
        QFile said(folder + QStringLiteral("ninety-seconds-decode-loops.txt"));
        QVERIFY(said.open(QIODevice::ReadOnly));
        const QStringList reference = wordsOf(QString::fromUtf8(said.readAll()));
        const QString heard = transcribeAlone(pcmOf(folder + QStringLiteral("ninety-seconds-decode-loops.wav")));
        const QStringList words = wordsOf(heard);
        for (const QString &word : words)
            QVERIFY2(word.size() < 20, qPrintable(heard));
        qInfo().noquote() << wordsInOrder(reference, words) << "of" << reference.size() << "words heard in order";
        // Looping, it heard 160 of the 286 words in order (a recording this rough is misheard often);
        // 186 now.
        QVERIFY2(wordsInOrder(reference, words) >= reference.size() * 6 / 10, qPrintable(heard));
    }

    // Speech that starts at the first sample and ends at the last, as a key pressed late and let
    // go on the last word gives it: the model is unsteady there and may hear next to nothing of a
    // sentence (these it once did), so each is heard, at least half its words in order.
    void aSentenceCutAtItsSoundIsHeard_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QString>("sentence");
        const struct
        {
            const char *voice;
            int rate;
            const char *sentence;
        } rows[] = {
            {"en-gb", 155, "Could you move the meeting to Thursday afternoon?"},
            {"en-us+f3", 175, "The train to the coast leaves at nine."},
            {"en-us+f3", 175, "Could you move the meeting to Thursday afternoon?"},
        };
        for (const auto &row : rows) {
            const QByteArray pcm = murmela::test::cutToSound(
                murmela::test::spokenPcm(QString::fromLatin1(row.voice), row.rate, QString::fromLatin1(row.sentence)));
            QVERIFY2(!pcm.isEmpty(), "install espeak-ng");
            QTest::addRow("%s: %s", row.voice, row.sentence) << pcm << QString::fromLatin1(row.sentence);
        }
    }

    void aSentenceCutAtItsSoundIsHeard()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(QString, sentence);
        const QString heard = transcribe(pcm);
        const QStringList words = wordsOf(sentence);
        QVERIFY2(2 * wordsInOrder(words, wordsOf(heard)) >= words.size(), qPrintable(heard));
    }

    void silenceAndNoiseGiveNoText_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::newRow("silence") << QByteArray(3 * 32000, '\0');
        QTest::newRow("white noise") << noisePcm(3 * 32000, 3000);
    }

    void silenceAndNoiseGiveNoText()
    {
        QFETCH(QByteArray, pcm);
        QCOMPARE(transcribe(pcm), QString());
        // The engine turns that into "no speech", which the session does not insert.
        LocalEngine engine(std::make_shared<MoonshineBackend>());
        const QString path = writeWav(pcm);
        try {
            runTask(engine.transcribeWithSegments(path, std::nullopt));
            QFAIL("expected no speech");
        } catch (const LocalEngineError &error) {
            QCOMPARE(error.kind(), LocalEngineError::Kind::EmptyResult);
        }
    }

    // The runtime's own messages go to the log, not to standard error, which the desktop's
    // journal keeps: a run that fails in a kernel is explained there; one stopped on purpose (a
    // decode no longer wanted because speech went on, about one a second of speech) says nothing.
    void runtimeMessagesGoToTheLogNotStandardError()
    {
        const QString folder = MoonshineBackend().resolveModelFolder(LocalEngine::kModelIdentifier);
        Ort::Session encoder(murmela::OnnxRuntime::environment(),
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("encoder_model.onnx"))).constData(),
            Ort::SessionOptions());
        Ort::AllocatorWithDefaultOptions allocator;
        const std::string inputName = encoder.GetInputNameAllocated(0, allocator).get();
        const std::string outputName = encoder.GetOutputNameAllocated(0, allocator).get();
        std::vector<float> tooShort(4, 0.0f);
        const int64_t shape[] = {1, int64_t(tooShort.size())};
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, tooShort.data(), tooShort.size(), shape, 2);
        const char *inputs[] = {inputName.c_str()};
        const char *outputs[] = {outputName.c_str()};

        const QString loggedBefore = murmela::test::loggedText();
        QTemporaryFile caught;
        QVERIFY(caught.open());
        std::fflush(stderr);
        const int standardError = ::dup(STDERR_FILENO);
        QVERIFY(standardError >= 0);
        ::dup2(caught.handle(), STDERR_FILENO);
        bool failed = false;
        try {
            encoder.Run(Ort::RunOptions(), inputs, &input, 1, outputs, 1);
        } catch (const Ort::Exception &) {
            failed = true;
        }
        murmela::OnnxRuntime::logMessage("Non-zero status code returned while running If node. Name:'optimum::if' "
                                         "Status Message: Exiting due to terminate flag being set to true.");
        // The runtime's own sink writes through the buffered std::clog.
        std::clog.flush();
        std::fflush(stderr);
        ::dup2(standardError, STDERR_FILENO);
        ::close(standardError);
        QVERIFY(failed);
        // Standard error wrote through the same file offset.
        QVERIFY(caught.seek(0));
        QCOMPARE(QString::fromUtf8(caught.readAll()), QString());
        const QString logged = murmela::test::loggedText().mid(loggedBefore.size());
        QVERIFY2(logged.contains(QLatin1String("[INFO] ONNX Runtime: Non-zero status code")), qPrintable(logged));
        QVERIFY2(!logged.contains(QLatin1String("terminate")), qPrintable(logged));
    }

    void aLanguageWithoutModelFails()
    {
        try {
            m_recognizer->transcribe(writeWav(pcmOf(kData + QStringLiteral("goforward.raw"))),
                WhisperDecodingOptions::forLanguage(QStringLiteral("ru")), {});
            QFAIL("expected a failure");
        } catch (const Error &error) {
            QCOMPARE(error.code(), 12);
        }
    }

    void detokenize_data()
    {
        QTest::addColumn<QList<long long>>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << QList<long long> {1, 4, 5, 6, 2} << QStringLiteral("Go forward.");
        QTest::newRow("bytes") << QList<long long> {4, 7, 8, 9} << QStringLiteral("Go é");
        QTest::newRow("control and unknown ids") << QList<long long> {0, 1, 4, 99, -3, 2} << QStringLiteral("Go");
    }

    void detokenize()
    {
        QFETCH(QList<long long>, ids);
        QFETCH(QString, text);
        const std::vector<QByteArray> vocabulary {"<unk>", "<s>", "</s>", "<0x00>", "\xE2\x96\x81Go",
            "\xE2\x96\x81"
            "for",
            "ward.", "\xE2\x96\x81", "<0xC3>", "<0xA9>"};
        QCOMPARE(MoonshineBackend::detokenize(vocabulary, {ids.begin(), ids.end()}), text);
    }

    void splitAtPauses_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("quietAt"); // ten silent samples from here; -1: none
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::newRow("nothing") << 0 << -1 << 0 << 0;
        QTest::newRow("fits") << 60 << -1 << 1 << 1;
        QTest::newRow("exactly the longest") << 100 << -1 << 1 << 1;
        QTest::newRow("cut in the pause") << 150 << 70 << 2 << 2;
        QTest::newRow("no pause: cut within the limit") << 250 << -1 << 3 << 5;
    }

    void splitAtPauses()
    {
        QFETCH(int, count);
        QFETCH(int, quietAt);
        QFETCH(int, fewest);
        QFETCH(int, most);
        std::vector<float> samples(size_t(count), 0.5f);
        if (quietAt >= 0)
            std::fill(samples.begin() + quietAt, samples.begin() + quietAt + 10, 0.0f);
        const std::vector<SampleRange> ranges = murmela::splitAtPauses(samples.data(), samples.size(), 100, 10);
        QVERIFY2(
            int(ranges.size()) >= fewest && int(ranges.size()) <= most, qPrintable(QString::number(ranges.size())));
        size_t begin = 0;
        for (const SampleRange &range : ranges) {
            QCOMPARE(range.begin, begin);
            QVERIFY(range.end > range.begin && range.end - range.begin <= 100);
            begin = range.end;
        }
        QCOMPARE(begin, size_t(count));
        if (quietAt >= 0) {
            QVERIFY2(int(ranges.front().end) >= quietAt && int(ranges.front().end) <= quietAt + 10,
                qPrintable(QString::number(ranges.front().end)));
        }
    }

    // A model that ends its output at the first pause it meets, or loops on a phrase until its cap
    // over the whole stretch: the stretch is decoded again, and what a second try still gets
    // wrong is decoded in halves.
    void aTextThatStopsShortIsDecodedAgainInHalves_data()
    {
        QTest::addColumn<int>("hearsAllFrom"); // the first attempt that hears everything
        // What the attempts before say after the first sentence when they loop instead of stopping.
        QTest::addColumn<QString>("loop");
        QTest::addColumn<int>("decodes");
        const QString phrase = QStringLiteral(" we leave early, we leave early, we leave early, we leave early.");
        const QString syllable = QStringLiteral(" We leave early in the Oememememememememememememe.");
        // Three tries, then split at the longer pause, then the first half at the other.
        QTest::newRow("stops at the first pause") << 99 << QString() << 7;
        QTest::newRow("hears everything") << 0 << QString() << 1;
        QTest::newRow("hears everything on a second try") << 1 << QString() << 2;
        QTest::newRow("hears everything on the last try") << 2 << QString() << 3;
        // Three tries, then the halves, which do not loop but stop at their pause, as above.
        QTest::newRow("loops on a phrase") << 99 << phrase << 7;
        QTest::newRow("loops on a phrase, then hears everything on a second try") << 1 << phrase << 2;
        QTest::newRow("loops inside a word") << 99 << syllable << 7;
        QTest::newRow("loops inside a word, then hears everything on a second try") << 1 << syllable << 2;
    }
    void aTextThatStopsShortIsDecodedAgainInHalves()
    {
        QFETCH(int, hearsAllFrom);
        QFETCH(QString, loop);
        QFETCH(int, decodes);
        // Three sounds of 2 s, the first pause the shorter: 0.6 s and 1.2 s, 0.3 s of quiet around.
        const double layout[] = {-0.3, 2.0, -0.6, 2.0, -1.2, 2.0, -0.3};
        const QStringList said {QStringLiteral("Please lock the back door tonight,"),
            QStringLiteral("We leave early in the morning."), QStringLiteral("Then the whole family drives north.")};
        std::vector<float> samples;
        std::vector<SampleRange> sounds;
        for (const double seconds : layout) {
            const std::size_t begin = samples.size();
            samples.resize(begin + std::size_t(std::abs(seconds) * 16000), 0.0f);
            if (seconds > 0) {
                for (std::size_t i = begin; i < samples.size(); ++i)
                    samples[i] = 0.3f * float(std::sin(double(i) * 0.2));
                sounds.push_back({begin, samples.size()});
            }
        }
        int calls = 0;
        const auto decode = [&](SampleRange range, const murmela::SoundLayout &, int attempt) {
            ++calls;
            const bool stopsAtPauses = attempt < hearsAllFrom;
            if (!loop.isEmpty() && stopsAtPauses && range.begin <= sounds.front().begin
                && range.end >= sounds.back().end)
                return said.first() + loop;
            QString text;
            for (std::size_t i = 0; i < sounds.size(); ++i) {
                if (sounds[i].begin >= range.begin && sounds[i].end <= range.end) {
                    text = murmela::joinAtSeam(text, said[qsizetype(i)]);
                    if (stopsAtPauses)
                        break;
                }
            }
            return text;
        };
        // Nine letters a second of sound: a sentence heard for 6 s of speech is too short.
        QCOMPARE(murmela::decodeWholly(samples.data(), {0, samples.size()}, 480, 4000, 9.0, 3, 2, decode),
            QStringLiteral("Please lock the back door tonight, we leave early in the morning. Then the whole family "
                           "drives north."));
        QCOMPARE(calls, decodes);
    }

    void trimSilence_data()
    {
        QTest::addColumn<QList<float>>("levels"); // one level a window of ten samples
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::newRow("silence") << QList<float> {0, 0, 0} << 0 << 0;
        QTest::newRow("sound throughout") << QList<float> {0.5f, 0.4f, 0.5f} << 0 << 30;
        QTest::newRow("silence around") << QList<float> {0, 0, 0, 0.5f, 0.3f, 0, 0, 0} << 25 << 55;
        QTest::newRow("a quiet room around")
            << QList<float> {0.004f, 0.004f, 0.004f, 0.2f, 0.004f, 0.004f, 0.004f} << 25 << 45;
        // The quietest window at each end is a soft word: what is below ten times it is speech too.
        QTest::newRow("speech from the first sample to the last")
            << QList<float> {0.01f, 0.2f, 0.5f, 0.3f, 0.01f} << 0 << 50;
        QTest::newRow("a short quiet end is kept") << QList<float> {0, 0.01f, 0.02f, 0} << 0 << 40;
        QTest::newRow("quiet speech before loud speech")
            << QList<float> {0.002f, 0.002f, 0.002f, 0.02f, 0.002f, 0.5f, 0.002f, 0.002f, 0.002f} << 25 << 65;
        QTest::newRow("loud speech before quiet speech")
            << QList<float> {0, 0, 0, 0.5f, 0.002f, 0.02f, 0.002f, 0.002f, 0.002f} << 25 << 65;
        QTest::newRow("quiet speech in a quieter room than loud speech")
            << QList<float> {0, 0, 0, 0.01f, 0, 0.006f, 0.3f, 0.006f, 0.006f, 0.006f} << 25 << 75;
        // Steady noise alone cannot be told from steady speech: nothing is cut.
        QTest::newRow("a room of noise") << QList<float> {0.004f, 0.004f, 0.004f, 0.004f} << 0 << 40;
        QTest::newRow("hum below the floor") << QList<float> {0.0005f, 0.0005f} << 0 << 0;
    }

    void trimSilence()
    {
        QFETCH(QList<float>, levels);
        QFETCH(int, begin);
        QFETCH(int, end);
        std::vector<float> samples;
        for (const float level : levels) {
            for (int i = 0; i < 10; ++i)
                samples.push_back(i % 2 ? level : -level);
        }
        const SampleRange range = murmela::trimSilence(samples.data(), samples.size(), 10, 5);
        QCOMPARE(int(range.begin), begin);
        QCOMPARE(int(range.end), end);
    }

    // Words after a long silence at the press are heard (the model alone ends at once there),
    // and a sentence spoken softly before a louder one is not cut away with the silence.
    void speechAroundSilenceIsHeard_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QStringList>("reference");
        QTest::addColumn<int>("allowedErrors");
        const QByteArray silence(2 * 32000, '\0');
        const Sample last = librivox().last();
        QTest::newRow("after a long silence") << silence + pcmOf(last.path) + silence << last.reference << 1;
        // The command 20 dB down (peaks at -41 dBFS, below the next one's room), then the
        // loudest sentence (peaks at -12 dBFS over a room at -43).
        const Sample loud = librivox().at(3);
        QByteArray quiet = pcmOf(kData + QStringLiteral("goforward.raw"));
        for (qsizetype i = 0; i + 1 < quiet.size(); i += 2) {
            const qint16 value = qint16(qint16(quint8(quiet[i]) | (quint8(quiet[i + 1]) << 8)) / 10); // 20 dB down
            quiet[i] = char(value & 0xff);
            quiet[i + 1] = char((value >> 8) & 0xff);
        }
        QTest::newRow("a quiet sentence before a louder one")
            << quiet + QByteArray(16000, '\0') + pcmOf(loud.path)
            << wordsOf(QStringLiteral("go forward ten meters")) + loud.reference << 2;
    }

    void speechAroundSilenceIsHeard()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(QStringList, reference);
        QFETCH(int, allowedErrors);
        const QString text = transcribe(pcm);
        QVERIFY2(wordErrors(reference, wordsOf(text)) <= allowedErrors, qPrintable(text));
    }

    // A missing or damaged model leaves PocketSphinx to dictate; with
    // neither engine the load fails with both reasons.
    void fallsBackToPocketSphinx_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("model missing") << QStringLiteral("remove") << QStringLiteral("not installed");
        QTest::newRow("model damaged") << QStringLiteral("damage") << QStringLiteral("could not load");
    }

    void fallsBackToPocketSphinx()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString source = MoonshineBackend().resolveModelFolder(LocalEngine::kModelIdentifier);
        for (const QString &name : {QStringLiteral("encoder_model.onnx"), QStringLiteral("decoder_model_merged.onnx"),
                 QStringLiteral("tokens.txt")})
            QVERIFY(QFile::copy(QDir(source).filePath(name), dir.filePath(name)));
        MoonshineBackend::Options options;
        options.modelFolders = {dir.path()};
        if (damage == QLatin1String("remove")) {
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("encoder_model.onnx"))));
        } else {
            QFile encoder(dir.filePath(QStringLiteral("encoder_model.onnx")));
            QVERIFY(encoder.open(QIODevice::ReadWrite));
            QVERIFY(encoder.resize(encoder.size() / 3));
        }

        FallbackSpeechBackend chain(
            {std::make_shared<MoonshineBackend>(options), std::make_shared<PocketSphinxBackend>()});
        const std::shared_ptr<SpeechRecognizer> recognizer = chain.loadNow(LocalEngine::kModelIdentifier);
        QCOMPARE(recognizer->engineName(), QStringLiteral("PocketSphinx"));
        if (damage == QLatin1String("remove"))
            QCOMPARE(chain.engineFor(LocalEngine::kModelIdentifier), QStringLiteral("PocketSphinx US English"));
        const QString log = murmela::test::loggedText();
        QVERIFY2(log.contains(QStringLiteral("On-device speech engine unavailable: ")), qPrintable(log.right(400)));
        QVERIFY2(log.contains(reason), qPrintable(log.right(400)));
        QVERIFY(log.contains(QStringLiteral("On-device speech falls back to PocketSphinx")));

        FallbackSpeechBackend neither(
            {std::make_shared<MoonshineBackend>(options), std::make_shared<PocketSphinxBackend>(dir.path())});
        try {
            neither.loadNow(LocalEngine::kModelIdentifier);
            QFAIL("expected a failure");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
            QVERIFY2(error.message().contains(PocketSphinxBackend::modelPackage()), qPrintable(error.message()));
        }
    }

private:
    QString writeWav(const QByteArray &pcm)
    {
        const QString path = m_dir.filePath(QStringLiteral("clip-%1.wav").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) < 0)
            return {};
        return path;
    }

    QString transcribe(const QByteArray &pcm)
    {
        return joined(m_recognizer->transcribe(writeWav(pcm), WhisperDecodingOptions::forLanguage(std::nullopt), {}));
    }

    // As decoded for the first time, reading ahead from no earlier decode: the whole that parts
    // decoded before it are held against.
    QString transcribeAlone(const QByteArray &pcm)
    {
        return joined(m_alone->transcribe(writeWav(pcm), WhisperDecodingOptions::forLanguage(std::nullopt), {}));
    }

    std::unique_ptr<murmela::test::TempHome> m_home;
    QTemporaryDir m_temporary;
    QByteArray m_savedTemporary;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::shared_ptr<SpeechRecognizer> m_alone;
    QTemporaryDir m_dir;
    int m_files = 0;
};

MURMELA_TEST_GUILESS_MAIN(TestMoonshine)
#include "tst_moonshine.moc"
