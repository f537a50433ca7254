/*
 * Records meeting segments through one AudioRecorder, set up once in the constructor and kept for
 * the life of the source. Calls pass straight to it, and only recordedMs() works its result out
 * here. A pause merely flips the recorder's held state, so one segment runs from start() to stop()
 * across pauses.
 */
#include "meetings/recorder/MeetingAudioSource.h"

#include "dictation/audio/AudioRecorder.h"

namespace murmela {

MeetingAudioSource::~MeetingAudioSource() = default;

DefaultInputAudioSource::DefaultInputAudioSource()
    : m_recorder(std::make_unique<AudioRecorder>())
{
    // Set before the first start(), so that stop() can still hand over what was written before a
    // failure.
    m_recorder->setKeepsWrittenAudioOnFailure(true);
    // A meeting goes on from another microphone, or waits for one, and takes its own back.
    m_recorder->setInputLoss(AudioRecorder::InputLoss::followsMicrophone);
}

// Defined here because the header only forward-declares AudioRecorder, and unique_ptr needs the
// full type to delete it.
DefaultInputAudioSource::~DefaultInputAudioSource() = default;

void DefaultInputAudioSource::start(const QString &folder)
{
    m_recorder->start(std::nullopt, folder);
}

void DefaultInputAudioSource::hold()
{
    m_recorder->setHeld(true);
}

void DefaultInputAudioSource::resume()
{
    m_recorder->setHeld(false);
}

std::optional<QString> DefaultInputAudioSource::stop(bool deleteFile)
{
    return m_recorder->stop(deleteFile);
}

float DefaultInputAudioSource::currentLevel() const
{
    return m_recorder->currentLevel();
}

// Whole milliseconds, rounded down: 48000 bytes give 1500, and 48031 still do.
qint64 DefaultInputAudioSource::recordedMs() const
{
    // 16 kHz mono 16-bit: 32 bytes a millisecond.
    return m_recorder->pcmByteCount() / 32;
}

qint64 DefaultInputAudioSource::positionMs() const
{
    return m_recorder->positionMs();
}

std::optional<qint64> DefaultInputAudioSource::markNow()
{
    return m_recorder->markNow();
}

std::optional<qint64> DefaultInputAudioSource::markedMs(qint64 mark) const
{
    return m_recorder->markedMs(mark);
}

std::optional<QString> DefaultInputAudioSource::writeFailure() const
{
    return m_recorder->writeFailure();
}

QList<qint64> DefaultInputAudioSource::inputChangesMs() const
{
    return m_recorder->inputChangesMs();
}

QList<qint64> DefaultInputAudioSource::inputReturnsMs() const
{
    return m_recorder->inputReturnsMs();
}

bool DefaultInputAudioSource::awaitsInput() const
{
    return m_recorder->awaitsInput();
}

std::optional<qint64> DefaultInputAudioSource::inputLostAtMs() const
{
    return m_recorder->inputLostAtMs();
}

} // namespace murmela
