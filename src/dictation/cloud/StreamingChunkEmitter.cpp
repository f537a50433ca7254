#include "dictation/cloud/StreamingChunkEmitter.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/ClosingSilence.h"

namespace murmela {

StreamingChunkEmitter::StreamingChunkEmitter(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &StreamingChunkEmitter::poll);
}

quint64 StreamingChunkEmitter::setOnChunk(ChunkHandler handler)
{
    m_onChunk = std::move(handler);
    m_handlerToken = ++m_lastToken;
    return m_handlerToken;
}

void StreamingChunkEmitter::clearOnChunk(quint64 token)
{
    if (!isHandlerOf(token))
        return;
    m_onChunk = nullptr;
    m_handlerToken = 0;
}

void StreamingChunkEmitter::start(AudioRecorder *recorder)
{
    m_timer.stop();
    m_recorder = recorder;
    m_followedPath.clear();
    // Known from the start: a recording stopped before the first poll still has its tail read.
    currentPath();
    m_lastPCMOffset = kHeaderBytes;
    m_chunkIndex = 0;
    m_flushed = false;
    m_timer.start();
}

std::optional<QString> StreamingChunkEmitter::currentPath()
{
    if (!m_recorder)
        return std::nullopt;
    std::optional<QString> path = m_recorder->outputURL();
    if (path)
        m_followedPath = *path;
    return path;
}

void StreamingChunkEmitter::poll()
{
    const std::optional<QString> path = currentPath();
    if (!path)
        return;
    const std::optional<qint64> size = fileSize(*path);
    if (!size)
        return;
    // The size is read once, so one poll hands out everything present now and nothing beyond.
    while (*size >= m_lastPCMOffset + kChunkBytes) {
        const std::optional<QByteArray> chunk = readBytes(*path, m_lastPCMOffset, kChunkBytes);
        if (!chunk || chunk->size() < kChunkBytes)
            return;
        m_lastPCMOffset += kChunkBytes;
        if (m_onChunk)
            m_onChunk(*chunk, m_chunkIndex);
        ++m_chunkIndex;
    }
}

std::optional<std::pair<QByteArray, qint64>> StreamingChunkEmitter::flushRemainder()
{
    if (!m_recorder)
        return std::nullopt;
    // The recorder forgets its file when it stops; the tail is still in the file it wrote.
    const QString path = currentPath().value_or(m_followedPath);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<qint64> size = fileSize(path);
    if (!size || m_flushed)
        return std::nullopt;
    // The recording's last half second, chunks already sent included, tells how quiet it ends.
    constexpr qint64 kClosingBytes = qint64(kSampleRate) * 2 * ClosingSilence::kMilliseconds / 1000;
    const qint64 from = std::max(kHeaderBytes, std::min(m_lastPCMOffset, *size - kClosingBytes));
    const std::optional<QByteArray> ending = from < *size ? readBytes(path, from, *size - from) : QByteArray();
    if (!ending)
        return std::nullopt;
    m_flushed = true;
    // The service's model closes the last utterance on the quiet after it, which a key let go on
    // the last word leaves out.
    QByteArray rest
        = ending->mid(m_lastPCMOffset - from) + ClosingSilence::lackedBy(ending->right(kClosingBytes), kSampleRate);
    m_lastPCMOffset = std::max(m_lastPCMOffset, *size);
    if (rest.size() <= kMinimumTailBytes)
        return std::nullopt;
    return std::pair {rest, m_chunkIndex++};
}

std::optional<qint64> StreamingChunkEmitter::fileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}

std::optional<QByteArray> StreamingChunkEmitter::readBytes(const QString &path, qint64 offset, qint64 count)
{
    if (count <= 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return std::nullopt;
    QByteArray bytes = file.read(count);
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace murmela

#include "moc_StreamingChunkEmitter.cpp"
