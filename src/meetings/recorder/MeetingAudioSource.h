#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QString>

namespace murmela {

class AudioRecorder;

// Where a meeting's segments are recorded from: the system's default input.
class MeetingAudioSource
{
public:
    virtual ~MeetingAudioSource();

    /// Starts a new segment file in `folder`; throws when the input cannot be recorded.
    virtual void start(const QString &folder) = 0;
    /// Ends the segment: its finished WAV, or none (nothing recorded, or `deleteFile`).
    virtual std::optional<QString> stop(bool deleteFile) = 0;
    /// The input level of the last buffer, 0…1; 0 while stopped.
    virtual float currentLevel() const = 0;
};

// The dictation's recorder, on the default input.
class DefaultInputAudioSource final : public MeetingAudioSource
{
public:
    DefaultInputAudioSource();
    ~DefaultInputAudioSource() override;

    void start(const QString &folder) override;
    std::optional<QString> stop(bool deleteFile) override;
    float currentLevel() const override;

private:
    std::unique_ptr<AudioRecorder> m_recorder;
};

// A clock that only runs forward, whatever the wall clock does.
class MonotonicClock
{
public:
    virtual ~MonotonicClock();
    /// Milliseconds since some fixed moment.
    virtual qint64 nowMs() const = 0;
};

class SteadyClock final : public MonotonicClock
{
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

} // namespace murmela
