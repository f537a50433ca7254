#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace murmela {

class ApplicationWorkspace;
class SystemAudioSources;

// What a meeting is recorded from. Neither mode picks a device: the default input is recorded,
// and system sound reaches it when the user makes a monitor source the default input.
enum class MeetingCaptureMode { mic, systemAudio };

namespace MeetingCaptureModes {
QString rawValue(MeetingCaptureMode mode); // "mic", "system_audio"
std::optional<MeetingCaptureMode> fromRaw(const QString &raw);
} // namespace MeetingCaptureModes

// The user's consent to record, one per mode, kept in the user defaults; nothing revokes it.
namespace MeetingRecordingConsent {
QString key(MeetingCaptureMode mode);
bool isGranted(MeetingCaptureMode mode);
void grant(MeetingCaptureMode mode);
} // namespace MeetingRecordingConsent

// Whether system sound can be recorded here: a monitor source is listed.
namespace MeetingSystemAudioCapture {
QCoro::Task<bool> probeAccess(SystemAudioSources *sources);
} // namespace MeetingSystemAudioCapture

// A running meeting application (or a browser) found among the desktop's applications.
class MeetingAppDetector final
{
public:
    struct Hit
    {
        QString bundleId;
        QString name;
        bool operator==(const Hit &) const = default;
    };
    struct Watched
    {
        const char *bundleId;
        const char *name;
    };

    MeetingAppDetector() = delete;

    static const QList<Watched> &watched();
    // The Linux clients' identifiers (WM_CLASS classes, Flatpak and Wayland application ids)
    // and the identifier of watched() each stands for.
    static const QList<std::pair<const char *, const char *>> &linuxClients();

    // The meeting clients first (an identifier equal to a Zoom or Teams row or beginning with it),
    // then an exact match of any row; none when nothing matches.
    static std::optional<Hit> find(const QStringList &runningIds);
    // The watched identifiers of the applications `workspace` shows running, in linuxClients() order.
    static QStringList runningIds(ApplicationWorkspace &workspace);
    static std::optional<Hit> frontMeetingApp(ApplicationWorkspace *workspace);
};

// The transcription languages offered for a meeting.
namespace MeetingSTTLanguages {
const QStringList &top20();
// "" is the automatic choice; a code without a name in the string tables shows in upper case.
QString displayName(const QString &code);
} // namespace MeetingSTTLanguages

} // namespace murmela
