/*
 * Looks the chosen device up among those connected now and binds the stream to it, throwing at
 * whichever step fails.
 */
#include "dictation/audio/MicrophoneInputRouter.h"

#include "dictation/audio/AudioError.h"
#include "platform/AudioInput.h"

namespace murmela {

std::optional<MicrophoneDevice> MicrophoneInputRouter::inputDevice(const QString &deviceUID)
{
    // Only devices that can record are listed, so an output-only device is never found.
    for (const MicrophoneDevice &device : MicrophoneDevices::list()) {
        if (device.id == deviceUID)
            return device;
    }
    return std::nullopt;
}

void MicrophoneInputRouter::apply(const std::optional<QString> &deviceUID, AudioCaptureStream *stream)
{
    if (!deviceUID || deviceUID->isEmpty())
        return;
    // The lookup comes before the stream check, so a disconnected device is reported as such even
    // when there is no stream.
    const auto device = inputDevice(*deviceUID);
    if (!device)
        throw MicrophoneInputError::deviceNotFound();
    if (!stream)
        throw MicrophoneInputError::noInputUnit();
    // Any status other than 0 is a refusal and travels in the exception.
    if (const int status = stream->selectDevice(device->id); status != 0)
        throw MicrophoneInputError::coreAudio(status);
}

} // namespace murmela
