#include "dictation/audio/ClosingSilence.h"

#include <algorithm>
#include <cstring>

namespace murmela {

namespace {

// A 10 ms window is quiet below about -50 dBFS: a room, not a word's fading end.
constexpr double kQuietMeanSquare = 104.0 * 104.0;

// Digital silence, as the recorder writes before the microphone opens: what the on-device models
// were measured with.
std::vector<std::int16_t> silence(std::size_t count)
{
    return std::vector<std::int16_t>(count, 0);
}

} // namespace

std::size_t ClosingSilence::missing(const std::int16_t *pcm, std::size_t count, int sampleRate)
{
    const std::size_t wanted = std::size_t(std::max(sampleRate, 1)) * kMilliseconds / 1000;
    const std::size_t window = std::max<std::size_t>(std::size_t(std::max(sampleRate, 1)) / 100, 1);
    std::size_t quiet = 0;
    while (quiet < wanted && quiet < count) {
        const std::size_t take = std::min(window, count - quiet);
        double energy = 0;
        for (std::size_t i = count - quiet - take; i < count - quiet; ++i)
            energy += double(pcm[i]) * double(pcm[i]);
        if (energy / double(take) >= kQuietMeanSquare)
            break;
        quiet += take;
    }
    return wanted - std::min(quiet, wanted);
}

void ClosingSilence::complete(std::vector<std::int16_t> &pcm, int sampleRate)
{
    const std::vector<std::int16_t> tail = silence(missing(pcm.data(), pcm.size(), sampleRate));
    pcm.insert(pcm.end(), tail.begin(), tail.end());
}

QByteArray ClosingSilence::lackedBy(const QByteArray &ending, int sampleRate)
{
    // Whole samples from the end: an odd first byte is half of one.
    std::vector<std::int16_t> samples(std::size_t(ending.size() / 2));
    std::memcpy(samples.data(), ending.constData() + (ending.size() % 2), samples.size() * 2);
    const std::vector<std::int16_t> tail = silence(missing(samples.data(), samples.size(), sampleRate));
    QByteArray bytes;
    bytes.reserve(qsizetype(tail.size() * 2));
    for (const std::int16_t sample : tail) {
        bytes.append(char(quint16(sample) & 0xff));
        bytes.append(char(quint16(sample) >> 8));
    }
    return bytes;
}

} // namespace murmela
