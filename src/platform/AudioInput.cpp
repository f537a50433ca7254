/*
 * Gives the byte size of each sample type and the neutral answers a capture stream falls back on
 * when it cannot report events, buffer age or source.
 */
#include "platform/AudioInput.h"

namespace murmela {

int AudioBufferFormat::bytesPerSample() const
{
    switch (sampleType) {
    case SampleType::uint8:
        return 1;
    case SampleType::int16:
        return 2;
    case SampleType::int32:
    case SampleType::float32:
        return 4;
    case SampleType::unknown:
        break;
    }
    // An unknown type counts as 0 bytes, which makes bytesPerFrame() 0 too, so test it before
    // dividing.
    return 0;
}

AudioInputDevices::~AudioInputDevices() = default;
AudioCaptureStream::~AudioCaptureStream() = default;

void AudioCaptureStream::setEventHandler(EventHandler) { }

std::optional<qint64> AudioCaptureStream::bufferAgeUs() const
{
    return std::nullopt;
}

QString AudioCaptureStream::sourceId() const
{
    return {};
}

bool AudioCaptureStream::isMonitor() const
{
    return false;
}

AudioCapture::~AudioCapture() = default;
SoundSettings::~SoundSettings() = default;

} // namespace murmela

#include "moc_AudioInput.cpp"
