#pragma once

#include <cerrno>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "base/Error.h"
#include "dictation/audio/AudioRecorder.h"
#include "foundation/WriteFailureReason.h"
#include "meetings/recorder/MeetingAudioSource.h"

namespace murmela::test {

// A meeting's input without a microphone: while running it "hears" one millisecond of samples
// for each millisecond of `*now` (a clock the test sets), held time left out. Like the recorder,
// it writes a header that says 0 bytes at the start, appends what it heard whenever it is asked
// how much that is, and patches the header at the end.
class ScriptedSource final : public MeetingAudioSource
{
public:
    struct Log
    {
        QStringList folders; // where each segment went
        int starts = 0;
        bool failNextStart = false;
        const qint64 *now = nullptr; // null: the input hears nothing
        float level = 0.5f;
        std::optional<qint64> roomMs; // the disk fills up after this much audio
        std::optional<qint64> inputLostAtMs; // the input goes away here, and none follows
        QList<qint64> inputChangesMs; // the input goes away here, and the default follows
        bool failAtStop = false; // the segment's last write, at its stop, fails
        QList<qint64> inputReturnsMs; // of those, where the own microphone came back
        bool awaitsInput = false; // no microphone to go on from, for now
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
        m_stopFailure.reset();
        m_heard = 0;
        m_onDisk = 0;
        m_held = false;
        m_since = clock();
        writeAt(0, AudioRecorder::wavHeader(0));
    }
    void hold() override
    {
        m_heard = heardMs();
        m_held = true;
        recordedMs();
    }
    void resume() override
    {
        m_since = clock();
        m_held = false;
    }
    std::optional<QString> stop(bool deleteFile) override
    {
        const qint64 ms = recordedMs();
        const QString file = std::exchange(m_file, QString());
        if (file.isEmpty())
            return std::nullopt;
        if (deleteFile) {
            QFile::remove(file);
            return std::nullopt;
        }
        QFile out(file);
        if (!out.open(QIODevice::ReadWrite))
            return std::nullopt;
        out.write(AudioRecorder::wavHeader(quint32(ms * 32)));
        // The file keeps what it held before the last block, as the recorder's does.
        if (m_log->failAtStop)
            m_stopFailure = WriteFailureReason::ofErrno(ENOSPC);
        return file;
    }
    float currentLevel() const override { return m_file.isEmpty() || m_held ? 0.0f : m_log->level; }
    qint64 recordedMs() const override
    {
        if (m_file.isEmpty())
            return 0;
        qint64 ms = m_log->roomMs ? std::min(heardMs(), *m_log->roomMs) : heardMs();
        if (m_log->inputLostAtMs)
            ms = std::min(ms, *m_log->inputLostAtMs);
        if (ms > m_onDisk) {
            writeAt(44 + m_onDisk * 32, QByteArray((ms - m_onDisk) * 32, 's'));
            m_onDisk = ms;
        }
        return ms;
    }
    std::optional<QString> writeFailure() const override
    {
        if (m_stopFailure)
            return m_stopFailure;
        if (m_file.isEmpty() || !m_log->roomMs || heardMs() <= *m_log->roomMs)
            return std::nullopt;
        return WriteFailureReason::ofErrno(ENOSPC);
    }

    QList<qint64> inputChangesMs() const override
    {
        QList<qint64> reached;
        for (const qint64 at : m_log->inputChangesMs) {
            if (!m_file.isEmpty() && heardMs() >= at)
                reached.append(at);
        }
        return reached;
    }
    QList<qint64> inputReturnsMs() const override
    {
        QList<qint64> reached;
        for (const qint64 at : inputChangesMs())
            if (m_log->inputReturnsMs.contains(at))
                reached.append(at);
        return reached;
    }
    bool awaitsInput() const override { return !m_file.isEmpty() && m_log->awaitsInput; }
    std::optional<qint64> inputLostAtMs() const override
    {
        if (m_file.isEmpty() || !m_log->inputLostAtMs || heardMs() < *m_log->inputLostAtMs)
            return std::nullopt;
        return m_log->inputLostAtMs;
    }

private:
    qint64 clock() const { return m_log->now ? *m_log->now : 0; }
    qint64 heardMs() const { return m_heard + (m_held ? 0 : clock() - m_since); }
    void writeAt(qint64 at, const QByteArray &bytes) const
    {
        QFile out(m_file);
        if (out.open(QIODevice::ReadWrite) && out.seek(at))
            out.write(bytes);
    }

    Log *m_log;
    QString m_file;
    std::optional<QString> m_stopFailure;
    qint64 m_heard = 0;
    mutable qint64 m_onDisk = 0;
    qint64 m_since = 0;
    bool m_held = false;
};

} // namespace murmela::test
