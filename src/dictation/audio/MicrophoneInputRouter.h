#pragma once

#include <optional>

#include <QString>

#include "dictation/audio/MicrophoneDevices.h"

namespace murmela {

class AudioCaptureStream;

// Binds a capture stream to the chosen input device instead of the server's default.
class MicrophoneInputRouter final
{
public:
    MicrophoneInputRouter() = delete;

    // Before `stream` starts and before its format is read: none or empty leaves the default
    // input; otherwise binds that device. Throws MicrophoneInputError (device not connected, no
    // stream, or the server's refusal); never falls back to another device.
    static void apply(const std::optional<QString> &deviceUID, AudioCaptureStream *stream);
    // The connected input device with `deviceUID`; none when it is not connected.
    static std::optional<MicrophoneDevice> inputDevice(const QString &deviceUID);
};

} // namespace murmela
