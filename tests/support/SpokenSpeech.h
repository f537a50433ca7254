#pragma once

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <vector>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace murmela::test {

// Speech no model was trained on, made on the spot by espeak-ng, as 16 kHz mono 16-bit PCM.

/// espeak-ng's WAV of `text`; empty when it cannot speak.
inline QByteArray espeakWav(const QString &voice, int wordsPerMinute, const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(wordsPerMinute), QStringLiteral("--stdout"),
            text});
    if (!espeak.waitForFinished(20000) || espeak.exitCode() != 0)
        return {};
    return espeak.readAllStandardOutput();
}

/// What espeak-ng says in `voice` at `wordsPerMinute` (it speaks at 22,050 Hz; resampled here);
/// empty when it cannot speak.
inline QByteArray spokenPcm(const QString &voice, int wordsPerMinute, const QString &text)
{
    // The first utterance a process has espeak-ng make comes out with other samples in every run
    // (the same length); every later one is the same bit for bit. One is made and thrown away, so
    // that a test hears the same speech in every run.
    static std::once_flag warmed;
    std::call_once(warmed, [] { (void)espeakWav(QStringLiteral("en-us"), 160, QStringLiteral("Ready.")); });
    const QByteArray wav = espeakWav(voice, wordsPerMinute, text);
    if (wav.size() <= 48)
        return {};
    const auto *in = reinterpret_cast<const qint16 *>(wav.constData() + 44);
    const qsizetype inCount = (wav.size() - 44) / 2;
    const qsizetype outCount = inCount * 16000 / 22050;
    QByteArray pcm(outCount * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < outCount; ++i) {
        const double at = double(i) * 22050.0 / 16000.0;
        const qsizetype j = std::min<qsizetype>(qsizetype(at), inCount - 2);
        const double f = at - double(j);
        out[i] = qint16(std::lround(in[j] * (1 - f) + in[j + 1] * f));
    }
    return pcm;
}

/// Digital silence of `seconds`.
inline QByteArray quietPcm(double seconds)
{
    return QByteArray(qsizetype(16000 * seconds) * 2, '\0');
}

/// Adds a room's hiss of about one step either way, as a microphone hears between words.
inline void addRoomHiss(QByteArray &pcm)
{
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    std::minstd_rand noise(7);
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(std::clamp(int(samples[i]) + int(noise() % 3) - 1, -32768, 32767));
}

/// The samples from the first to the last that is not quiet (beyond `floor` steps).
inline QByteArray cutToSound(const QByteArray &pcm, int floor = 64)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    qsizetype first = 0;
    qsizetype last = pcm.size() / 2;
    while (first < last && std::abs(samples[first]) <= floor)
        ++first;
    while (last > first && std::abs(samples[last - 1]) <= floor)
        --last;
    return pcm.mid(first * 2, (last - first) * 2);
}

/// How many words of `reference` `heard` holds in the same order (longest common subsequence).
inline qsizetype wordsInOrder(const QStringList &reference, const QStringList &heard)
{
    std::vector<qsizetype> row(std::size_t(heard.size()) + 1, 0);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        qsizetype diagonal = 0;
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)]
                = reference[i - 1] == heard[j - 1] ? diagonal + 1 : std::max(above, row[std::size_t(j - 1)]);
            diagonal = above;
        }
    }
    return row.back();
}

/// Short sentences of everyday speech, 2-4 s each when spoken.
inline const QStringList &everydaySentences()
{
    static const QStringList sentences {QStringLiteral("The train to the coast leaves at nine."),
        QStringLiteral("Bring a warm coat and some water."),
        QStringLiteral("We will be back before the sun goes down."),
        QStringLiteral("Please send the report to the whole team."),
        QStringLiteral("They need the numbers for the meeting tomorrow."),
        QStringLiteral("Remember to lock the back window when you go out."),
        QStringLiteral("He spent the whole afternoon fixing the kitchen drawer."),
        QStringLiteral("The library closes early on public holidays."),
        QStringLiteral("My brother planted three apple trees last spring."),
        QStringLiteral("Could you move the meeting to Thursday afternoon?"),
        QStringLiteral("The children painted a picture of the old bridge."),
        QStringLiteral("She left her umbrella on the bus again.")};
    return sentences;
}

/// A dictation and the words said in it.
struct SpokenDictation
{
    QByteArray pcm;
    QString text;
};

/// A dictation of at least `seconds` in `voice`: 0.3 s of quiet, then the everyday sentences in
/// turn with pauses of 0.35-1 s between them, every fourth a sentence with a pause inside it.
/// Ends on its last word; empty when espeak-ng cannot speak.
inline SpokenDictation spokenDictation(const QString &voice, int wordsPerMinute, int seconds)
{
    static const double pauses[] = {0.35, 0.55, 0.8, 1.0, 0.45, 0.7};
    SpokenDictation dictation {quietPcm(0.3), {}};
    dictation.pcm.reserve(seconds * 32000 + 320000);
    for (int i = 0; dictation.pcm.size() < seconds * 32000; ++i) {
        if (i > 0)
            dictation.pcm += quietPcm(pauses[i % 6]);
        if (i % 4 == 3) {
            const QByteArray first
                = spokenPcm(voice, wordsPerMinute, QStringLiteral("If the weather holds in the morning"));
            const QByteArray second
                = spokenPcm(voice, wordsPerMinute, QStringLiteral("we should call a taxi to the hotel."));
            if (first.isEmpty() || second.isEmpty())
                return {};
            dictation.pcm += first + quietPcm(0.6) + second;
            dictation.text
                += QStringLiteral(" If the weather holds in the morning, we should call a taxi to the hotel.");
            continue;
        }
        const QString &sentence = everydaySentences()[i % everydaySentences().size()];
        const QByteArray spoken = cutToSound(spokenPcm(voice, wordsPerMinute, sentence));
        if (spoken.isEmpty())
            return {};
        dictation.pcm += spoken;
        dictation.text += QLatin1Char(' ') + sentence;
    }
    dictation.text = dictation.text.trimmed();
    return dictation;
}

/// About 30 s of run-on speech in `voice`: the everyday sentences strung together with "and",
/// no quiet over a tenth of a second; 0.3 s of quiet before it, none after. Empty when espeak-ng
/// cannot speak.
inline SpokenDictation runOnDictation(const QString &voice, int wordsPerMinute)
{
    QString text;
    for (const QString &sentence : everydaySentences())
        text += QString(sentence).remove(QLatin1Char('.')).remove(QLatin1Char('?')) + QStringLiteral(" and ");
    text.chop(5);
    const QByteArray spoken = cutToSound(spokenPcm(voice, wordsPerMinute, text));
    if (spoken.isEmpty())
        return {};
    return {quietPcm(0.3) + spoken, text};
}

/// The words of `text` as a word error rate counts them: lower case, no punctuation.
inline QStringList spokenWords(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text.toLower() + QLatin1Char(' ')) {
        if (c.isLetterOrNumber() || c == QLatin1Char('\'')) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    return words;
}

/// The words substituted, left out or added in `heard` against `said` (a word-level edit distance).
inline qsizetype wordErrors(const QStringList &said, const QStringList &heard)
{
    std::vector<qsizetype> row(std::size_t(heard.size() + 1));
    for (qsizetype j = 0; j <= heard.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= said.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)]
                = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[std::size_t(heard.size())];
}

} // namespace murmela::test
