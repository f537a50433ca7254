#include "dictation/engines/SpeechSegments.h"

#include <algorithm>
#include <limits>

namespace murmela {

std::vector<SampleRange> splitAtPauses(
    const float *samples, std::size_t count, std::size_t maxSamples, std::size_t windowSamples)
{
    std::vector<SampleRange> ranges;
    if (count == 0)
        return ranges;
    maxSamples = std::max<std::size_t>(maxSamples, 2);
    windowSamples = std::clamp<std::size_t>(windowSamples, 1, maxSamples / 2);
    std::size_t begin = 0;
    while (count - begin > maxSamples) {
        // The window of least energy between half and all of the longest stretch allowed.
        const std::size_t first = begin + maxSamples / 2;
        const std::size_t last = begin + maxSamples - windowSamples;
        std::size_t cut = begin + maxSamples;
        double quietest = std::numeric_limits<double>::max();
        for (std::size_t at = first; at <= last; at += windowSamples / 2 + 1) {
            double energy = 0;
            for (std::size_t i = at; i < at + windowSamples; ++i)
                energy += double(samples[i]) * double(samples[i]);
            if (energy < quietest) {
                quietest = energy;
                cut = at + windowSamples / 2;
            }
        }
        ranges.push_back({begin, cut});
        begin = cut;
    }
    ranges.push_back({begin, count});
    return ranges;
}

SampleRange trimSilence(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples)
{
    windowSamples = std::max<std::size_t>(windowSamples, 1);
    const std::size_t windows = (count + windowSamples - 1) / windowSamples;
    std::vector<double> levels(windows, 0.0);
    double loudest = 0;
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t begin = w * windowSamples;
        const std::size_t end = std::min(count, begin + windowSamples);
        double energy = 0;
        for (std::size_t i = begin; i < end; ++i)
            energy += double(samples[i]) * double(samples[i]);
        levels[w] = energy / double(end - begin);
        loudest = std::max(loudest, levels[w]);
    }
    // Levels are mean squares: a twentieth of the amplitude is a four-hundredth of the power.
    constexpr double kFloor = 1e-3 * 1e-3;
    const double threshold = std::max(kFloor, loudest / 400.0);
    std::size_t first = windows;
    std::size_t last = 0;
    for (std::size_t w = 0; w < windows; ++w) {
        if (levels[w] >= threshold) {
            first = std::min(first, w);
            last = w;
        }
    }
    if (first == windows)
        return {0, 0};
    const std::size_t begin = first * windowSamples;
    const std::size_t end = std::min(count, (last + 1) * windowSamples);
    return {begin > marginSamples ? begin - marginSamples : 0, std::min(count, end + marginSamples)};
}

} // namespace murmela
