#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

namespace murmela {

class AudioRecorder;

// Where a meeting is recorded from: the system's default input. One recording is one segment
// file; a pause holds it with the input left open, so the first sample after a resume is kept.
class MeetingAudioSource
{
public:
    virtual ~MeetingAudioSource();

    /// Opens the input and starts a new segment file in `folder`; throws when it cannot record.
    virtual void start(const QString &folder) = 0;
    /// Drops what arrives until resume(); the input and the segment stay open.
    virtual void hold() = 0;
    /// Writes what arrives again, from the next sample on.
    virtual void resume() = 0;
    /// Ends the segment: its finished WAV, or none (nothing recorded, or `deleteFile`).
    virtual std::optional<QString> stop(bool deleteFile) = 0;
    /// The input level of the last buffer, 0…1; 0 while stopped or held.
    virtual float currentLevel() const = 0;
    /// Milliseconds of audio in the running segment, counted from the samples written.
    virtual qint64 recordedMs() const = 0;
    /// Where now falls in the running segment: recordedMs() and what the input captured until now
    /// that is still on its way to be kept (a press's place, however late the input is read).
    virtual qint64 positionMs() const { return recordedMs(); }
    /// A press now, to be placed once the input has handed over what it captured then; none
    /// when the source cannot tell (positionMs() is where the press lands).
    virtual std::optional<qint64> markNow() { return std::nullopt; }
    /// Where (milliseconds of the running or just stopped segment) the mark fell; none until known.
    virtual std::optional<qint64> markedMs(qint64 mark) const
    {
        Q_UNUSED(mark);
        return std::nullopt;
    }
    /// Why the segment could not be written on (a full disk), once it could not; what was
    /// written before stays, and stop() hands it over.
    virtual std::optional<QString> writeFailure() const = 0;
    /// Where (milliseconds of the running segment) the segment went on from another microphone
    /// after its input went away, or from its own input again when that returned.
    virtual QList<qint64> inputChangesMs() const { return {}; }
    /// Those of inputChangesMs() where the segment went back to its own microphone.
    virtual QList<qint64> inputReturnsMs() const { return {}; }
    /// Whether the segment has no input since its own went away and waits for a microphone:
    /// nothing is recorded meanwhile.
    virtual bool awaitsInput() const { return false; }
    /// Where (milliseconds of the running segment) the input went away with none to follow it:
    /// nothing more is recorded, and stop() hands over what came before.
    virtual std::optional<qint64> inputLostAtMs() const { return std::nullopt; }
};

// The dictation's recorder, on the default input.
class DefaultInputAudioSource final : public MeetingAudioSource
{
public:
    DefaultInputAudioSource();
    ~DefaultInputAudioSource() override;

    void start(const QString &folder) override;
    void hold() override;
    void resume() override;
    std::optional<QString> stop(bool deleteFile) override;
    float currentLevel() const override;
    qint64 recordedMs() const override;
    qint64 positionMs() const override;
    std::optional<qint64> markNow() override;
    std::optional<qint64> markedMs(qint64 mark) const override;
    std::optional<QString> writeFailure() const override;
    QList<qint64> inputChangesMs() const override;
    QList<qint64> inputReturnsMs() const override;
    bool awaitsInput() const override;
    std::optional<qint64> inputLostAtMs() const override;

private:
    std::unique_ptr<AudioRecorder> m_recorder;
};

} // namespace murmela
