#pragma once

#include <algorithm>
#include <cmath>
#include <random>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace murmela::test {

// Speech no model was trained on, made on the spot by espeak-ng, as 16 kHz mono 16-bit PCM.

/// What espeak-ng says in `voice` at `wordsPerMinute` (it speaks at 22,050 Hz; resampled here);
/// empty when it cannot speak.
inline QByteArray spokenPcm(const QString &voice, int wordsPerMinute, const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(wordsPerMinute), QStringLiteral("--stdout"),
            text});
    if (!espeak.waitForFinished(20000) || espeak.exitCode() != 0)
        return {};
    const QByteArray wav = espeak.readAllStandardOutput();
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

} // namespace murmela::test
