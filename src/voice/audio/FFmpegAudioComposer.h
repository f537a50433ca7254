#pragma once

#include "voice/audio/AudioComposer.h"

namespace murmela {

// The composer on FFmpeg's libraries: libavformat reads WAV and M4A and writes M4A, libavcodec
// decodes and encodes with its own "aac" encoder, libswresample makes 16 kHz mono of any input.
// Keeps no state; each call has contexts of its own.
class FFmpegAudioComposer final : public AudioComposer
{
public:
    qint64 durationMilliseconds(const QString &path) override;
    void compose(const QStringList &sources, const QString &output) override;
    QByteArray decodePCM16(const QString &path) override;
};

} // namespace murmela
