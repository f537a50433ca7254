#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "dictation/cloud/CloudEngineClient.h"
#include "voice/audio/VoiceAudioStore.h"

namespace murmela::test {

// `seconds` of a quiet square tone as the recorder's samples: 16 kHz mono 16-bit.
inline QByteArray recorderPCM(double seconds)
{
    const qint32 samples = qint32(16000 * seconds);
    QByteArray pcm(samples * 2, '\0');
    for (qint32 i = 0; i < samples; ++i) {
        const qint16 value = qint16((i % 40 < 20) ? 2000 : -2000);
        pcm[2 * i] = char(value & 0xff);
        pcm[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return pcm;
}

// A recorder's WAV of `seconds` at `path`; the path.
inline QString writeRecorderWAV(const QString &path, double seconds)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(CloudEngineClient::sttBuildWAV(recorderPCM(seconds)));
    return path;
}

} // namespace murmela::test
