#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QtEndian>

#include "platform/AudioInput.h"

// Known test signals and their measurement, for audio tests and benchmarks.
namespace murmela::test {

// `seconds` of a sine of `frequency` Hz and `amplitude` (of full scale) in `format`, the same on
// every channel.
inline QByteArray tone(const AudioBufferFormat &format, double frequency, double seconds, double amplitude = 0.5)
{
    const qsizetype frames = qsizetype(std::llround(seconds * format.sampleRate));
    QByteArray bytes(frames * format.bytesPerFrame(), '\0');
    char *out = bytes.data();
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * double(frame) / format.sampleRate);
        for (int channel = 0; channel < format.channelCount; ++channel) {
            switch (format.sampleType) {
            case AudioBufferFormat::SampleType::uint8:
                *out = char(quint8(std::lround(128.0 + value * 127.0)));
                break;
            case AudioBufferFormat::SampleType::int16:
                qToLittleEndian(qint16(std::lround(value * 32767.0)), out);
                break;
            case AudioBufferFormat::SampleType::int32:
                qToLittleEndian(qint32(std::llround(value * 2147483647.0)), out);
                break;
            case AudioBufferFormat::SampleType::float32: {
                const float sample = float(value);
                std::memcpy(out, &sample, 4);
                break;
            }
            case AudioBufferFormat::SampleType::unknown:
                break;
            }
            out += format.bytesPerSample();
        }
    }
    return bytes;
}

// The samples of a 16-bit PCM block (such as a WAV's data after byte 44).
inline std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    std::vector<qint16> samples(size_t(pcm.size() / 2));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

// The samples of a 16-bit PCM block as the decoders take them, from -1 to 1.
inline std::vector<float> levelsOf(const QByteArray &pcm)
{
    std::vector<float> levels(size_t(pcm.size() / 2));
    const auto *raw = reinterpret_cast<const qint16 *>(pcm.constData());
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = float(raw[i]) / 32768.0f;
    return levels;
}

// The amplitude (of full scale) of the `frequency` component of `samples` (Goertzel).
inline double amplitudeAt(
    const std::vector<qint16> &samples, double sampleRate, double frequency, size_t from = 0, size_t count = 0)
{
    if (count == 0 || from + count > samples.size())
        count = samples.size() > from ? samples.size() - from : 0;
    if (count == 0)
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double current = samples[i] / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power
        = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(count);
}

// The root mean square of `samples` (of full scale).
inline double rmsOf(const std::vector<qint16> &samples, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
    return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
}

// The frequency of a clean tone from its rising zero crossings.
inline double zeroCrossingFrequency(const std::vector<qint16> &samples, double sampleRate, size_t from = 0)
{
    qsizetype first = -1, last = -1;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = qsizetype(i);
            last = qsizetype(i);
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sampleRate / double(last - first) : 0.0;
}

} // namespace murmela::test
