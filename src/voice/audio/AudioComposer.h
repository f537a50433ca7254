#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace murmela {

// Decoding, joining and encoding of the voice library's audio files. Any thread; a call may take
// as long as the audio is long, so callers keep it off the main thread.
class AudioComposer
{
public:
    virtual ~AudioComposer();

    /// The duration of a WAV or M4A file in whole milliseconds; 0 when it cannot be told.
    virtual qint64 durationMilliseconds(const QString &path) = 0;
    /// Joins the audio of `sources` end to end, resampled to 16 kHz mono, into one AAC track of
    /// an M4A file at `output` (replaced). A source without an audio stream adds nothing. Throws
    /// murmela::Error when a source that has audio cannot be decoded or the output not written;
    /// a partial output is removed then.
    virtual void compose(const QStringList &sources, const QString &output) = 0;
    /// The file's audio as 16 kHz mono 16-bit little-endian PCM, without a header. Throws
    /// murmela::Error when the file cannot be read or holds no decodable audio.
    virtual QByteArray decodePCM16(const QString &path) = 0;

    /// The installed composer; FFmpeg's unless a test installed another.
    static AudioComposer &shared();
    /// Installs `composer` (not owned); nullptr restores FFmpeg's.
    static void setShared(AudioComposer *composer);
};

} // namespace murmela
