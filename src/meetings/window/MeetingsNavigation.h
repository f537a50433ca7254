#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QUrl>

#include "foundation/navigation/SectionSaveCoordinator.h"

namespace murmela {

class MeetingRecorderController;

// A meeting's page on the web hub, from the configured API base.
namespace MeetingsHubLinks {
// "<hub>/meetings?id=<id>": the local hub for a loopback API, else the base with "://api." made
// "://hub." and "/v1" dropped; none when that changes nothing.
std::optional<QUrl> detailURL(const QString &apiBaseURL, const QString &meetingID);
} // namespace MeetingsHubLinks

// The Meetings section's guard: a recording (running or paused) is unsaved work, and leaving
// the section is refused while it lasts. Main thread.
class MeetingsNavigationGuard final : public SectionSaveCoordinator
{
    Q_OBJECT

public:
    explicit MeetingsNavigationGuard(QObject *parent = nullptr);

    static MeetingsNavigationGuard &shared();

    void setRecorder(MeetingRecorderController *recorder) { m_recorder = recorder; }
    MeetingRecorderController *recorder() const { return m_recorder; }
    // Dirty while the recorder is active; tells the registry.
    void refreshRecordingState();
    // The window is gone: no recorder, clean.
    void release();
    NavigationPrepareResult prepareForNavigation() override;

private:
    QPointer<MeetingRecorderController> m_recorder;
};

} // namespace murmela
