#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "dictation/audio/MicrophonePermission.h"
#include "dictation/engines/SpeechRecognizer.h"

namespace murmela {

// "--check-perms": what the permission line reports. On Linux the raw accessibility flag is the
// session's org.a11y.Status.IsEnabled, trusted means that flag with an accessibility bus that
// answers, and the microphone is authorised when the default input delivers audio. Nothing is
// signed, so the build is never ad hoc.
struct PermissionReadings
{
    bool axFlag = false;
    bool axTrusted = false;
    bool micAuthorized = false;
    MicrophonePermission::SystemStatus micStatus = MicrophonePermission::SystemStatus::undetermined;
    bool adhoc = false;
    QString bundle;
    QString engine = QStringLiteral("none"); // the on-device engine that loads: "moonshine", "pocketsphinx"
};

namespace PermissionCheck {

inline constexpr auto switchName = "--check-perms";

// "axFlag=… ax=… mic=… micStatus=… adhoc=… bundle=… engine=…", without the line feed.
QString line(const PermissionReadings &readings);
// 0 when the microphone is authorised and accessibility is on (raw or trusted), else 1.
int exitStatus(const PermissionReadings &readings);
// The raw flag over the session bus; false when nobody answers.
bool accessibilityFlag();
// Reads everything; `accessibilityTrusted` is the platform's check (none: not trusted). Blocks
// for up to a few seconds while the microphone is tried.
PermissionReadings read(const std::function<bool()> &accessibilityTrusted);
// The first word of the name of the engine that `backend` loads, in lower case, or "none". Loads
// the model on the calling thread.
QString engineLabel(SpeechRecognizerBackend &backend);
// The whole switch: installs the audio platform, reads, prints the line on standard output and
// answers the exit status. Needs a QCoreApplication only, no display; empty functions read as
// nothing installed, not trusted and no engine.
int report(const std::function<void()> &installAudioPlatform, const std::function<bool()> &accessibilityTrusted,
    const std::function<std::shared_ptr<SpeechRecognizerBackend>()> &makeSpeechBackend);
// Whether the process was started with the switch (looked up before any application object exists).
bool requested(int argc, char **argv);

} // namespace PermissionCheck

} // namespace murmela
