#pragma once

#include <optional>

#include <QByteArray>

#include "platform/AudioInput.h"

namespace murmela {

// The format and samples of a WAV file's first "fmt " chunk and the "data" chunk after it.
struct WavContents
{
    AudioBufferFormat format;
    QByteArray data;
};

namespace WavReader {

// The rates and channel counts a WAV header may declare; anything else is refused before a
// converter sizes its filter by it.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 384000;
inline constexpr int kMaxChannels = 32;

bool isReadableFormat(const AudioBufferFormat &format);

// None when `bytes` is no RIFF WAVE file, has no "fmt " chunk before its "data" chunk, or declares
// a format outside the limits above or of an unknown sample type. A data chunk whose size runs past
// the end gives what is there.
std::optional<WavContents> read(const QByteArray &bytes);

} // namespace WavReader

} // namespace murmela
