#pragma once

#include <cstddef>
#include <vector>

namespace murmela {

// A stretch of samples, [begin, end).
struct SampleRange
{
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const SampleRange &) const = default;
};

/// Cuts `count` samples into stretches of at most `maxSamples`, each cut at the quietest moment
/// of the second half of its stretch (a pause, where there is one), measured over windows of
/// `windowSamples`. Audio that fits is one stretch; no audio is none.
std::vector<SampleRange> splitAtPauses(
    const float *samples, std::size_t count, std::size_t maxSamples, std::size_t windowSamples);

/// The part of `samples` from a `marginSamples` before the first window that holds sound to as
/// much after the last one. At each end a window holds sound when its level reaches about -60 dBFS
/// and either stands 10 dB above the room there (the quietest window within twice the margin of
/// that end) or reaches a twentieth of the loudest window's. So silence and a quiet room at either
/// end are dropped whatever the microphone's gain, and quiet speech before loud speech is kept.
/// An end is kept whole unless it is quiet for more than twice the margin, so that a recording
/// that starts or ends with speech loses none of it. Nothing when no window holds sound.
SampleRange trimSilence(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples);

} // namespace murmela
