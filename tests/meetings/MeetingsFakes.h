#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "base/Error.h"
#include "dictation/audio/AudioRecorder.h"
#include "meetings/recorder/MeetingAudioSource.h"

namespace murmela::test {

// The recorded time's clock, read from a value the test sets.
class SteppedClock final : public MonotonicClock
{
public:
    explicit SteppedClock(const qint64 *now)
        : m_now(now)
    {
    }
    qint64 nowMs() const override { return *m_now; }

private:
    const qint64 *m_now;
};

// A meeting's input without a microphone: each segment is a WAV of `bytesPerSegment` samples,
// written as the recorder writes its files when the segment ends.
class ScriptedSource final : public MeetingAudioSource
{
public:
    struct Log
    {
        QStringList folders; // where each segment went
        int starts = 0;
        bool failNextStart = false;
        QByteArray bytesPerSegment = QByteArray(32000, '\0');
        float level = 0.5f;
    };

    explicit ScriptedSource(Log *log)
        : m_log(log)
    {
    }
    void start(const QString &folder) override
    {
        if (std::exchange(m_log->failNextStart, false))
            throw Error(QStringLiteral("Audio"), 1, QStringLiteral("no input"));
        QDir().mkpath(folder);
        m_log->folders.append(folder);
        m_file = QDir(folder).filePath(QStringLiteral("seg%1.wav").arg(++m_log->starts));
    }
    std::optional<QString> stop(bool deleteFile) override
    {
        const QString file = std::exchange(m_file, QString());
        if (file.isEmpty() || deleteFile)
            return std::nullopt;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return std::nullopt;
        out.write(AudioRecorder::wavHeader(quint32(m_log->bytesPerSegment.size())) + m_log->bytesPerSegment);
        return file;
    }
    float currentLevel() const override { return m_file.isEmpty() ? 0.0f : m_log->level; }

private:
    Log *m_log;
    QString m_file;
};

} // namespace murmela::test
