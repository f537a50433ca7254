#include "meetings/recorder/MeetingAudioSource.h"

#include "dictation/audio/AudioRecorder.h"

namespace murmela {

MeetingAudioSource::~MeetingAudioSource() = default;
MonotonicClock::~MonotonicClock() = default;

DefaultInputAudioSource::DefaultInputAudioSource()
    : m_recorder(std::make_unique<AudioRecorder>())
{
}

DefaultInputAudioSource::~DefaultInputAudioSource() = default;

void DefaultInputAudioSource::start(const QString &folder)
{
    m_recorder->start(std::nullopt, folder);
}

std::optional<QString> DefaultInputAudioSource::stop(bool deleteFile)
{
    return m_recorder->stop(deleteFile);
}

float DefaultInputAudioSource::currentLevel() const
{
    return m_recorder->currentLevel();
}

} // namespace murmela
