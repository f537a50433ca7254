/*
 * Answers questions about the input devices by asking the platform's device source anew on each
 * call, with no list of its own that could go stale.
 */
#include "dictation/audio/MicrophoneDevices.h"

#include "dictation/audio/AudioPlatform.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QList<MicrophoneDevice> MicrophoneDevices::list()
{
    QList<MicrophoneDevice> devices;
    // With no source installed the result is an empty list, just as when no device is connected.
    if (const auto source = AudioPlatform::devices()) {
        for (const AudioInputDeviceInfo &input : source->inputs())
            devices.append({input.id, input.name});
    }
    return devices;
}

bool MicrophoneDevices::serverReachable()
{
    // Without an installed sound platform there is no server to speak of.
    const auto source = AudioPlatform::devices();
    // A missing source counts as reachable, so noDeviceText() then picks the no-microphone text.
    return !source || source->serverReachable();
}

QString MicrophoneDevices::noDeviceText()
{
    return AppLanguageStore::shared().t(
        serverReachable() ? u"onboarding.error.noMic.body" : u"onboarding.error.noSoundServer.body");
}

QString MicrophoneDevices::displayName(const std::optional<QString> &deviceUID)
{
    if (!deviceUID || deviceUID->isEmpty())
        return AppLanguageStore::shared().t(u"onboarding.mic.systemDefault");
    for (const MicrophoneDevice &device : list()) {
        // Matched by id, since names need not be unique.
        if (device.id == *deviceUID)
            return device.name;
    }
    return AppLanguageStore::shared().t(u"onboarding.mic.unknownDevice");
}

} // namespace murmela
