#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/SpokenSpeech.h"

namespace murmela::test {

// Speech drawn afresh at each run from a pool no decode was tuned on: sentences of Debian's
// fortunes-min, spoken in espeak-ng voices and rates the same seed chooses. A seed gives the same
// set again, so a figure can be checked; a fresh one is speech nobody tuned on.
class DrawnSpeech
{
public:
    /// `seed`: the draw; the same seed draws the same sentences, voices, rates and pauses.
    explicit DrawnSpeech(std::uint32_t seed)
        : m_seed(seed)
        , m_random(seed)
    {
    }

    /// The seed a bench was asked for (`--seed N` among its arguments, else MURMELA_BENCH_SEED),
    /// or a fresh one.
    static std::uint32_t seedAsked(const QStringList &arguments)
    {
        const qsizetype at = arguments.indexOf(QStringLiteral("--seed"));
        bool ok = false;
        if (at >= 0 && at + 1 < arguments.size()) {
            const std::uint32_t seed = arguments.at(at + 1).toUInt(&ok);
            if (ok)
                return seed;
        }
        const std::uint32_t seed = qEnvironmentVariable("MURMELA_BENCH_SEED").toUInt(&ok);
        return ok ? seed : std::random_device()();
    }

    /// Every sentence of the pool: 5 to 18 words of letters and common marks (no digits, no
    /// abbreviations, no words in capitals, which espeak-ng spells or reads unlike a speaker).
    /// Empty when fortunes-min is not installed.
    static const QStringList &pool()
    {
        static const QStringList sentences = [] {
            QStringList all;
            const QRegularExpression plain(QStringLiteral("^[A-Z][A-Za-z ,;'-]*[a-z][.!?]$"));
            const QRegularExpression capitals(QStringLiteral("[A-Z]{2}"));
            const QRegularExpression ends(QStringLiteral("(?<=[.!?])\\s+"));
            for (const char *name : {"fortunes", "literature", "riddles"}) {
                QFile file(QStringLiteral("/usr/share/games/fortunes/") + QLatin1String(name));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                for (const QString &entry : QString::fromUtf8(file.readAll()).split(QStringLiteral("\n%\n"))) {
                    QStringList lines;
                    for (const QString &line : entry.split(QLatin1Char('\n'))) {
                        // The name a quotation is signed with is no part of it.
                        if (!line.trimmed().startsWith(QStringLiteral("--")))
                            lines.append(line.trimmed());
                    }
                    for (const QString &sentence : lines.join(QLatin1Char(' ')).split(ends, Qt::SkipEmptyParts)) {
                        const QString text = sentence.simplified();
                        const qsizetype words = text.count(QLatin1Char(' ')) + 1;
                        if (words >= 5 && words <= 18 && plain.match(text).hasMatch()
                            && !capitals.match(text).hasMatch() && !all.contains(text))
                            all.append(text);
                    }
                }
            }
            return all;
        }();
        return sentences;
    }

    std::uint32_t seed() const { return m_seed; }

    /// `count` sentences of the pool, none twice.
    QStringList sentences(int count)
    {
        QStringList drawn = pool();
        std::shuffle(drawn.begin(), drawn.end(), m_random);
        return drawn.mid(0, count);
    }

    /// A voice and its rate in words a minute.
    std::pair<QString, int> voice()
    {
        static const char *const accents[]
            = {"en-us", "en-gb", "en-gb-scotland", "en-gb-x-rp", "en-gb-x-gbclan", "en-gb-x-gbcwmd", "en-029"};
        static const char *const variants[] = {"", "+f2", "+f3", "+m3", "+m5"};
        const QString accent = QLatin1String(accents[pick(std::size(accents))]);
        const QString variant = QLatin1String(variants[pick(std::size(variants))]);
        return {accent + variant, 145 + int(pick(46))};
    }

    /// A dictation of at least `seconds` in one drawn voice: 0.3 s of quiet, then drawn sentences
    /// with pauses of 0.35-1 s between them. Ends on its last word; empty when espeak-ng cannot
    /// speak or the pool is empty.
    SpokenDictation dictation(int seconds)
    {
        const auto [voice, rate] = this->voice();
        SpokenDictation dictation {quietPcm(0.3), {}};
        QStringList drawn = sentences(200);
        for (qsizetype i = 0; dictation.pcm.size() < qsizetype(seconds) * 32000; ++i) {
            if (i == drawn.size())
                return {};
            const QByteArray spoken = cutToSound(spokenPcm(voice, rate, drawn.at(i)));
            if (spoken.isEmpty())
                return {};
            if (i > 0)
                dictation.pcm += quietPcm(0.35 + 0.05 * double(pick(14)));
            dictation.pcm += spoken;
            dictation.text += QLatin1Char(' ') + drawn.at(i);
        }
        dictation.text = dictation.text.trimmed();
        m_lastVoice = voice + QLatin1Char(':') + QString::number(rate);
        return dictation;
    }

    /// The voice and rate of the last dictation drawn ("en-gb+f3:160").
    const QString &lastVoice() const { return m_lastVoice; }

private:
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }

    std::uint32_t m_seed;
    std::mt19937 m_random;
    QString m_lastVoice;
};

} // namespace murmela::test
