#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>

namespace murmela {

// A speech decoder closes an utterance on the quiet after it: speech that runs to the last sample
// (a hold-to-talk key let go on the last word) loses accuracy on that word. Whatever a decoder is
// given to finish with, on the device or in the cloud stream, ends with this much quiet: the
// recording's own quiet tail where it has one, else silence appended.
class ClosingSilence final
{
public:
    static constexpr int kMilliseconds = 300;

    /// How many samples of silence 16-bit mono PCM at `sampleRate` lacks at its end.
    static std::size_t missing(const std::int16_t *pcm, std::size_t count, int sampleRate);
    /// Appends what `pcm` lacks.
    static void complete(std::vector<std::int16_t> &pcm, int sampleRate);
    /// The silence, as little-endian bytes, that PCM ending in the bytes `ending` lacks.
    static QByteArray lackedBy(const QByteArray &ending, int sampleRate);
};

} // namespace murmela
