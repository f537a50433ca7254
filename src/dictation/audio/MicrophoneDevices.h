#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace murmela {

// An input device the user can choose, identified by `id` (the configuration's microphone UID).
struct MicrophoneDevice
{
    QString id;
    QString name;

    bool operator==(const MicrophoneDevice &) const = default;
};

// The input devices of the installed sound server (AudioPlatform).
class MicrophoneDevices final
{
public:
    MicrophoneDevices() = delete;

    // Every device that can record, in the server's order; asked afresh at every call.
    static QList<MicrophoneDevice> list();
    // Whether the sound server answered the last list() (no devices can be listed without it).
    static bool serverReachable();
    // Why list() is empty, in the UI language: no device, or no sound server to ask.
    static QString noDeviceText();
    // The text to show for `deviceUID`: the system default for none or empty, the device's name,
    // or the unknown-device text when that UID is not connected (never another device's name).
    static QString displayName(const std::optional<QString> &deviceUID);
};

} // namespace murmela
