#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace murmela {

class AudioRecorder;

// Cuts the WAV file that the recorder is still writing into one-second PCM chunks: once a
// second it reads every whole chunk appended since the last one, and at the end it hands over
// the rest. Never fails; a missing file or a failed read waits for the next tick. Main thread.
class StreamingChunkEmitter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamingChunkEmitter)

public:
    static constexpr qint64 kHeaderBytes = 44;
    static constexpr qint64 kChunkBytes = 32000;
    static constexpr int kSampleRate = 16000;
    // A quiet tail of at most this many bytes (0.1 s) is dropped.
    static constexpr qint64 kMinimumTailBytes = 3200;

    using ChunkHandler = std::function<void(const QByteArray &pcm, qint64 index)>;

    explicit StreamingChunkEmitter(QObject *parent = nullptr);

    // Receives each full chunk with its index; kept across starts. The token names this
    // handler: only its holder can clear it, so an older owner never clears a newer one's.
    quint64 setOnChunk(ChunkHandler handler);
    // Clears the handler when `token` still names it.
    void clearOnChunk(quint64 token);
    bool isHandlerOf(quint64 token) const { return token != 0 && token == m_handlerToken; }
    // Follows `recorder`'s file from its first sample, polling every second from now.
    void start(AudioRecorder *recorder);
    // Stops polling; the counters stay for flushRemainder() and the chunk count.
    void stop() { m_timer.stop(); }
    bool isPolling() const { return m_timer.isActive(); }

    // Hands out every whole chunk present in the file now (the timer's action).
    void poll();
    // The rest of the recording after the last chunk with its index, ending in the quiet that
    // closes the last utterance (ClosingSilence; appended where the recording lacks it), when
    // longer than 0.1 s. Once per start. Reads the recorder's file, or the file it last followed
    // once the recorder has let it go.
    std::optional<std::pair<QByteArray, qint64>> flushRemainder();

    qint64 lastPCMOffset() const { return m_lastPCMOffset; }
    qint64 chunkIndex() const { return m_chunkIndex; }

private:
    std::optional<QString> currentPath();
    static std::optional<qint64> fileSize(const QString &path);
    static std::optional<QByteArray> readBytes(const QString &path, qint64 offset, qint64 count);

    QPointer<AudioRecorder> m_recorder;
    QString m_followedPath;
    QTimer m_timer;
    qint64 m_lastPCMOffset = kHeaderBytes;
    qint64 m_chunkIndex = 0;
    bool m_flushed = false;
    ChunkHandler m_onChunk;
    quint64 m_handlerToken = 0;
    quint64 m_lastToken = 0;
};

} // namespace murmela
