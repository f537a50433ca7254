#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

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

// Where the sound of a stretch lies, by the windows that hold it.
struct SoundLayout
{
    SampleRange sound; // from the first window that holds sound to the end of the last one
    std::size_t soundSamples = 0; // in windows that hold sound: the speech without its pauses
    std::optional<SampleRange> longestQuiet; // the longest quiet between two sounds, none when there is none
};

/// The first and last windows of `samples` that hold sound by trimSilence's rule, without its
/// margins; nothing when no window holds sound.
SampleRange speechBounds(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples);

/// How sound lies in `samples`: its bounds are speechBounds'; inside them a window holds sound by
/// the same rule measured against the room of the whole stretch. Empty when no window holds sound.
SoundLayout layOutSound(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples);

/// What `decode` hears in `range` of `samples` (16 kHz), kept whole: `decode` is given a stretch,
/// its layout and the attempt (0 the first), and says what the model heard in it. A model may end
/// its output at a pause, before the speech ends, or hear next to nothing of a sentence that it
/// hears whole with a slightly different start: a text with fewer than `minLettersPerSecond`
/// letters a second of sound (pauses left out) is decoded again up to `retries` times (attempts 1
/// to `retries`, the longest reading kept); one still short is decoded in two halves, cut in the
/// middle of the longest quiet inside, each checked the same way up to `splits` deep (without the
/// attempts again), and the longer reading is kept. A text that repeats itself is decoded again
/// and in halves the same way, and a reading that does not is kept over one that does. Empty when
/// the stretch holds no sound.
QString decodeWholly(const float *samples, SampleRange range, std::size_t windowSamples, std::size_t marginSamples,
    double minLettersPerSecond, int splits, int retries,
    const std::function<QString(SampleRange range, const SoundLayout &layout, int attempt)> &decode);

} // namespace murmela
